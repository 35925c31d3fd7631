#include "app/batch.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "data/file_set.h"
#include "printing/sheet_printer.h"
#include "printing/sheet_templates.h"
#include "testing/exchange_helpers.h"
#include "testing/printing_helpers.h"
#include "testing/sheet_helpers.h"
#include "testing/memory_files.h"
#include "testing/pdf_text.h"

namespace maildeck {
namespace {

using testing::AddressFields;
using testing::addressLabel;
using testing::MemoryFileSystem;

// The batch commands over a set in memory; outputs are kept by name once
// committed, and "broken/" names a folder that cannot be written.
struct Batch {
  MemoryFileSystem fs;
  // run does not empty this map, so a test that prints twice under one name has to clear it, or an
  // old PDF could stand in for a new one.
  std::map<std::string, std::string> outputs;
  std::ostringstream out, err;

  int run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    BatchEnv env{fs,
                 [](const std::string& path) -> std::unique_ptr<ByteSource> {
                   throw IoError(ioerr::kPathNotFound, path, "no " + path);
                 },
                 [this](const std::string& path) -> std::unique_ptr<ByteSink> {
                   if (path.rfind("unflushed/", 0) == 0) {
                     return std::make_unique<testing::UnflushedSink>(outputs[path]);
                   }
                   if (path.rfind("broken/", 0) == 0) {
                     throw IoError(ioerr::kPermissionDenied, path, "creating " + path);
                   }
                   return std::make_unique<testing::StringSink>(outputs[path]);
                 },
                 out,
                 err};
    return runBatch(args, env);
  }
};

// Label n is in the categories its flags give, and says its number.
LabelRecord member(int n, const std::string& flags, bool deleted = false) {
  // The number is in the title and the last name. Label 1 prints as "ANN LEE1", and the word
  // "LEE1" is what printedNumbers picks out. In flags the nth letter stands for category n, so
  // "FFT" is category 3 alone.
  LabelRecord label = addressLabel(AddressFields{.title = "LEE" + std::to_string(n),
                                                 .first = "Ann",
                                                 .last = "Lee" + std::to_string(n),
                                                 .address1 = "9 Elm Rd",
                                                 .city = "York",
                                                 .state = "NY",
                                                 .zip = "10001",
                                                 .flags = flags});
  if (deleted) label.set(LabelRecord::kDeleteMark, "D");
  return label;
}

// 1 in category 1, 2 in 3, 3 in 1 and 3, 4 in none, 5 in 1 and 3 but deleted,
// 6 in 1, 2 and 3.
std::vector<LabelRecord> members() {
  // Label 5 has the same flags as label 3, so its absence from a printout comes from the delete
  // mark and not from its categories.
  return {member(1, "T"),   member(2, "FFT"),        member(3, "TFT"),
          member(4, "FFF"), member(5, "TFT", true), member(6, "TTT")};
}

// The labels a PDF holds, by the numbers their name lines end in, in the
// order of the cells.
std::vector<int> printedNumbers(const std::string& pdf) {
  testing::PdfText text = testing::readPdfText(pdf);
  std::vector<int> numbers;
  for (const testing::PdfWord& w : text.words) {
    // The match is on capitals, as the name is printed. "LEE6" gives 6, read from position 3 on. A
    // label printed twice gives its number twice, so comparing the lists also catches repeats.
    if (w.text.rfind("LEE", 0) == 0) numbers.push_back(std::stoi(w.text.substr(3)));
  }
  return numbers;
}

class PrintCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::writeSet(b.fs, members());
    // Writing the set is itself a change to this file system; clearing the log leaves only what
    // the commands do.
    b.fs.clearLog();
  }
  void expectSetUntouched() { EXPECT_TRUE(b.fs.changes().empty()); }
  Batch b;
};

