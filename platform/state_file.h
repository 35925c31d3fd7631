#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace maildeck {

// The folder of what the program keeps for the user between runs:
// $XDG_STATE_HOME/maildeck when that variable holds an absolute path, else
// $HOME/.local/state/maildeck, else (no usable home) nothing. Takes the two
// variables' values (null when unset).
std::optional<std::string> stateFolderFrom(const char* xdgStateHome, const char* home);

// That folder from this process's environment; empty when there is none.
std::string userStateFolder();

// A small text file the program keeps for the user about one label set,
// outside the set's own files, so that copying or mailing a set never takes
// it along. The set is named by its label file as the program's file system
// names it; the file belongs to the set's full path, so two sets of one name
// in two folders have a file each.
class SetStateFiles {
 public:
  virtual ~SetStateFiles() = default;
  // Where the set's file is, for messages.
  virtual std::string path(const std::string& labelFile) = 0;
  // Its text; nothing when there is none yet. IoError when it is there but
  // cannot be read.
  virtual std::optional<std::string> read(const std::string& labelFile) = 0;
  // Replaces it whole (a cut leaves the old text or the new), making the
  // folder first when there is none; IoError when that fails.
  virtual void write(const std::string& labelFile, std::string_view text) = 0;
};

// The largest state file read; a bigger one is refused as unreadable.
inline constexpr size_t kMaxStateFileBytes = 1024 * 1024;

// The files in a folder on the local disk, for sets in `setFolder` (the
// folder the program's file system names files from). A file is named by a
// hash of the set's full path (links resolved) and starts with that path on a
// line of its own: a file whose first line names another set is no file of
// this one.
class UserSetStateFiles : public SetStateFiles {
 public:
  explicit UserSetStateFiles(std::string stateFolder, std::string setFolder = ".")
      : folder_(std::move(stateFolder)), setFolder_(std::move(setFolder)) {}
  std::string path(const std::string& labelFile) override;
  std::optional<std::string> read(const std::string& labelFile) override;
  void write(const std::string& labelFile, std::string_view text) override;

  // The full path a set's file belongs to.
  std::string fullPathOf(const std::string& labelFile) const;

 private:
  std::string folder_;
  std::string setFolder_;
};

}  // namespace maildeck
