/*
 * Failed system calls end here as exceptions: the writing, flushing and folder-making functions
 * hand errno and the path at hand to fail, which throws, so none returns an error code.
 */
#include "platform/posix_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/posix_files.h"

namespace maildeck {

void fail(int err, const std::string& path, const char* op) {
  throw IoError(errorNumberFromErrno(err), path,
                std::string(op) + " " + path + ": " + std::strerror(err));
}

void writeAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      fail(errno, path, "writing");
    }
    // Drops what was taken, so 4 of 10 bytes written leave 6 for the next round.
    bytes.remove_prefix(static_cast<size_t>(put));
  }
}

void flushFolder(const std::string& path) {
  std::string folder = folderOf(path);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) fail(errno, folder, "flushing");
  // Some file systems cannot flush a folder; they keep no other promise either.
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    // Saved first, since close may change errno.
    int err = errno;
    ::close(fd);
    fail(err, folder, "flushing");
  }
  ::close(fd);
}

void makeFolders(const std::string& folder) {
  // Parents come first: "/a/b" makes "/a" at 2, then "/a/b" at 4. Starting at 1 skips the root's
  // slash; an empty name makes nothing.
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    std::string part = folder.substr(0, at);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) fail(errno, part, "creating");
  }
}

}  // namespace maildeck