TEST_F(PrintCommand, PrintsTheLiveLabelsInIndexOrderToAPdf) {
  ASSERT_EQ(b.run({"print", "--sheet", "letter-30", "-o", "labels.pdf"}), kExitOk) << b.err.str();
  EXPECT_EQ(b.out.str(), "5 labels on 1 page: labels.pdf\n");
  EXPECT_EQ(b.err.str(), "");
  ASSERT_EQ(b.outputs.count("labels.pdf"), 1u);
  EXPECT_EQ(printedNumbers(b.outputs["labels.pdf"]), (std::vector<int>{1, 2, 3, 4, 6}));
  expectSetUntouched();
}

TEST_F(PrintCommand, CategoriesSelectAnyOrAllOfThem) {
  struct Case {
    std::vector<std::string> options;
    std::vector<int> printed;
  };
  // Without --all one matching category is enough, so "1,3" takes 1, 2, 3 and 6; with it a label
  // needs each one named, which leaves 3 and 6. The order of the numbers makes no difference, and
  // neither does --all with a single category.
  for (const Case& c : std::vector<Case>{{{"--categories", "1,3"}, {1, 2, 3, 6}},
                                         {{"--categories", "3,1", "--all"}, {3, 6}},
                                         {{"--categories", "1,2,3", "--all"}, {6}},
                                         {{"--categories", "3"}, {2, 3, 6}},
                                         {{"--categories", "3", "--all"}, {2, 3, 6}},
                                         {{"--categories", "2"}, {6}}}) {
    std::vector<std::string> args{"print", "--sheet", "a4-21", "-o", "c.pdf"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    b.outputs.clear();
    ASSERT_EQ(b.run(args), kExitOk) << c.options[1] << " " << b.err.str();
    EXPECT_EQ(printedNumbers(b.outputs["c.pdf"]), c.printed) << c.options[1];
  }
  expectSetUntouched();
}

TEST_F(PrintCommand, NoLabelSelectedWritesNoFile) {
  // The test labels are in categories 1 to 3 at most, so 4 and 5 are accepted but match nothing.
  // That counts as a failure, not as a usage error.
  EXPECT_EQ(b.run({"print", "--sheet", "a4-21", "--categories", "4,5", "-o", "x.pdf"}),
            kExitFailed);
  EXPECT_EQ(b.err.str(), "maildeck: no labels selected\n");
  EXPECT_TRUE(b.outputs.empty());
  Batch empty;
  testing::writeSet(empty.fs, {});
  EXPECT_EQ(empty.run({"print", "--sheet", "a4-21", "-o", "x.pdf"}), kExitFailed);
  EXPECT_EQ(empty.err.str(), "maildeck: no labels selected\n");
  EXPECT_TRUE(empty.outputs.empty());
  expectSetUntouched();
}

TEST_F(PrintCommand, UsageErrorsExitWithTwoAndTouchNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // 22 is the first number past the end of a sheet of 21 cells. DECK.PND is refused as an output
  // because a PDF written there would replace the set's own index.
  const std::vector<Case> cases{
      {{"print", "-o", "x.pdf"}, "--sheet is required"},
      {{"print", "--sheet", "a4-21"}, "print needs -o FILE or --queue NAME"},
      {{"print", "--sheet", "a4-21", "-o", "x.pdf", "--queue", "q"}, "excludes"},
      {{"print", "--sheet", "letter-99", "-o", "x.pdf"}, "no sheet template letter-99"},
      {{"print", "--sheet", "a4-21", "--stock", "postcard", "-o", "x.pdf"}, "--stock"},
      {{"print", "--sheet", "a4-21", "--first-cell", "22", "-o", "x.pdf"}, "cells 1 to 21"},
      {{"print", "--sheet", "a4-21", "--first-cell", "two", "-o", "x.pdf"}, "--first-cell"},
      {{"print", "--sheet", "a4-21", "--offset", "1", "-o", "x.pdf"}, "--offset: two numbers"},
      {{"print", "--sheet", "a4-21", "--offset", "1,x", "-o", "x.pdf"}, "--offset"},
      {{"print", "--sheet", "a4-21", "--offset", "1,2,3", "-o", "x.pdf"}, "--offset"},
      {{"print", "--sheet", "a4-21", "--offset", "-8,0", "-o", "x.pdf"}, "off the page"},
      {{"print", "--sheet", "a4-21", "--all", "-o", "x.pdf"}, "--all requires --categories"},
      {{"print", "--sheet", "a4-21", "--categories", "0", "-o", "x.pdf"}, "--categories: digits"},
      {{"print", "--sheet", "a4-21", "--categories", "1,,3", "-o", "x.pdf"}, "--categories"},
      {{"print", "--sheet", "a4-21", "--categories", "13", "-o", "x.pdf"}, "--categories"},
      {{"print", "--sheet", "a4-21", "--categories", "", "-o", "x.pdf"}, "--categories"},
      {{"print", "--sheet", "a4-21", "-o", "DECK.PND"}, "is a file of the set itself"},
      {{"print", "--sheet", "letter-30", "--stock", "shipping", "-o", "x.pdf"}, "too small"},
      {{"print", "--sheet", "a4-21", "--queue", "my queue"}, "cannot be the name of a print"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(b.run(c.args), kExitUsage) << c.says;
    EXPECT_NE(b.err.str().find(c.says), std::string::npos) << b.err.str();
    EXPECT_EQ(b.err.str().rfind("maildeck: ", 0), 0u) << b.err.str();
  }
  EXPECT_TRUE(b.outputs.empty());
  expectSetUntouched();
}

// A PDF that is there whole is not called unwritten: what was printed is
// said, and then what could not be made sure of.
TEST_F(PrintCommand, APdfWhoseFolderCannotBeFlushedIsSaidToBeWritten) {
  EXPECT_EQ(b.run({"print", "--sheet", "a4-21", "-o", "unflushed/x.pdf"}), kExitFailed);
  EXPECT_EQ(b.out.str(), "5 labels on 1 page: unflushed/x.pdf\n");
  EXPECT_EQ(b.err.str().find("cannot write"), std::string::npos) << b.err.str();
  EXPECT_NE(b.err.str().find("folder could not be flushed"), std::string::npos) << b.err.str();
  EXPECT_EQ(b.outputs["unflushed/x.pdf"].substr(0, 5), "%PDF-");
}

TEST_F(PrintCommand, FailuresExitWithOneAndLeaveNothing) {
  EXPECT_EQ(b.run({"print", "--sheet", "a4-21", "-o", "broken/x.pdf"}), kExitFailed);
  EXPECT_NE(b.err.str().find("maildeck: cannot write broken/x.pdf: "), std::string::npos)
      << b.err.str();
  EXPECT_EQ(b.run({"--set", "OTHER", "print", "--sheet", "a4-21", "-o", "x.pdf"}), kExitFailed);
  EXPECT_EQ(b.err.str(), "maildeck: there is no label file set OTHER (no OTHER.PPU)\n");
  EXPECT_TRUE(b.outputs.empty());
  expectSetUntouched();
  // Unlike a launch of the program, which makes a set that is not there, printing must not create
  // one.
  EXPECT_FALSE(b.fs.exists("OTHER.PPU"));
}

// The labels printed are those the program would show after opening the set,
// and opening it for printing writes nothing: labels the index lacks (a filing
// cut short) are printed, and a lost index is not made again on disk.
TEST_F(PrintCommand, PrintsWhatTheProgramWouldShowAndWritesNothing) {
  std::string index = b.fs.bytes("DECK.PND");
  // 16 bytes of header and three entries of 16 bytes make the 64 bytes kept. Labels 4 and 6 then
  // have no entry and must still be printed after 1 to 3.
  b.fs.put("DECK.PND", index.substr(0, 4 * 16));  // entries for labels 1 to 3 only
  b.fs.clearLog();
  ASSERT_EQ(b.run({"print", "--sheet", "letter-30", "-o", "cut.pdf"}), kExitOk) << b.err.str();
  EXPECT_EQ(printedNumbers(b.outputs["cut.pdf"]), (std::vector<int>{1, 2, 3, 4, 6}));
  expectSetUntouched();

  b.fs.remove("DECK.PND");
  b.fs.clearLog();
  ASSERT_EQ(b.run({"print", "--sheet", "letter-30", "-o", "lost.pdf"}), kExitOk) << b.err.str();
  EXPECT_EQ(printedNumbers(b.outputs["lost.pdf"]), (std::vector<int>{1, 2, 3, 4, 6}));
  expectSetUntouched();
  EXPECT_FALSE(b.fs.exists("DECK.PND"));
}

// What the command line gave reaches the terminal without its control
// characters, whichever message carries it.
TEST_F(PrintCommand, NamesFromTheCommandLineAreShownSafely) {
  const std::string osc = "\x1b]0;T\x07";
  const std::vector<std::vector<std::string>> cases{
      {"--set", osc, "print", "--sheet", "letter-30", "-o", "x.pdf"},
      {"print", "--sheet", osc, "-o", "x.pdf"},
      {"print", "--sheet", "letter-30", "-o", "broken/" + osc + ".pdf"},
      {"print", "--sheet", "letter-30", "-o", osc + ".pdf"},
      {"sheets", osc},
  };
  for (const std::vector<std::string>& args : cases) {
    b.run(args);
    // The streams are joined, since the name may turn up in either. ESC and BEL each become "?",
    // so the name shows as "?]0;T?".
    std::string said = b.out.str() + b.err.str();
    EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
    EXPECT_EQ(said.find('\x07'), std::string::npos) << said;
    EXPECT_NE(said.find("?]0;T?"), std::string::npos) << said;
  }
}

// Shipping labels carry the set's return address; a set that has none gets
// no settings file made for it.
TEST_F(PrintCommand, ShippingUsesTheSetsReturnAddress) {
  ASSERT_EQ(b.run({"print", "--sheet", "letter-10", "--stock", "shipping", "-o", "s.pdf"}),
            kExitOk)
      << b.err.str();
  testing::PdfText text = testing::readPdfText(b.outputs["s.pdf"]);
  ASSERT_FALSE(text.words.empty());
  EXPECT_EQ(text.words[0].text, "ANN");  // no return address stored
  expectSetUntouched();

  Batch withAddress;
  testing::writeSet(withAddress.fs, members(), {"Maildeck Club", "1 Post Rd"});
  withAddress.fs.clearLog();
  ASSERT_EQ(withAddress.run({"print", "--sheet", "letter-10", "--stock", "shipping", "-o",
                             "s.pdf"}),
            kExitOk);
  text = testing::readPdfText(withAddress.outputs["s.pdf"]);
  std::vector<testing::PdfLine> first = testing::linesIn(text, 0, 0, 0, 105, 60);
  ASSERT_GE(first.size(), 4u);
  EXPECT_EQ(first[0].text, "Maildeck Club");
  EXPECT_EQ(first[1].text, "1 Post Rd");
  EXPECT_EQ(first[2].text, "ANN LEE1");
  EXPECT_TRUE(withAddress.fs.changes().empty());
}

TEST_F(PrintCommand, FirstCellAndOutlineAreTakenFromTheCommandLine) {
  ASSERT_EQ(b.run({"print", "--sheet", "letter-30", "--first-cell", "28", "--offset", "1,-0.5",
                   "--outline", "-o", "p.pdf"}),
            kExitOk)
      << b.err.str();
  EXPECT_EQ(b.out.str(), "5 labels on 2 pages: p.pdf\n");
  testing::PdfText text = testing::readPdfText(b.outputs["p.pdf"]);
  ASSERT_EQ(text.pages, 2);
  // Cell 28 is the first of the bottom row: 3/16 in from the left, 9 1/2 in down.
  std::vector<testing::PdfLine> lines = testing::linesIn(text, 0, 0, 240, 70, 40);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].text, "ANN LEE1");
  EXPECT_NEAR(lines[0].xMm, 4.7625 + 3 + 1, 0.5);
  // The lines stand in the middle of the 1-inch cell, top to bottom.
  const double lineMm = lines.back().fontSize * kLabelFontLineEm * 25.4 / 72;
  EXPECT_NEAR((lines.front().topMm + lines.back().topMm + lineMm) / 2, 241.3 + 12.7 - 0.5, 0.5);
}

