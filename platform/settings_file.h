#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/devices.h"

namespace maildeck {

// The folder of the program's own settings: $XDG_CONFIG_HOME/maildeck when that
// variable holds an absolute path, else $HOME/.config/maildeck, else (no usable
// home) nothing. Takes the two variables' values (null when unset).
std::optional<std::string> settingsFolderFrom(const char* xdgConfigHome, const char* home);

// The printer settings file, "printer.conf" in that folder, from this process's
// environment (the user database's home folder when HOME is unset); empty when
// there is no folder for it.
std::string printerSettingsPath();

// This process's home folder: HOME when it is an absolute path, else the user
// database's; empty when neither gives one.
std::string userHomeFolder();

// The largest settings file read: far more than any the program writes. A
// settings file's read() gives at most one byte more, so that a bigger file
// (or a link to an endless device) shows as one and is not taken cut short.
inline constexpr size_t kMaxSettingsFileBytes = 1024 * 1024;

// A settings file on the local disk at an absolute path.
class UserSettingsFile : public SettingsFile {
 public:
  explicit UserSettingsFile(std::string path, std::string home = userHomeFolder())
      : path_(std::move(path)), home_(std::move(home)) {}
  std::string path() const override { return path_; }
  std::string homeFolder() const override { return home_; }
  // Only a plain file is read (IoError for a folder, device or pipe), and no
  // more than kMaxSettingsFileBytes + 1 bytes of it.
  std::optional<std::string> read() override;
  void write(std::string_view text) override;

 private:
  std::string path_;
  std::string home_;
};

}  // namespace maildeck
