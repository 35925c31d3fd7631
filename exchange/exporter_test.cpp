#include "exchange/exporter.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "exchange/category_map.h"
#include "testing/exchange_helpers.h"
#include "exchange/label_convert.h"
#include "exchange/writers.h"
#include "testing/fakes.h"
#include "testing/memory_files.h"

namespace maildeck {
namespace {

using L = LabelRecord;

// A set of 6,000 labels of both kinds, some deleted and some of no known
// kind, with an index in shuffled order that also holds entries leading
// nowhere and a second entry for some labels.
class ExportedSet : public ::testing::Test {
 protected:
  static constexpr int kLabels = 6001;  // with the header

  void SetUp() override {
    std::mt19937 rng(5);
    FileSet files;
    RunState run;
    openFileSet(fs, files, run);
    HeaderRecord header = files.readHeader();
    header.set(HeaderRecord::categoryName(2), "Friends");
    header.set(HeaderRecord::categoryName(7), "Work;Home");
    files.writeHeader(header);
    std::string text = "aZ9 ,\";=-\x01\x81\xE1.";
    std::vector<IndexRecord> entries;
    for (int n = 2; n <= kLabels; ++n) {
      LabelRecord label = LabelRecord::blank();
      for (size_t i = 14; i < label.bytes.size(); ++i)
        label.bytes[i] = static_cast<uint8_t>(rng() % 4 ? ' ' : text[rng() % text.size()]);
      label.set(L::kTitle, "T" + std::to_string(n));
      label.set(L::kLabelKind, n % 97 == 0 ? "Q" : n % 3 ? "A" : "L");
      label.set(L::kDeleteMark, n % 11 == 0 ? "D" : " ");
      std::string flags;
      for (int k = 0; k < 9; ++k) flags += "T F"[rng() % 3];
      label.set(L::kCategoryFlags, flags);
      files.labels().writeRecord(n, label.bytes);
      entries.push_back(indexEntryFor(label, RecordNumber(n)));
    }
    std::shuffle(entries.begin(), entries.end(), rng);
    for (int i = 0; i < 40; ++i) entries.insert(entries.begin() + rng() % entries.size(),
                                                entries[rng() % entries.size()]);
    IndexRecord nowhere = entries.front();
    for (int bad : {0, -3, 1, kLabels + 1}) {
      nowhere.setInt16(IndexRecord::kRecordNumberOffset, static_cast<int16_t>(bad));
      entries.insert(entries.begin() + rng() % entries.size(), nowhere);
    }
    for (size_t i = 0; i < entries.size(); ++i)
      files.index().writeRecord(static_cast<int>(i) + 2, entries[i].bytes);
    indexCount = static_cast<int>(entries.size()) + 1;
  }

  // What the export must write: each label the index leads to the first
  // time, live and of a known kind, through the writers one by one.
  std::string expected(ExportFormat format, ExportSummary& summary) {
    FileSet files;
    files.openLabels(fs, "DECK");
    files.openIndex(fs, "DECK");
    std::string bytes;
    testing::StringSink sink(bytes);
    const std::array<std::string, 9> names = {"", "Friends", "", "", "", "", "Work;Home"};
    std::unique_ptr<ContactWriter> writer;
    if (format == ExportFormat::Csv) {
      writer = std::make_unique<CsvWriter>(sink, names);
    } else {
      writer = std::make_unique<VcardWriter>(sink, names);
    }
    std::vector<bool> seen(kLabels + 1);
    for (int position = 2; position <= indexCount; ++position) {
      IndexRecord entry;
      files.index().readRecord(position, entry.bytes);
      int n = entry.rawRecordNumber();
      if (n < 2 || n > kLabels || seen[n]) {
        ++summary.badEntries;
        continue;
      }
      seen[n] = true;
      LabelRecord label;
      files.labels().readRecord(n, label.bytes);
      if (label.deleted()) {
        ++summary.deleted;
      } else if (label.labelKind() != 'A' && label.labelKind() != 'L') {
        ++summary.badEntries;
      } else {
        ++summary.exported;
        writer->write(fromLabel(label, CategoryMap(files.readHeader())));
      }
    }
    writer->finish();
    sink.commit();
    return bytes;
  }

  std::string exported(FileSystem& from, ExportFormat format, ExportSummary& summary) {
    FileSet files;
    files.openLabels(from, "DECK");
    files.openIndex(from, "DECK");
    std::string bytes;
    testing::StringSink sink(bytes);
    summary = exportSet(files, kLabels, indexCount, format, sink);
    sink.commit();
    return bytes;
  }

  testing::MemoryFileSystem fs;
  int indexCount = 0;
};

// Each label the index leads to, the first time it does, in the index's
// order, live and of a known kind; the rest counted.
TEST_F(ExportedSet, WritesTheLiveLabelsInIndexOrderEachOnce) {
  for (ExportFormat format : {ExportFormat::Csv, ExportFormat::Vcard}) {
    ExportSummary want;
    std::string wanted = expected(format, want);
    ASSERT_GT(want.deleted, 0);
    ASSERT_GT(want.badEntries, 40);
    ExportSummary got;
    std::string bytes = exported(fs, format, got);
    EXPECT_EQ(got.exported, want.exported);
    EXPECT_EQ(got.deleted, want.deleted);
    EXPECT_EQ(got.badEntries, want.badEntries);
    EXPECT_TRUE(bytes == wanted) << "the bytes differ from " << bytes.size() << " of "
                                 << wanted.size();
  }
}

// A sink that fails after some writes, as a full disk does.
class FailingSink : public ByteSink {
 public:
  explicit FailingSink(int writes) : writes_(writes) {}
  void write(std::string_view) override {
    if (writes_-- == 0) throw IoError(ioerr::kDiskFull, "OUT.CSV", "no space left");
  }
  void commit() override {}

 private:
  int writes_;
};

TEST_F(ExportedSet, AFailingReadOrWriteReachesTheCaller) {
  {
    // A label that cannot be read.
    FaultyFileSystem faulty(fs);
    FileSet files;
    files.openLabels(faulty, "DECK");
    files.openIndex(faulty, "DECK");
    faulty.fail(FaultyFileSystem::Op::Read, ioerr::kDeviceIo, "PPU", 3);
    std::string bytes;
    testing::StringSink sink(bytes);
    EXPECT_THROW(exportSet(files, kLabels, indexCount, ExportFormat::Csv, sink), IoError);
  }
  // An output that fails part of the way.
  FileSet files;
  files.openLabels(fs, "DECK");
  files.openIndex(fs, "DECK");
  FailingSink failing(2);
  EXPECT_THROW(exportSet(files, kLabels, indexCount, ExportFormat::Vcard, failing), IoError);
}

// The export holds the text of no more than a piece of the output at a time:
// a set of some megabytes reaches the output in many writes, none large.
TEST_F(ExportedSet, TheOutputGetsTheTextInPiecesAsItIsMade) {
  struct CountingSink : ByteSink {
    void write(std::string_view bytes) override {
      ++writes;
      largest = std::max(largest, bytes.size());
      total += bytes.size();
    }
    void commit() override {}
    size_t writes = 0, largest = 0, total = 0;
  } sink;
  FileSet files;
  files.openLabels(fs, "DECK");
  files.openIndex(fs, "DECK");
  exportSet(files, kLabels, indexCount, ExportFormat::Vcard, sink);
  ASSERT_GT(sink.total, 1000000u);
  EXPECT_GT(sink.writes, 10u);
  EXPECT_LT(sink.largest, 100000u);
}

}  // namespace
}  // namespace maildeck