// One page whatever the set holds, or with no set at all: the cells' edges
// and numbers, no label; --outline on a run still prints every label.
TEST(AlignmentPageCommand, IsOnePageOfCellsAndNoLabels) {
  std::vector<LabelRecord> many;
  for (int n = 1; n <= 70; ++n) many.push_back(member(n, "T"));
  Batch full;
  testing::writeSet(full.fs, many);
  Batch none;
  for (Batch* batch : {&full, &none}) {
    ASSERT_EQ(batch->run({"print", "--sheet", "5160", "--alignment-page", "--offset", "1,-0.5",
                          "-o", "a.pdf"}),
              kExitOk)
        << batch->err.str();
    EXPECT_EQ(batch->out.str(), "alignment page of letter-30: a.pdf\n");
    EXPECT_EQ(batch->err.str(), "");
    testing::PdfText text = testing::readPdfText(batch->outputs["a.pdf"]);
    EXPECT_EQ(text.pages, 1);
    EXPECT_TRUE(printedNumbers(batch->outputs["a.pdf"]).empty());
    int cells = 0;
    for (const testing::PdfWord& w : text.words) cells += w.text == "30" || w.text == "1";
    EXPECT_EQ(cells, 2);
  }
  ASSERT_EQ(full.run({"print", "--sheet", "letter-30", "--outline", "-o", "o.pdf"}), kExitOk);
  EXPECT_EQ(printedNumbers(full.outputs["o.pdf"]).size(), 70u);
  EXPECT_EQ(testing::readPdfText(full.outputs["o.pdf"]).pages, 3);
  // What a run would refuse, the page refuses too.
  EXPECT_EQ(none.run({"print", "--sheet", "letter-30", "--alignment-page", "--offset", "9,0", "-o",
                      "b.pdf"}),
            kExitUsage);
  EXPECT_EQ(none.outputs.count("b.pdf"), 0u);
}

