#include "data/read_only_set.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace maildeck {

namespace {

// A record file of the disk (or none, where there is no such file) under a
// layer that keeps every write in memory: reads see what was written, the
// file itself never changes.
class WritesKept : public RecordFile {
 public:
  WritesKept(std::unique_ptr<RecordFile> file, int length)
      : file_(std::move(file)), length_(length), fileRecords_(file_ ? file_->recordCount() : 0) {}

  int recordLength() const override { return length_; }

  void readRecord(int n, std::span<uint8_t> out) override {
    if (n < 1) throw IoError(ioerr::kBadRecordNumber, "", "no record " + std::to_string(n));
    int64_t from = offsetOf(n);
    int64_t fileEnd = fileRecords_ * length_;
    // The file's bytes (a partial record at its end included, zeros past
    // it), then what was written past its last whole record.
    if (file_ && from < visibleEnd_) {
      file_->readRecord(n, out);
      if (from + static_cast<int64_t>(out.size()) > visibleEnd_)
        std::fill(out.begin() + (visibleEnd_ - from), out.end(), 0);
    } else {
      std::fill(out.begin(), out.end(), 0);
    }
    int64_t tailFrom = std::max(from, fileEnd);
    int64_t tailTo = std::min(from + static_cast<int64_t>(out.size()),
                              fileEnd + static_cast<int64_t>(tail_.size()));
    if (tailTo > tailFrom)
      std::memcpy(out.data() + (tailFrom - from), tail_.data() + (tailFrom - fileEnd),
                  static_cast<size_t>(tailTo - tailFrom));
    // Records of the file written since.
    int last = n + static_cast<int>((out.size() + static_cast<size_t>(length_) - 1) /
                                    static_cast<size_t>(length_)) - 1;
    for (auto it = rewritten_.lower_bound(n); it != rewritten_.end() && it->first <= last; ++it) {
      int64_t at = offsetOf(it->first) - from;
      size_t count = std::min(it->second.size(), out.size() - static_cast<size_t>(at));
      std::memcpy(out.data() + at, it->second.data(), count);
    }
  }

  void writeRecord(int n, std::span<const uint8_t> bytes) override {
    if (n < 1) throw IoError(ioerr::kBadRecordNumber, "", "no record " + std::to_string(n));
    auto length = static_cast<size_t>(length_);
    for (size_t at = 0; at < bytes.size(); at += length) {
      int record = n + static_cast<int>(at / length);
      std::span<const uint8_t> one = bytes.subspan(at, std::min(length, bytes.size() - at));
      if (record <= fileRecords_) {
        std::vector<uint8_t>& kept = rewritten_[record];
        kept.resize(length);
        std::copy(one.begin(), one.end(), kept.begin());
        continue;
      }
      size_t start = static_cast<size_t>(offsetOf(record) - fileRecords_ * length_);
      if (tail_.size() < start + one.size()) tail_.resize(start + one.size(), 0);
      std::copy(one.begin(), one.end(), tail_.begin() + static_cast<ptrdiff_t>(start));
    }
  }

  void truncate(int64_t records) override {
    records = std::max<int64_t>(records, 0);
    if (records < fileRecords_) {
      fileRecords_ = records;
      visibleEnd_ = records * length_;
      tail_.clear();
    } else {
      tail_.resize(std::min(tail_.size(), static_cast<size_t>((records - fileRecords_) * length_)));
    }
    rewritten_.erase(rewritten_.upper_bound(static_cast<int>(fileRecords_)), rewritten_.end());
  }

  int64_t recordCount() override {
    return fileRecords_ + static_cast<int64_t>(tail_.size()) / length_;
  }
  void flush() override {}
  // The set's lock is the lock on the disk's file; with no file there is
  // nothing to keep from another program.
  bool tryLock() override { return file_ ? file_->tryLock() : true; }

 private:
  int64_t offsetOf(int n) const { return static_cast<int64_t>(n - 1) * length_; }

  std::unique_ptr<RecordFile> file_;
  int length_;
  int64_t fileRecords_;
  int64_t visibleEnd_ = INT64_MAX;  // where a truncation cut the file's bytes off
  std::map<int, std::vector<uint8_t>> rewritten_;
  std::vector<uint8_t> tail_;  // the records written past the file's end
};

// The disk as openFileSet sees it here: record files open for reading only,
// under layers that keep what is written to them.
class WritesKeptFileSystem : public FileSystem {
 public:
  explicit WritesKeptFileSystem(FileSystem& disk) : disk_(disk) {}

  std::unique_ptr<RecordFile> openRecordFile(const std::string& name, int recordLength) override {
    return std::make_unique<WritesKept>(disk_.openRecordFileForReading(name, recordLength),
                                        recordLength);
  }
  std::unique_ptr<RecordFile> openRecordFileForReading(const std::string& name,
                                                       int recordLength) override {
    return openRecordFile(name, recordLength);
  }
  std::optional<std::string> readText(const std::string& name, size_t maxBytes) override {
    return disk_.readText(name, maxBytes);
  }
  void replaceFile(const std::string& name, std::string_view) override { refuse(name); }
  void remove(const std::string& name) override { refuse(name); }
  std::vector<std::string> listBaseNames(std::string_view extension,
                                         const std::string& folder = "") override {
    return disk_.listBaseNames(extension, folder);
  }
  bool sameFile(const std::string& a, const std::string& b) override {
    return disk_.sameFile(a, b);
  }

 private:
  [[noreturn]] static void refuse(const std::string& name) {
    throw IoError(ioerr::kPermissionDenied, name, name + ": the set is open only to be read");
  }
  FileSystem& disk_;
};

}  // namespace

void openFileSetForReading(FileSystem& fs, FileSet& files, RunState& state) {
  WritesKeptFileSystem kept(fs);
  openFileSet(kept, files, state);
}

}  // namespace maildeck
