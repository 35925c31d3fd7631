#include "platform/posix_files.h"
#include "platform/ascii.h"
#include "platform/posix_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace maildeck {

namespace {
// What every errno without a closer match becomes.
constexpr int kAccessError = 75;
}  // namespace

IoError::IoError(int number, std::string path, std::string what)
    : std::runtime_error(std::move(what)), number_(number), path_(std::move(path)) {}

std::string ioErrorText(int number) {
  switch (number) {
    case ioerr::kDiskFull:
      return "Disk is full";
    case ioerr::kBadFileNameOrNumber:
      return "Bad file name or number";
    case ioerr::kBadFileName:
      return "Bad file name";
    case ioerr::kPathNotFound:
      return "Path not found";
    case ioerr::kDriveNotReady:
      return "Disk drive not ready";
    case ioerr::kPermissionDenied:
      return "Permission denied";
    case ioerr::kDeviceIo:
      return "Device I/O error";
    case ioerr::kTooManyFiles:
      return "Too many files";
    case ioerr::kBadRecordNumber:
      return "Bad record number";
    case ioerr::kSetInUse:
      return "In use by another MAILDECK";
    case kAccessError:
      return "Path/file access error";
    // Numbers that no mapping gives still get an honest text; the caller shows
    // the number beside it.
    default:
      return "File error";
  }
}

std::string describe(const IoError& e) {
  std::string text = ioErrorText(e.number());
  // A number no text names is shown itself, so the message still says which error it was.
  if (text == ioErrorText(-1)) text += " " + std::to_string(e.number());
  if (dynamic_cast<const FolderNotFlushed*>(&e) != nullptr) {
    text = "the file is written whole, but its folder could not be flushed: " + text;
  }
  return text + (e.path().empty() ? "" : " (" + e.path() + ")");
}

int errorNumberFromErrno(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
      return ioerr::kDiskFull;
    case ENOENT:
    case ENOTDIR:
      return ioerr::kPathNotFound;
    case ENAMETOOLONG:
    case EINVAL:
    case EISDIR:
    case EILSEQ:
      return ioerr::kBadFileName;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return ioerr::kDriveNotReady;
    case EACCES:
    case EPERM:
    case EROFS:
      return ioerr::kPermissionDenied;
    case EIO:
      return ioerr::kDeviceIo;
    case EMFILE:
    case ENFILE:
      return ioerr::kTooManyFiles;
    default:
      return kAccessError;
  }
}

namespace {

void checkRecordNumber(int n, const std::string& path) {
  if (n < 1) {
    throw IoError(ioerr::kBadRecordNumber, path,
                  "record " + std::to_string(n) + " of " + path + ": no such record number");
  }
}

class PosixRecordFile : public RecordFile {
 public:
  PosixRecordFile(int fd, std::string path, int length)
      : fd_(fd), path_(std::move(path)), length_(length) {}
  ~PosixRecordFile() override { ::close(fd_); }

  int recordLength() const override { return length_; }

  void readRecord(int n, std::span<uint8_t> out) override {
    checkRecordNumber(n, path_);
    off_t offset = static_cast<off_t>(n - 1) * length_;
    size_t done = 0;
    while (done < out.size()) {
      ssize_t got = ::pread(fd_, out.data() + done, out.size() - done, offset + done);
      if (got < 0) {
        if (errno == EINTR) continue;
        fail(errno, path_, "reading");
      }
      if (got == 0) break;  // the rest lies beyond the end
      done += static_cast<size_t>(got);
    }
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(done), out.end(), 0);
  }

  void writeRecord(int n, std::span<const uint8_t> bytes) override {
    checkRecordNumber(n, path_);
    off_t offset = static_cast<off_t>(n - 1) * length_;
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t put = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, offset + done);
      if (put < 0) {
        if (errno == EINTR) continue;
        fail(errno, path_, "writing");
      }
      done += static_cast<size_t>(put);
    }
  }

  void truncate(int64_t records) override {
    while (::ftruncate(fd_, static_cast<off_t>(records) * length_) != 0) {
      if (errno != EINTR) fail(errno, path_, "truncating");
    }
  }

  int64_t recordCount() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) fail(errno, path_, "measuring");
    return static_cast<int64_t>(st.st_size) / length_;
  }

  void flush() override {
    if (::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) fail(errno, path_, "flushing");
  }

  bool tryLock() override {
    for (;;) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
      if (errno == EINTR) continue;
      if (errno == EWOULDBLOCK) return false;
      // A file system without locks (some network mounts) cannot tell: the
      // file is used as before, unlocked.
      if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) return true;
      fail(errno, path_, "locking");
    }
  }

 private:
  int fd_;
  std::string path_;
  int length_;
};

}  // namespace

PosixFileSystem::PosixFileSystem(std::string root) : root_(std::move(root)) {}

std::string PosixFileSystem::pathOf(const std::string& name) const {
  if (name.empty() || name.front() == '/' || root_ == ".") return name;
  return root_ + "/" + name;
}