TEST(SheetsCommand, ListsTheTemplatesWithTheirSizesAndCodes) {
  Batch b;
  ASSERT_EQ(b.run({"sheets"}), kExitOk);
  std::string listing = b.out.str();
  std::istringstream lines(listing);
  std::string header, first;
  std::getline(lines, header);
  std::getline(lines, first);
  EXPECT_EQ(header.rfind("NAME ", 0), 0u) << header;
  EXPECT_NE(header.find("LABEL (MM)"), std::string::npos) << header;
  EXPECT_EQ(first.rfind("letter-30", 0), 0u) << first;
  for (const char* part : {"Letter", "3 x 10", "66.7 x 25.4", "5160 5260"}) {
    EXPECT_NE(first.find(part), std::string::npos) << part << " in " << first;
  }
  EXPECT_NE(listing.find("envelope-dl        220.0 x 110.0 mm"), std::string::npos) << listing;
  EXPECT_NE(listing.find("a4-21              A4"), std::string::npos);
  // What the template files held and the list leaves out is said beside it,
  // a line each.
  std::string said;
  for (const std::string& why : sheetTemplateRefusals()) said += "maildeck: left out: " + why + "\n";
  EXPECT_EQ(b.err.str(), said);

  ASSERT_EQ(b.run({"sheets", "j8160"}), kExitOk);
  EXPECT_NE(b.out.str().find("\na4-21 "), std::string::npos) << b.out.str();
  EXPECT_EQ(b.out.str().find("letter-30"), std::string::npos);
  EXPECT_EQ(b.run({"sheets", "no-such-sheet-anywhere"}), kExitFailed);
  EXPECT_EQ(b.err.str(), "maildeck: no sheet template matches no-such-sheet-anywhere\n");
  EXPECT_TRUE(b.fs.changes().empty());
}

