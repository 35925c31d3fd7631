#include "platform/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/files.h"
#include "platform/posix_files.h"

namespace maildeck {

namespace {

[[noreturn]] void fail(int err, const std::string& path, const char* op) {
  throw IoError(errorNumberFromErrno(err), path,
                std::string(op) + " " + path + ": " + std::strerror(err));
}

class FdSource : public ByteSource {
 public:
  FdSource(int fd, std::string path, bool owned) : fd_(fd), path_(std::move(path)), owned_(owned) {}
  ~FdSource() override {
    if (owned_) ::close(fd_);
  }
  size_t read(std::span<char> into) override {
    for (;;) {
      ssize_t got = ::read(fd_, into.data(), into.size());
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR) fail(errno, path_, "reading");
    }
  }

 private:
  int fd_;
  std::string path_;
  bool owned_;
};

void writeAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      fail(errno, path, "writing");
    }
    bytes.remove_prefix(static_cast<size_t>(put));
  }
}

class StdoutSink : public ByteSink {
 public:
  void write(std::string_view bytes) override { writeAll(STDOUT_FILENO, bytes, "standard output"); }
  void commit() override {}
};

// A file replaced whole: written under a temporary name beside it, which
// takes its name on commit. An existing file keeps its permissions.
class FileSink : public ByteSink {
 public:
  FileSink(std::string path, std::optional<mode_t> mode) : path_(std::move(path)) {
    temp_ = path_ + ".partial-XXXXXX";
    fd_ = ::mkstemp(temp_.data());
    if (fd_ < 0) fail(errno, path_, "creating");
    ::fchmod(fd_, mode.value_or(0644));
  }
  ~FileSink() override {
    if (fd_ >= 0) {
      ::close(fd_);
      ::unlink(temp_.c_str());
    }
  }
  void write(std::string_view bytes) override { writeAll(fd_, bytes, path_); }
  void commit() override {
    if (::fsync(fd_) != 0 && errno != EINVAL) fail(errno, path_, "flushing");
    if (::close(fd_) != 0) {
      fd_ = -1;
      ::unlink(temp_.c_str());
      fail(errno, path_, "closing");
    }
    fd_ = -1;
    if (::rename(temp_.c_str(), path_.c_str()) != 0) {
      int err = errno;
      ::unlink(temp_.c_str());
      fail(err, path_, "renaming");
    }
  }

 private:
  std::string path_;
  std::string temp_;
  int fd_ = -1;
};

// A device, a named pipe or a socket: written into as it is, the way the
// shell's redirection would, never replaced by a plain file.
class DeviceSink : public ByteSink {
 public:
  explicit DeviceSink(std::string path) : path_(std::move(path)) {
    do {
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) fail(errno, path_, "opening");
  }
  ~DeviceSink() override {
    if (fd_ >= 0) ::close(fd_);
  }
  void write(std::string_view bytes) override { writeAll(fd_, bytes, path_); }
  void commit() override {
    // Pipes and terminals cannot be flushed; a device that can be may still
    // report a failed write only here.
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
      fail(errno, path_, "flushing");
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) fail(errno, path_, "closing");
  }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace

std::unique_ptr<ByteSource> openByteSource(const std::string& path) {
  if (path == "-") return std::make_unique<FdSource>(STDIN_FILENO, "standard input", false);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(errno, path, "opening");
  return std::make_unique<FdSource>(fd, path, true);
}

std::unique_ptr<ByteSink> openByteSink(const std::string& path) {
  if (path == "-") return std::make_unique<StdoutSink>();
  // Through a symbolic link to the file it names: that file is replaced, and
  // the link stays.
  std::string target = path;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) fail(errno, path, "opening");
    target = resolved;
    std::free(resolved);
  }
  if (::stat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) fail(errno, path, "opening");
    return std::make_unique<FileSink>(target, std::nullopt);
  }
  if (S_ISDIR(st.st_mode)) fail(EISDIR, path, "opening");
  if (!S_ISREG(st.st_mode)) return std::make_unique<DeviceSink>(target);
  return std::make_unique<FileSink>(target, st.st_mode & 07777);
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace maildeck
