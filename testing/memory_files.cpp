/*
 * Keeps files as byte strings in memory, in a map from name to a shared node, and notes the
 * program's operations on them as they are made. Opening a name hands out a record file that holds
 * the node itself, not the name. A file removed or replaced while open therefore keeps its old
 * content for whoever has it open. Operations are noted before the bytes are read or changed, and
 * changes() later picks the modifying ones out of that log.
 */
#include "testing/memory_files.h"
#include "platform/ascii.h"

#include <algorithm>
#include <cstring>
#include <ostream>

namespace maildeck::testing {

namespace {

using Op = MemoryFileSystem::Op;

void checkRecordNumber(int n, const std::string& name) {
  if (n < 1) throw IoError(ioerr::kBadRecordNumber, name, "record " + std::to_string(n));
}

// Refers to the file system for its notes, so it must not be used once that is gone.
class MemoryRecordFile : public RecordFile {
 public:
  MemoryRecordFile(MemoryFileSystem& fs, std::shared_ptr<MemoryFileSystem::Node> node,
                   std::string name, int length, bool writable)
      : fs_(fs), node_(std::move(node)), name_(std::move(name)), length_(length),
        writable_(writable) {}
  ~MemoryRecordFile() override {
    // Only the holder releases the lock; closing another handle on the same file leaves it in
    // place.
    if (node_->lockHolder == this) node_->lockHolder = nullptr;
  }

  int recordLength() const override { return length_; }

  void readRecord(int n, std::span<uint8_t> out) override {
    checkRecordNumber(n, name_);
    fs_.note(Op::Read, name_, n, out.size());
    size_t offset = static_cast<size_t>(n - 1) * static_cast<size_t>(length_);
    const std::string& b = node_->bytes;
    // With length 128, record 3 starts at byte 256; in a 300-byte file a 128-byte read copies 44
    // bytes and zeros the other 84. A start past the end copies nothing.
    size_t count = offset < b.size() ? std::min(out.size(), b.size() - offset) : 0;
    if (count > 0) std::memcpy(out.data(), b.data() + offset, count);
    std::memset(out.data() + count, 0, out.size() - count);  // past the end reads as zeros
  }

  void writeRecord(int n, std::span<const uint8_t> bytes) override {
    checkRecordNumber(n, name_);
    // Refused before the note, so a write to a file opened for reading does not reach the log.
    if (!writable_) throw IoError(ioerr::kPermissionDenied, name_, "opened only to be read");
    fs_.note(Op::Write, name_, n, bytes.size());
    size_t offset = static_cast<size_t>(n - 1) * static_cast<size_t>(length_);
    std::string& b = node_->bytes;
    if (offset == b.size()) {
      b.append(reinterpret_cast<const char*>(bytes.data()),
               bytes.size());  // an append: no zero fill first
      return;
    }
    // Writing past the end fills the gap with zeros: with length 128, a full record 3 written to a
    // 128-byte file grows it to 384 and leaves record 2 all zeros.
    if (b.size() < offset + bytes.size()) b.resize(offset + bytes.size(), '\0');
    if (!bytes.empty()) std::memcpy(b.data() + offset, bytes.data(), bytes.size());
  }

  void truncate(int64_t records) override {
    if (!writable_) throw IoError(ioerr::kPermissionDenied, name_, "opened only to be read");
    fs_.note(Op::Truncate, name_, 0, static_cast<size_t>(records));
    // The smaller size wins, so this never lengthens a file: with length 128 and 300 bytes, 2
    // records cut it to 256, while 5 leave it at 300.
    node_->bytes.resize(std::min(node_->bytes.size(), static_cast<size_t>(records) * length_));
  }

  int64_t recordCount() override {
    fs_.note(Op::Count, name_);
    // The division drops a partial record at the end: 300 bytes at length 128 count as 2.
    return static_cast<int64_t>(node_->bytes.size() / static_cast<size_t>(length_));
  }

  void flush() override { fs_.note(Op::Flush, name_); }

  bool tryLock() override {
    fs_.note(Op::Lock, name_);
    // The lock sits on the node, so handles opened separately on one file compete for it, even
    // under linked names. Locking again through the holder succeeds.
    if (node_->lockHolder != nullptr && node_->lockHolder != this) return false;
    node_->lockHolder = this;
    return true;
  }

