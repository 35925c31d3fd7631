#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace maildeck {

// A failed file or device operation, carrying the system's error number:
// 61 disk full, 52/64 bad file name, 76 path not found, 71 drive not ready.
class IoError : public std::runtime_error {
 public:
  IoError(int number, std::string path, std::string what);
  int number() const { return number_; }
  const std::string& path() const { return path_; }

 private:
  int number_;
  std::string path_;
};

// A file written whole and in place, whose folder could not then be flushed:
// the file is there, but its name may not outlast a power cut.
class FolderNotFlushed : public IoError {
 public:
  using IoError::IoError;
};

namespace ioerr {
inline constexpr int kDiskFull = 61;
inline constexpr int kBadFileNameOrNumber = 52;
inline constexpr int kBadFileName = 64;
inline constexpr int kPathNotFound = 76;
inline constexpr int kDriveNotReady = 71;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDeviceIo = 57;
inline constexpr int kTooManyFiles = 67;
// A record number outside 1..32767, or a record the operation may not touch.
inline constexpr int kBadRecordNumber = 63;
// The label file set is held by another running program.
inline constexpr int kSetInUse = 55;
}  // namespace ioerr

// The error in plain words, for messages.
std::string ioErrorText(int number);
// The error's text and, when it names one, the file: "Disk is full (DECK.PPU)".
std::string describe(const IoError& e);

// A file of fixed-length records, numbered from 1, opened for reading and writing.
class RecordFile {
 public:
  virtual ~RecordFile() = default;
  virtual int recordLength() const = 0;
  // Reads record n whole, or as many records from n on as `out` holds; bytes
  // beyond the end of the file read as zero. A number below 1 throws IoError
  // kBadRecordNumber.
  virtual void readRecord(int n, std::span<uint8_t> out) = 0;
  // Writes record n whole, or as many records from n on as `bytes` holds, with
  // one write. A number below 1 throws IoError kBadRecordNumber.
  virtual void writeRecord(int n, std::span<const uint8_t> bytes) = 0;
  // Cuts the file back to its first `records` records; used only to take back
  // records that were just appended when the rest of their write failed.
  virtual void truncate(int64_t records) = 0;
  // File length divided by the record length, rounded down.
  virtual int64_t recordCount() = 0;
  // Makes what was written durable.
  virtual void flush() = 0;
  // Takes an exclusive advisory lock on the file, held until the file is
  // closed. False when another open of the file (in this or another program)
  // holds it. Where the file system keeps no locks it succeeds.
  virtual bool tryLock() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens or creates; an existing file is never truncated.
  virtual std::unique_ptr<RecordFile> openRecordFile(const std::string& name, int recordLength) = 0;
  // Opens an existing file only to read it (a file the program may not write
  // opens too); null when there is no such file. Writing to it fails.
  virtual std::unique_ptr<RecordFile> openRecordFileForReading(const std::string& name,
                                                               int recordLength) = 0;
  // The text file, or nothing when it does not exist; no more than its first
  // maxBytes bytes.
  virtual std::optional<std::string> readText(const std::string& name,
                                              size_t maxBytes = SIZE_MAX) = 0;
  // Creates or replaces the file so that, whatever cuts the work short (a
  // crash, a power cut), it afterwards holds either its old content or the new
  // one whole: the content goes to a file beside it, is flushed, is renamed
  // over it, and the folder is flushed. Only a plain file (or none) is replaced;
  // through a symbolic link, the file the link names.
  virtual void replaceFile(const std::string& name, std::string_view content) = 0;
  // Creates or replaces a text file, as replaceFile does.
  void writeText(const std::string& name, std::string_view content) { replaceFile(name, content); }
  virtual void remove(const std::string& name) = 0;
  // Base names of the files of the current folder (or of that folder, as
  // names are given) with this extension (".PPU"), sorted by name.
  virtual std::vector<std::string> listBaseNames(std::string_view extension,
                                                 const std::string& folder = "") = 0;
  // Whether both names lead to one file, through links hard or symbolic;
  // false when either leads nowhere.
  virtual bool sameFile(const std::string& a, const std::string& b) = 0;
};

}  // namespace maildeck
