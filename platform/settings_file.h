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

// A settings file on the local disk at an absolute path.
class UserSettingsFile : public SettingsFile {
 public:
  explicit UserSettingsFile(std::string path) : path_(std::move(path)) {}
  std::string path() const override { return path_; }
  std::optional<std::string> read() override;
  void write(std::string_view text) override;

 private:
  std::string path_;
};

}  // namespace maildeck