 private:
  MemoryFileSystem& fs_;
  std::shared_ptr<MemoryFileSystem::Node> node_;
  std::string name_;
  int length_;
  bool writable_;
};

}  // namespace

void PrintTo(const MemoryFileSystem::Event& e, std::ostream* out) {
  // Indexed by the value of Op, so the names must stay in the enum's order.
  static const char* const kNames[] = {"Open",  "Create",   "Read",    "Write",  "Count", "Flush",
                                       "Lock",  "ReadText", "Replace", "Remove", "List",  "Truncate"};
  *out << kNames[static_cast<int>(e.op)] << ' ' << e.name << ' ' << e.record << ' ' << e.size;
}

std::unique_ptr<RecordFile> MemoryFileSystem::openRecordFile(const std::string& name,
                                                             int recordLength) {
  if (name.empty()) throw IoError(ioerr::kBadFileName, name, "empty name");
  auto it = files_.find(name);
  if (it == files_.end()) {
    note(Op::Create, name);
    it = files_.emplace(name, std::make_shared<Node>()).first;
  } else {
    note(Op::Open, name);
  }
  // Checked after the note, so a refused open is noted too.
  if (it->second->readOnly) throw IoError(ioerr::kPermissionDenied, name, "read-only file");
  return std::make_unique<MemoryRecordFile>(*this, it->second, name, recordLength, true);
}

std::unique_ptr<RecordFile> MemoryFileSystem::openRecordFileForReading(const std::string& name,
                                                                       int recordLength) {
  if (name.empty()) throw IoError(ioerr::kBadFileName, name, "empty name");
  auto it = files_.find(name);
  // A missing file gives null and, unlike openRecordFile, is neither created nor noted.
  if (it == files_.end()) return nullptr;
  note(Op::Open, name);
  return std::make_unique<MemoryRecordFile>(*this, it->second, name, recordLength, false);
}

std::optional<std::string> MemoryFileSystem::readText(const std::string& name, size_t maxBytes) {
  note(Op::ReadText, name);
  auto it = files_.find(name);
  if (it == files_.end()) return std::nullopt;
  return it->second->bytes.substr(0, maxBytes);
}

void MemoryFileSystem::replaceFile(const std::string& name, std::string_view content) {
  note(Op::Replace, name, 0, content.size());
  if (name.empty()) throw IoError(ioerr::kBadFileName, name, "empty name");
  // A new file, as a rename puts one in place: record files already open keep
  // the content they had.
  auto node = std::make_shared<Node>();
  node->bytes = std::string(content);
  files_[name] = node;
}

void MemoryFileSystem::remove(const std::string& name) {
  // Noted before the lookup, so removing a missing file is noted even though it throws.
  note(Op::Remove, name);
  if (files_.erase(name) == 0) throw IoError(ioerr::kPathNotFound, name, "no such file");
}

std::vector<std::string> MemoryFileSystem::listBaseNames(std::string_view extension,
                                                         const std::string& folder) {
  note(Op::List, std::string(extension));
  // A folder is the part of a name up to its last '/'.
  std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  std::vector<std::string> names;
  for (const auto& [whole, node] : files_) {
    if (whole.compare(0, prefix.size(), prefix) != 0) continue;
    std::string_view name = std::string_view(whole).substr(prefix.size());
    // Skips a name that is nothing but the extension, and files in deeper folders. For folder "A"
    // and extension ".DAT", "A/DECK.DAT" gives "DECK" but "A/B/DECK.DAT" is passed over.
    if (name.size() <= extension.size() || name.find('/') != std::string_view::npos) continue;
    std::string_view tail = name.substr(name.size() - extension.size());
    if (equalsIgnoringCase(tail, extension)) {
      names.emplace_back(name.substr(0, name.size() - extension.size()));
    }
  }
  return names;  // the map keeps them sorted
}

bool MemoryFileSystem::sameFile(const std::string& a, const std::string& b) {
  auto first = files_.find(a);
  auto second = files_.find(b);
  // Two names are the same file when they share a node, as link arranges; equal content is not
  // enough, and a missing name never matches.
  return first != files_.end() && second != files_.end() && first->second == second->second;
}

void MemoryFileSystem::link(const std::string& existing, const std::string& name) {
  // Both names now share one node, so a record written through one is seen through the other until
  // replaceFile or put gives either a new node. A missing existing name makes at() throw.
  files_[name] = files_.at(existing);
}

// Installs a new node as replaceFile does, but without a note, so files a test lays down stay out
// of the log.
void MemoryFileSystem::put(const std::string& name, std::string_view bytes) {
  auto node = std::make_shared<Node>();
  node->bytes = std::string(bytes);
  files_[name] = node;
}

std::string MemoryFileSystem::bytes(const std::string& name) const {
  auto it = files_.find(name);
  // A missing file and an empty one both give an empty string.
  return it == files_.end() ? std::string() : it->second->bytes;
}

// Keeps the order of the log and leaves out operations that alter no content, such as opens,
// reads, flushes and locks.
std::vector<MemoryFileSystem::Event> MemoryFileSystem::changes() const {
  std::vector<Event> out;
  for (const Event& e : log_) {
    if (e.op == Op::Create || e.op == Op::Write || e.op == Op::Truncate || e.op == Op::Replace ||
        e.op == Op::Remove) {
      out.push_back(e);
    }
  }
  return out;
}

}  // namespace maildeck::testing
