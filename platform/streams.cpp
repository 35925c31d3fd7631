#include "platform/streams.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "platform/paths.h"
#include "platform/files.h"
#include "platform/posix_io.h"

namespace maildeck {

namespace {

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

// Bytes kept in a temporary file without a name until they can be handed on,
// so that writing them never waits for whoever reads the output.
class Spool {
 public:
  Spool() {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      // A file system without unnamed files: a named one, gone at once.
      std::string name = folder + "/maildeck-XXXXXX";
      fd_ = ::mkostemp(name.data(), O_CLOEXEC);
      if (fd_ < 0) fail(errno, folder, "creating a temporary file in");
      ::unlink(name.c_str());
    }
  }
  ~Spool() { ::close(fd_); }
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  void write(std::string_view bytes) { writeAll(fd_, bytes, "a temporary file"); }
  // Everything written so far, from the start, to `fd`.
  void copyTo(int fd, const std::string& path) {
    if (::lseek(fd_, 0, SEEK_SET) != 0) fail(errno, "a temporary file", "reading");
    char buffer[64 * 1024];
    for (;;) {
      ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) continue;
        fail(errno, "a temporary file", "reading");
      }
      if (got == 0) return;
      writeAll(fd, std::string_view(buffer, static_cast<size_t>(got)), path);
    }
  }

 private:
  int fd_ = -1;
};

// Standard output: a plain file is written at once; a pipe or a terminal gets
// the bytes on commit.
class StdoutSink : public ByteSink {
 public:
  StdoutSink() {
    struct stat st;
    if (::fstat(STDOUT_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) spool_.emplace();
  }
  void write(std::string_view bytes) override {
    if (spool_) {
      spool_->write(bytes);
    } else {
      writeAll(STDOUT_FILENO, bytes, kName);
    }
  }
  void commit() override {
    if (spool_) spool_->copyTo(STDOUT_FILENO, kName);
  }

 private:
  static constexpr const char* kName = "standard output";
  std::optional<Spool> spool_;
};


constexpr std::string_view kPartial = ".partial-";

// A name this sink gives its file while it is written: the target's name,
// ".partial-" and letters, digits or dashes.
bool isPartialOf(std::string_view entry, std::string_view target) {
  if (!entry.starts_with(target)) return false;
  entry.remove_prefix(target.size());
  if (!entry.starts_with(kPartial)) return false;
  entry.remove_prefix(kPartial.size());
  if (entry.empty() || entry.size() > 24) return false;
  for (char c : entry) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    if (!ok) return false;
  }
  return true;
}

// An export killed before it finished leaves its partial file. Each export
// holds a lock on its own while it writes, so a partial file nobody holds is
// such a leftover and goes; one being written stays.
void removeLeftPartials(const std::string& path) {
  std::string folder = folderOf(path);
  std::string target = fileNameOf(path);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;  // creating the new one will say what is wrong
  while (struct dirent* entry = ::readdir(dir)) {
    if (!isPartialOf(entry->d_name, target)) continue;
    std::string left = folder + "/" + entry->d_name;
    int fd = ::open(left.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlink(left.c_str());
    ::close(fd);
  }
  ::closedir(dir);
}

// A file replaced whole: written under a name of its own beside it, which
// takes the file's name on commit. A new file gets the permissions the
// umask leaves of 0666, as any file a program creates; an existing one keeps
// its own.
class FileSink : public ByteSink {
 public:
  FileSink(std::string path, std::optional<mode_t> mode) : path_(std::move(path)) {
    removeLeftPartials(path_);
    std::string stem = path_ + std::string(kPartial) + std::to_string(::getpid());
    for (int attempt = 0; fd_ < 0; ++attempt) {
      temp_ = attempt == 0 ? stem : stem + "-" + std::to_string(attempt);
      fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ < 0 && errno != EEXIST && errno != EINTR) fail(errno, path_, "creating");
    }
    // Held until the file is closed: the mark of an export still at work.
    ::flock(fd_, LOCK_EX | LOCK_NB);
    if (mode) ::fchmod(fd_, *mode);
  }
  ~FileSink() override {
    if (fd_ >= 0) {
      ::unlink(temp_.c_str());
      ::close(fd_);
    }
  }
  void write(std::string_view bytes) override { writeAll(fd_, bytes, path_); }
  void commit() override {
    if (::fsync(fd_) != 0 && errno != EINVAL) fail(errno, path_, "flushing");
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      int err = errno;
      ::unlink(temp_.c_str());
      fail(err, path_, "closing");
    }
    if (::rename(temp_.c_str(), path_.c_str()) != 0) {
      int err = errno;
      ::unlink(temp_.c_str());
      fail(err, path_, "renaming");
    }
    // The new name must outlast a power cut as the bytes do. When it may not,
    // the file is there all the same, and the error says so.
    try {
      flushFolder(path_);
    } catch (const IoError& e) {
      throw FolderNotFlushed(e.number(), e.path(), std::string("written, but ") + e.what());
    }
  }

 private:
  std::string path_;
  std::string temp_;
  int fd_ = -1;
};

// A device, a named pipe or a socket: written into as it is, the way the
// shell's redirection would, never replaced by a plain file. The bytes wait
// in a spool and are handed over on commit; a named pipe is opened only then,
// since opening it waits for a reader.
class DeviceSink : public ByteSink {
 public:
  DeviceSink(std::string path, bool openNow) : path_(std::move(path)) {
    if (openNow) open();
  }
  ~DeviceSink() override {
    if (fd_ >= 0) ::close(fd_);
  }
  void write(std::string_view bytes) override { spool_.write(bytes); }
  void commit() override {
    if (fd_ < 0) open();
    spool_.copyTo(fd_, path_);
    // Pipes and terminals cannot be flushed; a device that can be may still
    // report a failed write only here.
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
      fail(errno, path_, "flushing");
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) fail(errno, path_, "closing");
  }

 private:
  void open() {
    do {
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) fail(errno, path_, "opening");
  }

  std::string path_;
  int fd_ = -1;
  Spool spool_;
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
  if (!S_ISREG(st.st_mode)) return std::make_unique<DeviceSink>(target, !S_ISFIFO(st.st_mode));
  // Replaced beside itself, a read-only file would lose its protection: it is
  // refused, as writing into it would be (for root too, who may write anything,
  // when nobody is meant to).
  if (::access(target.c_str(), W_OK) != 0) fail(errno, path, "opening");
  if ((st.st_mode & 0222) == 0) fail(EACCES, path, "opening");
  return std::make_unique<FileSink>(target, st.st_mode & 07777);
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace maildeck
