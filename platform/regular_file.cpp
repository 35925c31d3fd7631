#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

namespace maildeck {

namespace {

using Outcome = RegularFileRead::Outcome;

RegularFileRead refusal(Outcome outcome, std::string reason) {
  return {outcome, {}, std::move(reason)};
}

RegularFileRead failure(int err) {
  if (err == ENOENT || err == ENOTDIR) return refusal(Outcome::Missing, "no such file");
  return refusal(Outcome::Unreadable, std::strerror(err));
}

std::string sizeText(size_t bytes) {
  if (bytes % (size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MB";
  return std::to_string(bytes) + " bytes";
}

// Why a file of this type and size is not read, or nothing when it is read.
std::optional<RegularFileRead> refusalFor(const struct stat& st, size_t maxBytes) {
  if (!S_ISREG(st.st_mode)) {
    const char* kind = S_ISFIFO(st.st_mode)                          ? "a named pipe"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                       : S_ISSOCK(st.st_mode)                         ? "a socket"
                       : S_ISDIR(st.st_mode)                          ? "a folder"
                                                                      : "a special file";
    return refusal(Outcome::NotPlainFile, std::string(kind) + ", not a plain file");
  }
  if (static_cast<uintmax_t>(st.st_size) > maxBytes) {
    return refusal(Outcome::TooLarge, "larger than " + sizeText(maxBytes));
  }
  return std::nullopt;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

RegularFileRead readRegularFile(const std::string& path, size_t maxBytes) {
  // The type first, from the name: a pipe or a device is not even opened
  // (opening a pipe for reading waits for a writer; opening some devices does
  // something).
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return failure(errno);
  if (std::optional<RegularFileRead> refused = refusalFor(st, maxBytes)) return *refused;

  // Not blocking and taking no terminal, should something else stand under
  // the name by now; the opened file's own type and size then decide.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return failure(errno);
  if (::fstat(fd.get(), &st) != 0) return failure(errno);
  if (std::optional<RegularFileRead> refused = refusalFor(st, maxBytes)) return *refused;

  // Up to one byte past the bound, so that a file that grew since is refused
  // all the same.
  const size_t limit = maxBytes == SIZE_MAX ? maxBytes : maxBytes + 1;
  RegularFileRead read;
  read.content.reserve(static_cast<size_t>(st.st_size));
  char buffer[16384];
  while (read.content.size() < limit) {
    ssize_t got = ::read(fd.get(), buffer, std::min(sizeof buffer, limit - read.content.size()));
    if (got < 0) {
      if (errno == EINTR) continue;
      return failure(errno);
    }
    if (got == 0) break;
    read.content.append(buffer, static_cast<size_t>(got));
  }
  if (read.content.size() > maxBytes) {
    return refusal(Outcome::TooLarge, "larger than " + sizeText(maxBytes));
  }
  return read;
}

}  // namespace maildeck
