#include "exchange/exporter.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "exchange/category_map.h"
#include "exchange/label_convert.h"
#include "exchange/writers.h"
#include "platform/processors.h"

namespace maildeck {

namespace {

// Records of the label file read at a time.
constexpr int kReadBlock = 4096;
// Labels one worker writes at a time: a block of text of some hundred
// kilobytes, handed to the output whole.
constexpr size_t kChunk = 1024;
// Blocks the workers may have ready ahead of the one being handed out, so a
// slow output holds at most this many in memory. Block i is written in slot
// i % kAhead, whose room is kept from one block to the next.
constexpr size_t kAhead = 16;

// The whole label file in one block, with kRecordSlack bytes of zeros after
// it so the writers can read any field in fixed-size pieces.
class LabelBytes {
 public:
  explicit LabelBytes(int labelCount)
      : count_(std::max(labelCount, 0)),
        bytes_(std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(count_) *
                                                             FileSet::kLabelLength +
                                                         kRecordSlack)) {
    std::memset(record(count_ + 1), 0, kRecordSlack);
  }
  int blocks() const { return (count_ + kReadBlock - 1) / kReadBlock; }
  // Reading fills every byte (past the file's end with zeros), so nothing is
  // cleared first.
  void readBlock(RecordFile& file, int block) {
    int first = block * kReadBlock + 1;
    auto records = static_cast<size_t>(std::min(kReadBlock, count_ - first + 1));
    file.readRecord(first, std::span<uint8_t>(record(first), records * FileSet::kLabelLength));
  }
  const uint8_t* record(int n) const {
    return bytes_.get() + static_cast<size_t>(n - 1) * FileSet::kLabelLength;
  }
  uint8_t* record(int n) { return bytes_.get() + static_cast<size_t>(n - 1) * FileSet::kLabelLength; }

