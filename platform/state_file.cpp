/*
 * Keeps one small text file per label set in the user's state folder. Reading and writing both
 * turn the label file's name into a full path, which gives the file its hashed name and its first
 * line; write() puts that line there, and read() checks it and strips it. The path is worked out
 * afresh on each call, so a relative set folder follows the current folder.
 */
#include "platform/state_file.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/posix_files.h"
#include "platform/posix_io.h"

namespace maildeck {

namespace {

bool absolute(const char* path) { return path != nullptr && path[0] == '/'; }

// FNV-1a, 64 bits: a file name of fixed length for a path of any length.
uint64_t hashOf(std::string_view text) {
  uint64_t h = 14695981039346656037ull;
  // Unsigned, so that a byte above 0x7F is not sign-extended into the high bits of the hash.
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string currentFolder() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return ".";
  return buffer;
}

}  // namespace

std::optional<std::string> stateFolderFrom(const char* xdgStateHome, const char* home) {
  // A relative XDG_STATE_HOME is to be ignored, as if it were unset.
  if (absolute(xdgStateHome)) return std::string(xdgStateHome) + "/maildeck";
  if (absolute(home)) return std::string(home) + "/.local/state/maildeck";
  return std::nullopt;
}

std::string userStateFolder() {
  const char* home = ::getenv("HOME");
  if (home == nullptr) {
    if (const passwd* user = ::getpwuid(::getuid())) home = user->pw_dir;
  }
  return stateFolderFrom(::getenv("XDG_STATE_HOME"), home).value_or("");
}

std::string UserSetStateFiles::fullPathOf(const std::string& labelFile) const {
  std::string named = labelFile;
  // With "." as the set folder and /home/ann current, DECK.PPU becomes /home/ann/./DECK.PPU, which
  // realpath shortens to /home/ann/DECK.PPU if the file exists.
  if (named.empty() || named[0] != '/') {
    std::string folder = setFolder_.empty() || setFolder_[0] != '/'
                             ? currentFolder() + "/" + setFolder_
                             : setFolder_;
    named = folder + "/" + labelFile;
  }
  // One set reached through a link or by another spelling of its folder is
  // still one set.
  if (char* real = ::realpath(named.c_str(), nullptr)) {
    std::string full(real);
    std::free(real);
    return full;
  }
  return named;
}

std::string UserSetStateFiles::path(const std::string& labelFile) {
  if (folder_.empty()) return "(no state folder)";
  // Sixteen hex digits, ten characters of suffix and the final zero take 27 bytes.
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.different",
                static_cast<unsigned long long>(hashOf(fullPathOf(labelFile))));
  return folder_ + "/" + name;
}

std::optional<std::string> UserSetStateFiles::read(const std::string& labelFile) {
  if (folder_.empty()) return std::nullopt;
  const std::string file = path(labelFile);
  std::optional<std::string> text = PosixFileSystem("/").readText(file, kMaxStateFileBytes + 1);
  if (!text) return std::nullopt;
  // One byte past the limit was asked for, so a longer file shows here instead of passing as a
  // shortened one.
  if (text->size() > kMaxStateFileBytes) fail(EFBIG, file, "reading");
  // The newline makes the whole line match: /a/DECK is not taken for /a/DECK.PPU.
  const std::string first = fullPathOf(labelFile) + "\n";
  if (!text->starts_with(first)) return std::nullopt;
  return text->substr(first.size());
}

void UserSetStateFiles::write(const std::string& labelFile, std::string_view text) {
  if (folder_.empty()) fail(ENOENT, "(no state folder)", "creating");
  makeFolders(folder_);
  PosixFileSystem("/").replaceFile(path(labelFile), fullPathOf(labelFile) + "\n" + std::string(text));
}

}  // namespace maildeck