namespace {
// A record file must be a plain file: a folder, device or pipe under the
// name is refused (and the descriptor closed) as a folder would be.
void keepOnlyPlainFile(int fd, const std::string& path) {
  struct stat st;
  int err = 0;
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (!S_ISREG(st.st_mode)) {
    err = EISDIR;
  }
  if (err != 0) {
    ::close(fd);
    fail(err, path, "opening");
  }
}
}  // namespace

std::unique_ptr<RecordFile> PosixFileSystem::openRecordFile(const std::string& name,
                                                            int recordLength) {
  std::string path = pathOf(name);
  if (name.empty()) fail(EINVAL, path, "opening");
  int fd;
  bool created = false;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      created = fd >= 0;
    }
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) fail(errno, path, "opening");
  keepOnlyPlainFile(fd, path);
  auto file = std::make_unique<PosixRecordFile>(fd, path, recordLength);
  // A new file's name must outlast a power cut as well as what is written in it.
  if (created) flushFolder(path);
  return file;
}

std::unique_ptr<RecordFile> PosixFileSystem::openRecordFileForReading(const std::string& name,
                                                                      int recordLength) {
  std::string path = pathOf(name);
  if (name.empty()) fail(EINVAL, path, "opening");
  int fd;
  // Not blocking: a named pipe under this name would otherwise wait for a writer.
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT) return nullptr;
    fail(errno, path, "opening");
  }
  keepOnlyPlainFile(fd, path);
  return std::make_unique<PosixRecordFile>(fd, path, recordLength);
}

std::optional<std::string> PosixFileSystem::readText(const std::string& name, size_t maxBytes) {
  std::string path = pathOf(name);
  // Not blocking: a named pipe under this name would otherwise hold the program
  // until some other program wrote to it.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    fail(errno, path, "opening");
  }
  struct stat st;
  int err = 0;
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (!S_ISREG(st.st_mode)) {
    err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  }
  if (err != 0) {
    ::close(fd);
    fail(err, path, "opening");
  }
  std::string content;
  char buffer[4096];
  while (content.size() < maxBytes) {
    ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, maxBytes - content.size()));
    if (got < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      fail(err, path, "reading");
    }
    if (got == 0) break;
    content.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return content;
}

void PosixFileSystem::replaceFile(const std::string& name, std::string_view content) {
  std::string path = pathOf(name);
  if (name.empty()) fail(EINVAL, path, "creating");
  // Through a symbolic link the file it names is replaced, beside itself, and
  // the link stays a link (an index kept in another folder stays there). A link
  // that leads nowhere is an error: what it should name is not known for sure.
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char* target = ::realpath(path.c_str(), nullptr);
    if (target == nullptr) fail(errno, path, "replacing");
    path = target;
    std::free(target);
  }
  // Only a plain file is replaced. A named pipe or a device under this name is
  // someone else's, and a folder cannot be written over.
  bool existed = ::stat(path.c_str(), &st) == 0;
  if (existed && !S_ISREG(st.st_mode)) {
    fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, path, "creating");
  }
  // Written beside, under a name of its own: a stale one from an earlier cut
  // goes first, and O_EXCL makes sure no link there redirects the bytes.
  std::string beside = path + ".NEW";
  if (::unlink(beside.c_str()) != 0 && errno != ENOENT) fail(errno, beside, "creating");
  int fd = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) fail(errno, beside, "creating");
  try {
    if (existed) ::fchmod(fd, st.st_mode & 07777);  // keeps the old file's permissions
    writeAll(fd, content, beside);
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) fail(errno, beside, "flushing");
    if (::close(fd) != 0) {
      fd = -1;
      fail(errno, beside, "closing");
    }
    fd = -1;
    if (::rename(beside.c_str(), path.c_str()) != 0) fail(errno, path, "replacing");
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(beside.c_str());
    throw;
  }
  try {
    flushFolder(path);
  } catch (const IoError& e) {
    throw FolderNotFlushed(e.number(), e.path(), std::string("written, but ") + e.what());
  }
}

void PosixFileSystem::remove(const std::string& name) {
  std::string path = pathOf(name);
  if (::unlink(path.c_str()) != 0) fail(errno, path, "deleting");
}

bool PosixFileSystem::sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(pathOf(a).c_str(), &sa) == 0 && ::stat(pathOf(b).c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::vector<std::string> PosixFileSystem::listBaseNames(std::string_view extension,
                                                        const std::string& folder) {
  std::string dirPath = !folder.empty() ? pathOf(folder) : root_.empty() ? "." : root_;
  DIR* dir = ::opendir(dirPath.c_str());
  if (dir == nullptr) fail(errno, dirPath, "listing");
  std::vector<std::string> names;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string_view file = entry->d_name;
    if (file.size() <= extension.size()) continue;
    std::string_view tail = file.substr(file.size() - extension.size());
    if (equalsIgnoringCase(tail, extension)) {
      names.emplace_back(file.substr(0, file.size() - extension.size()));
    }
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace maildeck
