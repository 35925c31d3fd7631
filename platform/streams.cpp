#include "platform/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

class FileSink : public ByteSink {
 public:
  explicit FileSink(std::string path) : path_(std::move(path)) {
    temp_ = path_ + ".partial-XXXXXX";
    fd_ = ::mkstemp(temp_.data());
    if (fd_ < 0) fail(errno, path_, "creating");
    ::fchmod(fd_, 0644);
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

}  // namespace

std::unique_ptr<ByteSource> openByteSource(const std::string& path) {
  if (path == "-") return std::make_unique<FdSource>(STDIN_FILENO, "standard input", false);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(errno, path, "opening");
  return std::make_unique<FdSource>(fd, path, true);
}

std::unique_ptr<ByteSink> openByteSink(const std::string& path) {
  if (path == "-") return std::make_unique<StdoutSink>();
  return std::make_unique<FileSink>(path);
}

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace maildeck