 private:
  int count_;
  std::unique_ptr<uint8_t[]> bytes_;
};

// The record numbers the index leads to, in its order, each once; entries
// that lead nowhere (or to a label already met) are counted.
std::vector<int> labelsInIndexOrder(FileSet& files, int labelCount, int indexCount,
                                    ExportSummary& summary) {
  std::vector<uint8_t> index(static_cast<size_t>(std::max(indexCount, 0)) * FileSet::kIndexLength);
  if (!index.empty()) files.index().readRecord(1, index);
  std::vector<int> numbers;
  numbers.reserve(index.size() / FileSet::kIndexLength);
  std::vector<uint8_t> seen(static_cast<size_t>(std::max(labelCount, 0)) + 1);
  for (int position = 2; position <= indexCount; ++position) {
    IndexRecord entry;
    std::copy_n(index.begin() + static_cast<ptrdiff_t>(position - 1) * FileSet::kIndexLength,
                FileSet::kIndexLength, entry.bytes.begin());
    std::optional<RecordNumber> number = entry.recordNumber();
    int n = number ? number->value() : 0;
    if (n < 2 || n > labelCount || seen[static_cast<size_t>(n)]) {
      ++summary.badEntries;
      continue;
    }
    seen[static_cast<size_t>(n)] = 1;
    numbers.push_back(n);
  }
  return numbers;
}

// The rows or cards of the labels `numbers` that are live and of a known
// kind; the others are counted.
void writeLabels(TextBuffer& text, const LabelBytes& file, std::span<const int> numbers,
                 ExportFormat format, CategoryText& categories, ExportSummary& counts) {
  for (int n : numbers) {
    const uint8_t* record = file.record(n);
    if (record[LabelRecord::kDeleteMark.offset] == LabelRecord::kDeleted) {
      ++counts.deleted;
      continue;
    }
    char kind = static_cast<char>(record[LabelRecord::kLabelKind.offset]);
    if (kind != LabelRecord::kAddressKind && kind != LabelRecord::kFreeStyleKind) {
      ++counts.badEntries;
      continue;
    }
    ++counts.exported;
    if (format == ExportFormat::Csv) {
      appendCsvRow(text, record, categories);
    } else {
      appendVcard(text, record, categories);
    }
  }
}

std::span<const int> chunkOf(const std::vector<int>& numbers, size_t i) {
  size_t from = i * kChunk;
  return std::span<const int>(numbers).subspan(from, std::min(kChunk, numbers.size() - from));
}

void add(ExportSummary& to, const ExportSummary& from) {
  to.exported += from.exported;
  to.deleted += from.deleted;
  to.badEntries += from.badEntries;
}

ExportSummary exportOnOneThread(FileSet& files, int labelCount, int indexCount,
                                ExportFormat format, const std::vector<std::string>& names,
                                ByteSink& out) {
  ExportSummary summary;
  LabelBytes file(labelCount);
  for (int b = 0; b < file.blocks(); ++b) file.readBlock(files.labels(), b);
  std::vector<int> numbers = labelsInIndexOrder(files, labelCount, indexCount, summary);
  CategoryText categories(names);
  TextBuffer text;
  if (format == ExportFormat::Csv) text.append(csvHeader());
  for (size_t i = 0; i * kChunk < numbers.size(); ++i) {
    writeLabels(text, file, chunkOf(numbers, i), format, categories, summary);
    out.write(text.view());
    text.clear();
  }
  out.write(text.view());
  return summary;
}

// The same on several threads. Each label's text depends on nothing but its
// own bytes, so the workers first read the label file block by block (this
// thread reads the index, then joins them), then write blocks of labels side
// by side, which are handed to the output in their order.
ExportSummary exportOnThreads(FileSet& files, int labelCount, int indexCount, ExportFormat format,
                              const std::vector<std::string>& names, size_t threads,
                              ByteSink& out) {
  ExportSummary summary;
  LabelBytes file(labelCount);
  std::vector<int> numbers;
  size_t chunks = 0;

  struct Slot {
    TextBuffer text;
    ExportSummary counts;
    std::exception_ptr error;
    bool done = false;
  };
  std::vector<Slot> slots(kAhead);
  std::atomic<int> nextRead{0};
  std::atomic<size_t> nextChunk{0};
  // Under the mutex: everything below.
  std::mutex mutex;
  std::condition_variable changed;
  size_t readersDone = 0;
  std::exception_ptr readError;
  bool planned = false;  // `numbers` and `chunks` are set
  size_t handedOut = 0;
  bool stop = false;

  auto readBlocks = [&] {
    try {
      for (int b = nextRead.fetch_add(1); b < file.blocks(); b = nextRead.fetch_add(1))
        file.readBlock(files.labels(), b);
    } catch (...) {
      std::lock_guard lock(mutex);
      if (!readError) readError = std::current_exception();
    }
  };
  auto worker = [&] {
    readBlocks();
    {
      std::unique_lock lock(mutex);
      ++readersDone;
      changed.notify_all();
      changed.wait(lock, [&] { return stop || planned; });
      if (stop) return;
    }
    CategoryText categories(names);
    for (size_t i = nextChunk.fetch_add(1); i < chunks; i = nextChunk.fetch_add(1)) {
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stop || i < handedOut + kAhead; });
        if (stop) return;
      }
      Slot& slot = slots[i % kAhead];
      try {
        writeLabels(slot.text, file, chunkOf(numbers, i), format, categories, slot.counts);
      } catch (...) {
        slot.error = std::current_exception();
      }
      {
        std::lock_guard lock(mutex);
        slot.done = true;
      }
      changed.notify_all();
    }
  };

  std::vector<std::thread> pool;
  // However this function is left, the workers are stopped and waited for.
  struct Joiner {
    std::vector<std::thread>& pool;
    std::mutex& mutex;
    std::condition_variable& changed;
    bool& stop;
    ~Joiner() {
      {
        std::lock_guard lock(mutex);
        stop = true;
      }
      changed.notify_all();
      for (std::thread& t : pool) t.join();
    }
  } joiner{pool, mutex, changed, stop};
  for (size_t t = 0; t < threads; ++t) pool.emplace_back(worker);

  numbers = labelsInIndexOrder(files, labelCount, indexCount, summary);
  readBlocks();  // whatever blocks are still unread
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return readersDone == threads; });
    if (readError) std::rethrow_exception(readError);
    chunks = (numbers.size() + kChunk - 1) / kChunk;
    planned = true;
  }
  changed.notify_all();

  if (format == ExportFormat::Csv) out.write(csvHeader());
  for (size_t i = 0; i < chunks; ++i) {
    Slot& slot = slots[i % kAhead];
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return slot.done; });
    }
    if (slot.error) std::rethrow_exception(slot.error);
    out.write(slot.text.view());
    add(summary, slot.counts);
    slot.text.clear();
    slot.counts = ExportSummary();
    {
      std::lock_guard lock(mutex);
      slot.done = false;
      handedOut = i + 1;
    }
    changed.notify_all();
  }
  return summary;
}

}  // namespace

ExportSummary exportSet(FileSet& files, int labelCount, int indexCount, ExportFormat format,
                        ByteSink& out, size_t threads) {
  CategoryMap categories(files.readHeader());
  std::vector<std::string> names = categoryNamesOf(categories);
  if (threads == 0) threads = std::min<size_t>(availableProcessors(), 8);
  // A small set is written before threads would have started.
  if (threads <= 1 || indexCount < static_cast<int>(4 * kChunk))
    return exportOnOneThread(files, labelCount, indexCount, format, names, out);
  return exportOnThreads(files, labelCount, indexCount, format, names, threads, out);
}

}  // namespace maildeck
