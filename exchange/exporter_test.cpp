#include "exchange/exporter.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "data/label_rules.h"
#include "exchange/category_map.h"
#include "exchange/commands.h"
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


// A set as the entry screens leave it, exported and imported into an empty
// folder: the label and index files come back byte for byte. Both kinds,
// every field full to its width and fields left empty, code page 437
// accents, titles that are not the ones the name would give, and all nine
// categories named, one used by no label; then once more with a category
// that has no name but is used.
TEST(ExportThenImport, AnEmptyFolderGetsTheSetBackByteForByte) {
  // A new label as the entry screens file it: every field of its kind and
  // those both kinds have blank-padded, the bytes no field covers zero.
  auto blankFields = [](const char* kind, std::vector<FieldSpec> fields) {
    LabelRecord label;
    label.set(L::kLabelKind, kind);
    label.set(L::kDeleteMark, " ");
    for (FieldSpec f : {L::kPhone1, L::kPhone2, L::kDate1, L::kDate2, L::kAssociate,
                        L::kComment1, L::kComment2})
      fields.push_back(f);
    for (FieldSpec f : fields) label.set(f, "");
    return label;
  };
  const std::string kUmlautU = "\x81", kUmlautO = "\x94", kTildeN = "\xA4", kRingA = "\x8F";
  auto address = [&](std::vector<std::pair<FieldSpec, std::string>> fields, std::string flags) {
    LabelRecord label = blankFields(
        "A", {L::kFirstName, L::kInitial, L::kLastName, L::kCompany, L::kAddress1, L::kAddress2,
              L::kCity, L::kState, L::kZipCode});
    for (const auto& [f, v] : fields) label.set(f, v);
    label.set(L::kCategoryFlags, storedFlags(flags));
    if (label.byteAt(L::kTitle.offset) == 0) label.set(L::kTitle, newAddressTitle(label));
    return label;
  };
  auto freeStyle = [&](std::vector<std::pair<FieldSpec, std::string>> fields, std::string flags) {
    LabelRecord label = blankFields("L", {L::kTitle, L::textLine(1), L::textLine(2),
                                          L::textLine(3), L::textLine(4), L::textLine(5)});
    for (const auto& [f, v] : fields) label.set(f, v);
    label.set(L::kCategoryFlags, storedFlags(flags));
    return label;
  };
  const std::vector<LabelRecord> labels = {
      // Every field full, an edited title.
      address({{L::kTitle, "M" + kUmlautU + "ller HanJ"},
               {L::kFirstName, "Hans-J" + kUmlautO + "rgen"},
               {L::kInitial, "J"},
               {L::kLastName, "M" + kUmlautU + "ller-L" + kUmlautU + "denscheid"},
               {L::kCompany, "Acme, Inc.; Widgets " + kTildeN + " Gadgets 12"},
               {L::kAddress1, "Flat 3; Block B, Harbour Way 101"},
               {L::kAddress2, "c/o \"Front Desk\" = Reception 42"},
               {L::kCity, "K" + kUmlautO + "ln-Ehrenfeld 50"},
               {L::kState, "NW"},
               {L::kZipCode, "10001-2345"},
               {L::kPhone1, "+1 408 555-01"},
               {L::kPhone2, "(408)555-0134"},
               {L::kDate1, "19801225"},
               {L::kDate2, "xmas eve"},
               {L::kAssociate, "Jane Doe, assistant; ext9"},
               {L::kComment1, "=SUM(A1) is no formula here.."},
               {L::kComment2, "-second line, full to its end"}},
              "TFTFFFFFT"),
      // A name and nothing else.
      address({{L::kLastName, "Roe"}}, ""),
      // Five full lines, a blank one, blanks in front; a title full width.
      freeStyle({{L::kTitle, "XMAS CARD 19"},
                 {L::textLine(1), "Season's greetings to all of you"},
                 {L::textLine(3), "   centred, more or less; \"yes\""},
                 {L::textLine(4), kRingA + "ngstr" + kUmlautO + "m & Co, 12 Rue de la Paix"},
                 {L::textLine(5), "@home: 7 Elm Road, Springfield 5"},
                 {L::kPhone1, "555-0100"},
                 {L::kComment2, "only the second comment"}},
                "FTFT"),
      // Only the third line, in categories with and without a name below.
      freeStyle({{L::kTitle, kRingA + "NGSTR" + kUmlautO + "M"}, {L::textLine(3), "Line three"}},
                "FFFFTTT"),
      // A company only, and an address label whose title another has.
      address({{L::kCompany, "Caf" + std::string("\x82") + " " + kTildeN}}, "T"),
      address({{L::kTitle, "M" + kUmlautU + "ller HanJ"}, {L::kFirstName, "Ann"}}, "FFFFFFFFT"),
      // An initial and nothing else of a name.
      address({{L::kInitial, "Q"}, {L::kCity, "Cork"}}, ""),
  };
  for (bool unnamedCategory : {false, true}) {
    testing::MemoryFileSystem original;
    {
      FileSet files;
      RunState state;
      openFileSet(original, files, state);
      HeaderRecord header = files.readHeader();
      const char* names[] = {"Friends", "Work;Home", "Cafe Society", "Family",
                             "Club",    "Choir",     "Christmas",    "Never used", "Last"};
      // A category never named keeps the zero bytes of a new set.
      for (int k = 1; k <= 9; ++k) {
        if (!unnamedCategory || k != 5) header.set(HeaderRecord::categoryName(k), names[k - 1]);
      }
      files.writeHeader(header);
      for (size_t i = 0; i < labels.size(); ++i) {
        RecordNumber n(static_cast<int>(i) + 2);
        files.writeLabel(n, labels[i]);
        files.writeIndex(n, indexEntryFor(labels[i], n));
      }
    }
    for (const char* output : {"set.csv", "set.vcf"}) {
      SCOPED_TRACE(std::string(output) + (unnamedCategory ? ", category 5 without a name" : ""));
      testing::MemoryFileSystem empty;
      std::map<std::string, std::string> files;
      std::ostringstream out, err;
      auto env = [&](FileSystem& fs) {
        return BatchEnv{fs,
                        [&](const std::string& p) -> std::unique_ptr<ByteSource> {
                          return std::make_unique<testing::StringSource>(files[p]);
                        },
                        [&](const std::string& p) -> std::unique_ptr<ByteSink> {
                          return std::make_unique<testing::StringSink>(files[p]);
                        },
                        out, err};
      };
      BatchEnv from = env(original), to = env(empty);
      ExportFormat format =
          std::string_view(output).ends_with(".csv") ? ExportFormat::Csv : ExportFormat::Vcard;
      ASSERT_EQ(runExport(from, "DECK", format, output), kExitOk) << err.str();
      ASSERT_EQ(runImport(to, "DECK", {output}, ImportOptions{}), kExitOk) << out.str() << err.str();
      EXPECT_NE(out.str().find(": 7 labels filed, 0 values cut to fit"), std::string::npos)
          << out.str();
      EXPECT_TRUE(empty.bytes("DECK.PPU") == original.bytes("DECK.PPU")) << files[output];
      EXPECT_TRUE(empty.bytes("DECK.PND") == original.bytes("DECK.PND"));
      for (int n = 1; n <= 8; ++n) {
        std::string got = empty.bytes("DECK.PPU").substr((n - 1) * 320, 320);
        std::string want = original.bytes("DECK.PPU").substr((n - 1) * 320, 320);
        EXPECT_EQ(got, want) << "record " << n;
      }
    }
  }
}

}  // namespace
}  // namespace maildeck