// Label n with the ZIP given, in index order as the list has them: two ZIP
// areas (606, 100) met twice each out of order, one label without a ZIP.
std::vector<LabelRecord> zipMembers() {
  auto at = [](int n, const std::string& zip) {
    LabelRecord label = member(n, "T");
    label.set(LabelRecord::kZipCode, zip);
    return label;
  };
  return {at(1, "60614-2000"), at(2, "10001"), at(3, ""),          at(4, "60614"),
          at(5, "60601"),      at(6, "100019999"), at(7, "H2X 1Y4"), at(8, "60614-1000")};
}

class ZipOrderPrint : public ::testing::Test {
 protected:
  void SetUp() override { testing::writeSet(b.fs, zipMembers()); }
  Batch b;
};

TEST_F(ZipOrderPrint, PrintsByZipAndLeavesTheIndexAsItWas) {
  const std::string index = *b.fs.readText(FileSet::indexFileName("DECK"));
  b.fs.clearLog();
  ASSERT_EQ(b.run({"print", "--sheet", "letter-30", "--order", "zip", "-o", "zip.pdf"}), kExitOk)
      << b.err.str();
  EXPECT_EQ(b.out.str(), "8 labels in ZIP order on 1 page: zip.pdf\n");
  EXPECT_EQ(printedNumbers(b.outputs["zip.pdf"]), (std::vector<int>{2, 6, 5, 4, 8, 1, 3, 7}));
  EXPECT_EQ(*b.fs.readText(FileSet::indexFileName("DECK")), index);
  EXPECT_TRUE(b.fs.changes().empty());

  // Index order, asked for or not, is as before.
  ASSERT_EQ(b.run({"print", "--sheet", "letter-30", "--order", "index", "-o", "index.pdf"}), kExitOk);
  EXPECT_EQ(b.out.str(), "8 labels on 1 page: index.pdf\n");
  EXPECT_EQ(printedNumbers(b.outputs["index.pdf"]), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(ZipOrderPrint, GroupBreaksStartEachZipGroupOnANewSheet) {
  struct Case {
    std::vector<std::string> options;
    int pages;
    std::vector<int> firstOnPage;  // the label in each page's first cell
  };
  const std::vector<Case> cases = {
      {{}, 1, {2}},
      // 100, 606, and the two without a ZIP.
      {{"--break", "3"}, 3, {2, 5, 3}},
      // 10001 (both), 60601, 60614 (the three), no ZIP.
      {{"--break", "5"}, 4, {2, 5, 4, 3}},
      // A partly used sheet: the first group starts in its last cell and
      // runs over onto the next; the second starts a sheet of its own.
      {{"--break", "3", "--first-cell", "30"}, 4, {2, 6, 5, 3}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"print", "--sheet", "letter-30", "--order", "zip", "-o", "g.pdf"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(b.run(args), kExitOk) << b.err.str();
    const testing::PdfText text = testing::readPdfText(b.outputs["g.pdf"]);
    EXPECT_EQ(text.pages, c.pages) << b.out.str();
    std::vector<int> first;
    int page = -1;
    for (const testing::PdfWord& w : text.words) {
      if (w.page != page && w.text.rfind("LEE", 0) == 0) {
        page = w.page;
        first.push_back(std::stoi(w.text.substr(3)));
      }
    }
    EXPECT_EQ(first, c.firstOnPage) << b.out.str();
  }
}

TEST_F(PrintCommand, ABadOrderOrBreakIsAUsageError) {
  const std::vector<std::vector<std::string>> cases = {
      {"--order", "zipcode"}, {"--order", "zip", "--break", "4"}, {"--order", "zip", "--break", ""},
      {"--break", "3"},       {"--order", "index", "--break", "5"},
  };
  for (const std::vector<std::string>& options : cases) {
    std::vector<std::string> args = {"print", "--sheet", "letter-30", "-o", "x.pdf"};
    args.insert(args.end(), options.begin(), options.end());
    EXPECT_EQ(b.run(args), kExitUsage) << options[1];
    EXPECT_NE(b.err.str().find("--"), std::string::npos) << b.err.str();
    EXPECT_EQ(b.outputs.count("x.pdf"), 0u);
  }
  expectSetUntouched();
}

}  // namespace
}  // namespace maildeck
