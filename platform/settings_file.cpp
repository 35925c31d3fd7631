/*
 * Works out where the user's settings live and reads or replaces a settings file there. The folder
 * rule takes its two variables as arguments, so it can be tried without touching the environment.
 * An empty path stands for no usable folder: reading then finds nothing, while writing fails
 * before it touches the disk.
 */
#include "platform/settings_file.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/paths.h"
#include "platform/posix_files.h"
#include "platform/posix_io.h"

namespace maildeck {

namespace {

bool absolute(const char* path) { return path != nullptr && path[0] == '/'; }

}  // namespace

std::optional<std::string> settingsFolderFrom(const char* xdgConfigHome, const char* home) {
  // A relative XDG_CONFIG_HOME is to be ignored, as if it were unset.
  if (absolute(xdgConfigHome)) return std::string(xdgConfigHome) + "/maildeck";
  if (absolute(home)) return std::string(home) + "/.config/maildeck";
  return std::nullopt;
}

namespace {

const char* homeOfUser() {
  // The pointer belongs to the environment or to getpwuid's own storage, so callers copy it into a
  // string at once.
  const char* home = ::getenv("HOME");
  if (home == nullptr) {
    if (const passwd* user = ::getpwuid(::getuid())) home = user->pw_dir;
  }
  return home;
}

}  // namespace

std::string printerSettingsPath() {
  std::optional<std::string> folder = settingsFolderFrom(::getenv("XDG_CONFIG_HOME"), homeOfUser());
  return folder ? *folder + "/printer.conf" : std::string();
}

std::string userHomeFolder() {
  const char* home = homeOfUser();
  return absolute(home) ? std::string(home) : std::string();
}

std::optional<std::string> UserSettingsFile::read() {
  if (path_.empty()) return std::nullopt;
  return PosixFileSystem("/").readText(path_, kMaxSettingsFileBytes + 1);
}

void UserSettingsFile::write(std::string_view text) {
  if (path_.empty()) fail(ENOENT, "(no home folder)", "creating");
  // On a first run the folder may not exist yet.
  makeFolders(folderOf(path_));
  PosixFileSystem("/").replaceFile(path_, text);
}

}  // namespace maildeck
