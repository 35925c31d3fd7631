#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/contact.h"

namespace maildeck {

// Where the contacts a reader finds go. A record that could not be read is
// reported as a problem with the line it starts on; nothing of it is filed.
class ContactSink {
 public:
  virtual ~ContactSink() = default;
  // The contact is the reader's to reuse once this returns.
  virtual void contact(const Contact& contact) = 0;
  // reason: a short text shared by records skipped for the same cause
  // ("invalid UTF-8"); detail: what only this record had.
  virtual void problem(int line, const std::string& reason, const std::string& detail) = 0;
  // The nine category names of the set a file was exported from, by number,
  // before the first contact of the file.
  virtual void categoryNames(const std::array<std::string, 9>& /*names*/) {}
  // A record with nothing in it ("empty row"): not filed, yet nothing lost.
  virtual void emptyRecord(int line, const std::string& what) { problem(line, what, ""); }
};

// The rest of a file cannot be read (no header row, no card at all, a record
// too large to hold).
class ReadError : public std::runtime_error {
 public:
  ReadError(int line, const std::string& message) : std::runtime_error(message), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

// Reads a file handed over in pieces of any size. Throws ReadError.
class ContactReader {
 public:
  virtual ~ContactReader() = default;
  virtual void feed(std::string_view bytes) = 0;
  // The end of the file: what is still open is read or reported.
  virtual void finish() = 0;
  // The file is being read as Windows-1252, turned into UTF-8 before it
  // reaches the reader (InputDecoder): values that name a character set of
  // their own must not be turned again.
  virtual void fileIsSingleByte() {}
  // Notes on the file as a whole, one a line (columns no field takes).
  virtual std::vector<std::string> remarks() const { return {}; }
};

// No record may grow past this: a quote or card left open would otherwise
// take the rest of a file of any size into memory.
inline constexpr size_t kMaxRecordBytes = 64u << 20;

}  // namespace maildeck
