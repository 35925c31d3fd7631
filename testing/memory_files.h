#pragma once

#include <map>
#include <mutex>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace maildeck::testing {

// A file system held in memory, for tests that need thousands of rounds in a
// second or must see every operation: each read, write, flush, lock and text
// operation is logged in order. Names are kept as given, in one flat folder.
class MemoryFileSystem : public FileSystem {
 public:
  enum class Op { Open, Create, Read, Write, Count, Flush, Lock, ReadText, Replace, Remove, List, Truncate };
  struct Event {
    Op op;
    std::string name;
    // The record (Read, Write) or 0; the bytes read or written.
    int record = 0;
    size_t size = 0;
    friend bool operator==(const Event&, const Event&) = default;
    // For test failure messages: "Write DECK.PPU 2 320".
    friend void PrintTo(const Event& e, std::ostream* out);
  };

  std::unique_ptr<RecordFile> openRecordFile(const std::string& name, int recordLength) override;
  std::unique_ptr<RecordFile> openRecordFileForReading(const std::string& name,
                                                       int recordLength) override;
  std::optional<std::string> readText(const std::string& name, size_t maxBytes = SIZE_MAX) override;
  void replaceFile(const std::string& name, std::string_view content) override;
  void remove(const std::string& name) override;
  std::vector<std::string> listBaseNames(std::string_view extension,
                                         const std::string& folder = "") override;
  bool sameFile(const std::string& a, const std::string& b) override;

  // Test side.
  void put(const std::string& name, std::string_view bytes);
  // A second name for an existing file, as a hard link gives: both names read
  // and write the same bytes (until one of them is replaced).
  void link(const std::string& existing, const std::string& name);
  // The file may be read but not written, as one the user may not write:
  // opening it for writing fails with "permission denied".
  void setReadOnly(const std::string& name) { files_.at(name)->readOnly = true; }
  bool exists(const std::string& name) const { return files_.count(name) != 0; }
  // The file's bytes; empty when it does not exist.
  std::string bytes(const std::string& name) const;
  const std::vector<Event>& log() const { return log_; }
  // The events that changed a file: Create, Write, Truncate, Replace and Remove.
  std::vector<Event> changes() const;
  void clearLog() { log_.clear(); }

  // Shared by the record files this file system opened.
  struct Node {
    std::string bytes;
    const void* lockHolder = nullptr;
    bool readOnly = false;
  };
  void note(Op op, const std::string& name, int record = 0, size_t size = 0) {
    std::lock_guard lock(logMutex_);  // reads may come from several threads
    log_.push_back(Event{op, name, record, size});
  }

 private:
  std::map<std::string, std::shared_ptr<Node>> files_;
  std::vector<Event> log_;
  std::mutex logMutex_;
};

}  // namespace maildeck::testing
