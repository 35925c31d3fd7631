#pragma once

#include <string>

#include "platform/files.h"

namespace maildeck {

// Files of a folder on the local disk ("." for the current folder). Absolute
// names are taken as they are; every other name, a relative folder included,
// lies inside the folder.
class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(std::string root = ".");

  std::unique_ptr<RecordFile> openRecordFile(const std::string& name, int recordLength) override;
  std::unique_ptr<RecordFile> openRecordFileForReading(const std::string& name,
                                                       int recordLength) override;
  std::optional<std::string> readText(const std::string& name, size_t maxBytes = SIZE_MAX) override;
  void replaceFile(const std::string& name, std::string_view content) override;
  void remove(const std::string& name) override;
  std::vector<std::string> listBaseNames(std::string_view extension,
                                         const std::string& folder = "") override;
  bool sameFile(const std::string& a, const std::string& b) override;

  std::string pathOf(const std::string& name) const;

 private:
  std::string root_;
};

// The system's error number for an errno value.
int errorNumberFromErrno(int err);

}  // namespace maildeck
