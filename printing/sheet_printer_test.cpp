#include "printing/sheet_printer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/cp437.h"
#include "printing/label_printing.h"
#include "printing/line_printer.h"
#include "printing/mailing_list.h"
#include "printing/printer_settings.h"
#include "testing/printing_helpers.h"
#include "testing/sheet_helpers.h"
#include "printing/stocks.h"
#include "testing/fakes.h"
#include "testing/memory_files.h"
#include "testing/pdf_text.h"
#include "testing/test_context.h"

namespace maildeck {
namespace {

using testing::AddressFields;
using testing::addressLabel;
using testing::freeStyleLabel;
using testing::linesIn;
using testing::PdfLine;
using testing::PdfText;
using testing::readPdfText;
using Lines = std::vector<std::string>;

constexpr double kTolerance = 0.5;  // mm
constexpr double kInch = 25.4;

// Label n of a run: its number is in its title, its last name and its first
// free line, so that every stock shows which label a cell holds.
LabelRecord numbered(int n) {
  std::string s = std::to_string(n);
  // Numbers 3, 7, 11 and so on become free-style labels. A test that needs address labels
  // throughout has to avoid them, for example by passing n * 4.
  if (n % 4 == 3) return freeStyleLabel("FREE" + s, {"Free label " + s, "second line"});
  return addressLabel(AddressFields{.title = "LEE" + s,
                                    .first = "Ann",
                                    .initial = "b",
                                    .last = "Lee" + s,
                                    .address1 = "9 Elm Rd",
                                    .city = "York",
                                    .state = "NY",
                                    .zip = "10001",
                                    .phone1 = "555-0101"});
}

// The empty fourth line matters: SheetPrinter drops empty lines at the end of the return address,
// so a cell shows three of these lines and a list of expected lines must leave the last one out.
const Lines kReturnAddress{"Maildeck Club", "1 Post Rd", "Leeds LS1 1AA", ""};

struct SheetRun {
  int labels = 0;
  int pages = 0;
  RunEnd end = RunEnd::Finished;
  std::string pdf;
};

// A whole-list run of the labels on the stock, as the printing option screen
// starts it, onto the sheet.
SheetRun runOnSheet(const std::vector<LabelRecord>& labels, int stock, const SheetOptions& options,
               Terminal* keyboard = nullptr) {
  testing::MemoryFileSystem fs;
  testing::writeSet(fs, labels, kReturnAddress);
  testing::FeedingTerminal feeding;
  // Without a keyboard the run gets a FeedingTerminal. A caller that passes its own terminal can
  // queue keys on it, which is how the cancelled run is made.
  testing::TestContext t(keyboard ? *keyboard : feeding, fs);
  openFileSet(fs, t.files, t.state);
  // The stock is given twice, here and to the SheetPrinter, and the two must agree: the units are
  // built for the stock in the run state, while the printer plans the room in a cell from its own
  // argument.
  selectStock(t.state, stock);
  SheetPrinter sheet(options, stock);
  SheetRun run;
  run.end = printMailingList(t.ctx, sheet, Selection{});
  run.labels = sheet.labels();
  run.pages = sheet.pages();
  // The document is completed whatever the run's end was, so a cancelled run yields a PDF too. It
  // can be done once per printer; a second finish() throws.
  run.pdf = sheet.finish();
  return run;
}

std::vector<LabelRecord> numberedLabels(int count) {
  std::vector<LabelRecord> labels;
  for (int n = 1; n <= count; ++n) labels.push_back(numbered(n));
  return labels;
}

struct Rect {
  double x, y, w, h;
};

// Where cell i (from 0, over all pages) lies on its page.
Rect cellRect(const SheetTemplate& t, int i) {
  // The index runs on from page to page. On a sheet of 30 cells in 3 columns, index 47 is 17 on
  // its page: column 17 % 3 = 2 and row 17 / 3 = 5, both from 0. The printer's offsets are not
  // included, so a test of a shifted sheet must add them itself.
  int onPage = i % t.cells();
  return {t.leftMm + (onPage % t.columns) * t.pitchXMm, t.topMm + (onPage / t.columns) * t.pitchYMm,
          t.labelWidthMm, t.labelHeightMm};
}

std::vector<PdfLine> cellLines(const PdfText& text, const SheetTemplate& t, int i) {
  Rect r = cellRect(t, i);
  // The page is counted from 0 as well: with 30 cells, index 29 is on page 0 and index 30 on page
  // 1.
  return linesIn(text, i / t.cells(), r.x, r.y, r.w, r.h);
}

bool anyLineHas(const std::vector<PdfLine>& lines, const std::string& word) {
  // The word may stand anywhere in a line, so a caller need not know which line of the stock
  // carries a label's mark.
  for (const PdfLine& line : lines) {
    if (line.text.find(word) != std::string::npos) return true;
  }
  return false;
}

std::string describe(const std::vector<PdfLine>& lines) {
  std::string s;
  for (const PdfLine& line : lines) {
    s += "[" + std::to_string(line.xMm) + "," + std::to_string(line.topMm) + "] " + line.text + "\n";
  }
  return s;
}

// The height of a line of the label font, in mm.
double lineMm(double fontPt) { return fontPt * kLabelFontLineEm * kInch / 72; }

// Half way between the top of the first line and the foot of the last.
double textMiddle(const std::vector<PdfLine>& lines) {
  return (lines.front().topMm + lines.back().topMm + lineMm(lines.back().fontSize)) / 2;
}

// --- Where the text lands ----------------------------------------------------

// The text of a label cell starts 3 mm in from its top-left corner; on an
// envelope the address starts at 42% of its width and 45% of its height, and
// a shipping label's return address 10 mm in from its top-left corner.
TEST(SheetPlacement, FirstMiddleAndLastCellOfEveryTemplateOnEveryStock) {
  const std::vector<std::string> templates{
      "letter-30", "letter-20", "letter-14",   "letter-10",   "letter-6",    "a4-21",      "a4-24",
      "a4-14",     "a4-8",      "card-8",      "envelope-10", "envelope-dl", "envelope-c5", "envelope-c6"};
  // The cells of these are too small for the stock's longest label.
  const std::vector<std::pair<std::string, int>> refused{{"letter-30", stock::kRolodex},
                                                         {"letter-30", stock::kShipping},
                                                         {"letter-20", stock::kRolodex},
                                                         {"letter-20", stock::kShipping}};
  for (const std::string& name : templates) {
    const SheetTemplate* t = findSheetTemplate(name);
    ASSERT_NE(t, nullptr) << name;
    for (int stock = 1; stock <= stock::kCount; ++stock) {
      SCOPED_TRACE(name + " on " + std::string(stockInfo(stock).title));
      bool tooSmall = std::find(refused.begin(), refused.end(), std::pair{name, stock}) !=
                      refused.end();
      if (tooSmall) {
        EXPECT_THROW(SheetPrinter({.templateName = name}, stock), SheetError);
        continue;
      }
      // A page and one more label; an odd count leaves a Two Across label over.
      const int count = t->cells() + 1;
      SheetRun run = runOnSheet(numberedLabels(count), stock, {.templateName = name});
      ASSERT_EQ(run.labels, count);
      EXPECT_EQ(run.pages, 2);
      PdfText text = readPdfText(run.pdf);
      ASSERT_TRUE(text.loaded);
      EXPECT_EQ(text.pages, 2);
      EXPECT_NEAR(text.pageWidthMm, t->pageWidthMm, kTolerance);
      EXPECT_NEAR(text.pageHeightMm, t->pageHeightMm, kTolerance);
      for (int cell : {0, t->cells() / 2, t->cells() - 1, t->cells()}) {
        SCOPED_TRACE("cell " + std::to_string(cell + 1));
        std::vector<PdfLine> lines = cellLines(text, *t, cell);
        ASSERT_FALSE(lines.empty());
        Rect r = cellRect(*t, cell);
        const int n = cell + 1;
        const std::string mark = std::to_string(n);
        EXPECT_TRUE(anyLineHas(lines, (n % 4 == 3 ? "Free label " : "LEE") + mark))
            << describe(lines);
        double x = r.x + 3;
        if (t->envelope) {
          x = r.x + (stock == stock::kShipping ? 10 : 0.42 * t->labelWidthMm);
          double y = r.y + (stock == stock::kShipping ? 10 : 0.45 * t->labelHeightMm);
          EXPECT_NEAR(lines[0].topMm, y, kTolerance) << describe(lines);
        } else if (stock == stock::kShipping) {
          // The return address in the corner; the addressee under it.
          EXPECT_NEAR(lines[0].topMm, r.y + 3, kTolerance) << describe(lines);
        } else {
          // The lines stand in the middle of the cell, top to bottom.
          EXPECT_NEAR(textMiddle(lines), r.y + r.h / 2, kTolerance) << describe(lines);
        }
        EXPECT_NEAR(lines[0].xMm, x, kTolerance) << describe(lines);
        if (stock == stock::kShipping) {
          EXPECT_EQ(lines[0].text, "Maildeck Club");
        }
        if (stock == stock::kShipping && t->envelope) {
          // The addressee stands apart from the return address.
          std::vector<PdfLine> address = linesIn(text, cell / t->cells(), 0.42 * t->labelWidthMm - 1,
                                                 0.45 * t->labelHeightMm - 1, 200, 200);
          ASSERT_FALSE(address.empty());
          EXPECT_NEAR(address[0].xMm, 0.42 * t->labelWidthMm, kTolerance);
          EXPECT_NEAR(address[0].topMm, 0.45 * t->labelHeightMm, kTolerance);
        }
        // Nothing crosses the cell's edge.
        for (const PdfLine& line : lines) {
          double width = line.advanceMm * static_cast<double>(line.text.size());
          EXPECT_LE(line.xMm + width, r.x + r.w) << line.text;
        }
      }
    }
  }
}

TEST(SheetPlacement, OffsetsShiftEveryCell) {
  const SheetTemplate& t = *findSheetTemplate("letter-30");
  SheetRun still = runOnSheet(numberedLabels(30), stock::kOneAcross, {.templateName = "letter-30"});
  SheetRun run = runOnSheet(numberedLabels(30), stock::kOneAcross,
                       {.templateName = "letter-30", .offsetXMm = -2.5, .offsetYMm = 1.5});
  PdfText before = readPdfText(still.pdf);
  PdfText text = readPdfText(run.pdf);
  for (int cell : {0, 17, 29}) {
    Rect r = cellRect(t, cell);
    std::vector<PdfLine> was = linesIn(before, 0, r.x, r.y, r.w, r.h);
    std::vector<PdfLine> lines = linesIn(text, 0, r.x - 2.5, r.y + 1.5, r.w, r.h);
    ASSERT_FALSE(lines.empty()) << cell;
    ASSERT_EQ(lines.size(), was.size()) << cell;
    EXPECT_NEAR(lines[0].xMm, r.x + 3 - 2.5, kTolerance);
    EXPECT_NEAR(lines[0].xMm, was[0].xMm - 2.5, 0.01);
    EXPECT_NEAR(lines[0].topMm, was[0].topMm + 1.5, 0.01);
  }
}

// The published US sheets and the A4 sheets are centred on their page: a
// wrong left margin or pitch shows as a lopsided sheet.
TEST(SheetTemplates, BuiltInSheetsAreCentredOnTheirPages) {
  for (const SheetTemplate& t : builtInSheetTemplates()) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(sheetTemplateProblem(t), std::nullopt);
    // One pitch less than there are columns reaches the last column's left edge, and a label width
    // more its right edge. Multiplying the pitch by all the columns would count a gap after the
    // last label and make the right margin look too small.
    double right = t.pageWidthMm - (t.leftMm + (t.columns - 1) * t.pitchXMm + t.labelWidthMm);
    double bottom = t.pageHeightMm - (t.topMm + (t.rows - 1) * t.pitchYMm + t.labelHeightMm);
    EXPECT_NEAR(t.leftMm, right, 1.0);
    EXPECT_NEAR(t.topMm, bottom, 1.0);
  }
}

// --- The layout, by arithmetic --------------------------------------------------

// Which built-in templates refuse which stock, and the size of every other:
// as large as the stock's longest lines allow in the block they go in (its
// width or its height full), up to 16 pt on an address label and 20 pt for an
// addressee; a shipping label's return address smaller, above the addressee.
TEST(SheetLayout, EveryBuiltInTemplateOnEveryStockIsAsLargeAsItsCellAllows) {
  const std::vector<std::pair<std::string, int>> refused{{"letter-30", stock::kRolodex},
                                                         {"letter-30", stock::kShipping},
                                                         {"letter-20", stock::kRolodex},
                                                         {"letter-20", stock::kShipping}};
  for (const SheetTemplate& t : builtInSheetTemplates()) {
    for (int stock = 1; stock <= stock::kCount; ++stock) {
      SCOPED_TRACE(t.name + " on " + std::string(stockInfo(stock).title));
      SheetOptions options{.templateName = t.name};
      if (std::find(refused.begin(), refused.end(), std::pair{t.name, stock}) != refused.end()) {
        EXPECT_THROW(layOutSheet(options, stock), SheetError);
        EXPECT_NE(sheetProblem({t.name}, stock), std::nullopt);
        continue;
      }
      EXPECT_EQ(sheetProblem({t.name}, stock), std::nullopt);
      const SheetLayout l = layOutSheet(options, stock);
      EXPECT_EQ(SheetPrinter(options, stock).fontSizePt(), l.fontPt);
      const bool addressee = t.envelope || stock == stock::kShipping;
      const double bound = addressee ? 20 : 16;
      const TextBlock& b = l.plan.body;
      const double width = b.chars * kLabelFontAdvanceEm * l.fontPt;
      const double height = b.lines * kLabelFontLineEm * l.fontPt;
      const double roomW = b.w * 72 / kInch, roomH = b.h * 72 / kInch;
      EXPECT_GE(l.fontPt, 6);
      EXPECT_LE(l.fontPt, bound);
      EXPECT_LE(width, roomW * (1 + 1e-12));
      EXPECT_LE(height, roomH * (1 + 1e-12));
      const bool full = std::abs(width - roomW) < 1e-9 || std::abs(height - roomH) < 1e-9;
      EXPECT_TRUE(l.fontPt == bound || full) << l.fontPt;
      EXPECT_LE(b.x + b.w, t.labelWidthMm);
      EXPECT_LE(b.y + b.h, t.labelHeightMm);
      if (stock != stock::kShipping) {
        EXPECT_FALSE(l.plan.separateReturn);
        EXPECT_EQ(l.returnPt, 0);
        continue;
      }
      const TextBlock& r = l.plan.returnAddress;
      ASSERT_TRUE(l.plan.separateReturn);
      EXPECT_GE(l.returnPt, 6);
      EXPECT_LE(l.returnPt, 10);
      EXPECT_LT(l.returnPt, l.fontPt);
      EXPECT_LE(r.lines * kLabelFontLineEm * l.returnPt, r.h * 72 / kInch * (1 + 1e-12));
      EXPECT_LE(r.chars * kLabelFontAdvanceEm * l.returnPt, r.w * 72 / kInch * (1 + 1e-12));
      EXPECT_LT(r.y + r.h, b.y);  // above the addressee, a gap between
    }
  }
}

// Sizes the cells leave below the bounds, as measured by laying the sheets
// out with Pango before the size was worked out by arithmetic.
TEST(SheetLayout, SizesAsPangoMeasuredThem) {
  struct Case {
    std::string name;
    int stock;
    double fontPt;
  };
  for (const Case& c : std::vector<Case>{{"letter-30", 1, 8.6568820569625213},
                                         {"letter-20", 2, 9.4483115785023521},
                                         {"letter-14", 3, 8.4823759446176599},
                                         {"a4-21", 1, 8.2038849324325511},
                                         {"a4-14", 3, 9.7709665486445072},
                                         {"envelope-c6", 4, 11.693746244559511}}) {
    SCOPED_TRACE(c.name + " on " + std::string(stockInfo(c.stock).title));
    EXPECT_EQ(layOutSheet({.templateName = c.name}, c.stock).fontPt, c.fontPt);
  }
}

// The arithmetic's metrics are the font's own, as Pango lays it out.
TEST(SheetLayout, TheFontMetricsAreWhatPangoMeasures) {
  std::unique_ptr<PdfCanvas> canvas = newPdfCanvas(100, 100, kLabelFont, "test");
  canvas->setFontSize(100);
  for (int n : {1, 5, 33}) {
    std::string column = "M";
    for (int i = 1; i < n; ++i) column += "\nM";
    EXPECT_EQ(canvas->measure(std::string(static_cast<size_t>(n), 'M')).first,
              100 * n * kLabelFontAdvanceEm);
    EXPECT_EQ(canvas->measure(column).second, 100 * n * kLabelFontLineEm);
  }
}

// --- Pages --------------------------------------------------------------------

TEST(SheetPages, LabelsFillCellsFromTheFirstFreeOne) {
  struct Case {
    int labels;
    int firstCell;
    int pages;
  };
  // The page count is the cells used, skipped ones included, divided by 30 and rounded up. 32
  // labels from cell 30 use 29 + 32 = 61 cells and so three pages. From cell 2, 29 labels end
  // exactly on cell 30 and a thirtieth turns the page.
  for (Case c : std::vector<Case>{{1, 1, 1},
                                  {30, 1, 1},
                                  {31, 1, 2},
                                  {61, 1, 3},
                                  {29, 2, 1},
                                  {30, 2, 2},
                                  {1, 30, 1},
                                  {2, 30, 2},
                                  {31, 30, 2},
                                  {32, 30, 3}}) {
    SCOPED_TRACE(std::to_string(c.labels) + " labels from cell " + std::to_string(c.firstCell));
    SheetPrinter sheet({.templateName = "letter-30", .firstCell = c.firstCell}, stock::kOneAcross);
    for (int n = 1; n <= c.labels; ++n) printLabelBody(sheet, numbered(n * 4), "");
    EXPECT_EQ(sheet.labels(), c.labels);
    EXPECT_EQ(sheet.pages(), c.pages);
    PdfText text = readPdfText(sheet.finish());
    EXPECT_EQ(text.pages, c.pages);
    // The first label is in the first free cell, the last where counting on
    // from there puts it.
    const SheetTemplate& t = *findSheetTemplate("letter-30");
    std::vector<PdfLine> first = cellLines(text, t, c.firstCell - 1);
    // The first label has index firstCell - 1 and the last lies labels - 1 further on. For 32
    // labels from cell 30 that is 30 - 2 + 32 = 60, the first cell of the third page.
    std::vector<PdfLine> last = cellLines(text, t, c.firstCell - 2 + c.labels);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(first[0].text, "ANN B. LEE4");
    EXPECT_EQ(last[0].text, "ANN B. LEE" + std::to_string(c.labels * 4));
    // The cells before the first free one are already used on such a sheet, so nothing may be
    // printed there.
    if (c.firstCell > 1) {
      EXPECT_TRUE(cellLines(text, t, c.firstCell - 2).empty());
    }
  }
}

// The first unit of a document may name the cell it starts in; a later one
// cannot move the labels on, and a cell not on the sheet is refused.
TEST(SheetPages, TheFirstUnitNamesTheCellTheDocumentStartsIn) {
  const SheetTemplate& t = *findSheetTemplate("letter-30");
  SheetPrinter sheet({.templateName = "letter-30"}, stock::kOneAcross);
  sheet.print(PrintUnit{UnitKind::Label, {}, {{{"FIRST"}}}, 5});
  sheet.print(PrintUnit{UnitKind::Label, {}, {{{"SECOND"}}}, 9});
  PdfText text = readPdfText(sheet.finish());
  ASSERT_EQ(cellLines(text, t, 4).size(), 1u);
  EXPECT_EQ(cellLines(text, t, 4)[0].text, "FIRST");
  ASSERT_EQ(cellLines(text, t, 5).size(), 1u);
  EXPECT_EQ(cellLines(text, t, 5)[0].text, "SECOND");
  EXPECT_TRUE(cellLines(text, t, 0).empty());
  EXPECT_TRUE(cellLines(text, t, 8).empty());

  SheetPrinter offSheet({.templateName = "letter-30"}, stock::kOneAcross);
  EXPECT_THROW(offSheet.print(PrintUnit{UnitKind::Label, {}, {{{"X"}}}, 31}), SheetError);
}

TEST(SheetPages, TwoAcrossRowsAndSideBySidePairsTakeTwoCells) {
  SheetPrinter sheet({.templateName = "a4-14"}, stock::kTwoAcross);
  TwoAcrossRun pairs;
  // Number 3 is left out because it would be a free-style label. 1 and 2 make a row; 4 has no
  // partner and is printed by finishTwoAcross.
  for (int n : {1, 2, 4}) addToTwoAcross(sheet, pairs, numbered(n));
  finishTwoAcross(sheet, pairs);
  printSideBySide(sheet, numbered(5));
  EXPECT_EQ(sheet.labels(), 5);
  PdfText text = readPdfText(sheet.finish());
  const SheetTemplate& t = *findSheetTemplate("a4-14");
  // In a row of two the initial stands without its full stop, while the label left over and the
  // side-by-side pair keep it. The last two entries are equal because one label fills both cells.
  const std::vector<std::string> expected{"ANN B LEE1", "ANN B LEE2", "ANN B. LEE4",
                                          "ANN B. LEE5", "ANN B. LEE5"};
  for (int cell = 0; cell < 5; ++cell) {
    std::vector<PdfLine> lines = cellLines(text, t, cell);
    ASSERT_FALSE(lines.empty()) << cell;
    EXPECT_EQ(lines[0].text, expected[cell]);
  }
}

// Cancelled after its first label, the run's document holds that label alone.
TEST(SheetPages, ACancelledRunKeepsTheLabelsPlacedSoFar) {
  FakeTerminal keyboard;
  // The key is waiting before the run starts, yet the first label is still placed: the test
  // expects a count of one, not none.
  keyboard.queue({Key::character('x')});
  SheetRun run = runOnSheet(numberedLabels(5), stock::kOneAcross, {.templateName = "letter-30"},
                       &keyboard);
  EXPECT_EQ(run.end, RunEnd::Cancelled);
  EXPECT_EQ(run.labels, 1);
  PdfText text = readPdfText(run.pdf);
  EXPECT_EQ(text.pages, 1);
  EXPECT_TRUE(anyLineHas(cellLines(text, *findSheetTemplate("letter-30"), 0), "LEE1"));
  EXPECT_TRUE(cellLines(text, *findSheetTemplate("letter-30"), 1).empty());
}

// --- The text is the line printer's -----------------------------------------

// A line as the page shows it, from the line printer's code page 437 bytes.
std::string pageText(std::string_view line) {
  // Converts the bytes by itself and does not call sheetLineText, so a mistake in that function
  // cannot turn up in the expected text as well. The two share the glyph table of cp437Glyph.
  std::string out;
  for (char c : line) {
    char32_t g = cp437Glyph(static_cast<uint8_t>(c));
    // Code page 437 has pictures for control codes too, but a printed line shows them as spaces,
    // so the glyph just looked up is replaced.
    if (static_cast<uint8_t>(c) < 32 || c == 127) g = U' ';
    // UTF-8 written out by hand. The letter é is U+00E9 and takes two bytes: 0xC0 | 3 = 0xC3 and
    // 0x80 | 0x29 = 0xA9. Three bytes are enough because no character of code page 437 lies above
    // U+FFFF.
    if (g < 0x80) {
      out += static_cast<char>(g);
    } else if (g < 0x800) {
      out += static_cast<char>(0xC0 | (g >> 6));
      out += static_cast<char>(0x80 | (g & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (g >> 12));
      out += static_cast<char>(0x80 | ((g >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (g & 0x3F));
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The labels a line printer run printed, each as the lines that have text:
// the stock's margin cut off, in the order printed.
std::vector<Lines> printedLabels(const Lines& printed, int stock, int count) {
  std::vector<Lines> labels;
  // Reads the printed lines from `from` up to but not including `to`, cuts the margin and keeps
  // those with text. A line shorter than the margin counts as empty; substr would throw if it had
  // to start past the line's end.
  auto take = [&](size_t from, size_t to, size_t margin, Lines& into) {
    for (size_t i = from; i < to; ++i) {
      std::string text = pageText(printed[i].size() > margin ? printed[i].substr(margin) : "");
      if (!text.empty()) into.push_back(text);
    }
  };
  size_t at = 0;
  if (stock == stock::kTwoAcross) {
    for (int row = 0; row < count / 2; ++row, at += 6) {
      Lines left, right;
      for (size_t i = at; i < at + 5; ++i) {
        std::string l = pageText(printed[i].substr(2, 32)), r = pageText(printed[i].substr(43));
        if (!l.empty()) left.push_back(l);
        if (!r.empty()) right.push_back(r);
      }
      labels.push_back(left);
      labels.push_back(right);
    }
    if (count % 2 == 1) take(at, at + 6, 2, labels.emplace_back());
    return labels;
  }
  for (int n = 0; n < count; ++n) {
    Lines& label = labels.emplace_back();
    // The step to the next label must match the stock's length on paper, or all later labels would
    // be read from the wrong lines. Rolodex has its index line without a margin, eight lines set
    // in by 2 and four more to skip, 13 in all. Shipping takes 18 lines and the others 6, with
    // Envelopes set in by 30.
    switch (stock) {
      case stock::kRolodex:
        take(at, at + 1, 0, label);
        take(at + 1, at + 9, 2, label);
        at += 13;
        break;
      case stock::kShipping:
        take(at, at + 18, 0, label);
        at += 18;
        break;
      case stock::kEnvelopes:
        take(at, at + 6, 30, label);
        at += 6;
        break;
      default:
        take(at, at + 6, 0, label);
        at += 6;
    }
  }
  return labels;
}

// What a cell shows, lines with text only, the blanks in front of a line
// counted from where it starts.
Lines shownIn(const std::vector<PdfLine>& lines, double left) {
  Lines shown;
  for (const PdfLine& line : lines) {
    // A line from the PDF begins at its first visible character, so the blanks in front are worked
    // out from the distance: one that starts two advances right of `left` gets two blanks, as "
    // third line" does. Rounding absorbs small differences in position, and a negative result
    // becomes 0 because it would turn into a huge size_t.
    long lead = std::lround((line.xMm - left) / line.advanceMm);
    shown.push_back(std::string(static_cast<size_t>(std::max(0L, lead)), ' ') + line.text);
  }
  return shown;
}

// Some literals are split after a hex escape because the next letter, such as e, is itself a hex
// digit and would be read as part of the escape. There are five labels, an odd number, so that Two
// Across has one left over.
std::vector<LabelRecord> awkwardLabels() {
  // Code page 437: 0x82 é, 0x90 É, 0xA4 ñ, 0xA5 Ñ, 0x81 ü, 0x9A Ü.
  LabelRecord jose = addressLabel(AddressFields{.title = "NU\xA5" "EZ   JOS ",
                                                .first = "Jos\x82",
                                                .last = "Nu\xA4" "ez",
                                                .address1 = "Calle Ma\xA4" "ana 3",
                                                .city = "M\x81nchen",
                                                .state = "by",
                                                .zip = "80331"});
  // The printed name is 12 + 1 + 2 + 1 + 17 = 33 characters, the longest line an address block is
  // planned for. The company, both address lines and both phones are filled too, so the label also
  // uses the full number of lines.
  LabelRecord longest = addressLabel(AddressFields{.title = "FEATHERSCHRQ",
                                                   .first = "Christabella",
                                                   .initial = "q",
                                                   .last = "Featherstonehaugh",
                                                   .company = "Acme \x90tudes et Fils",
                                                   .address1 = "1 Main St",
                                                   .address2 = "Suite 4",
                                                   .city = "Boston",
                                                   .state = "ma",
                                                   .zip = "02101 x",
                                                   .phone1 = "617 555 0199",
                                                   .phone2 = "617 555 0100"});
  // The company begins with a blank. The test does not spell out what should come of it; it asks
  // that the sheet agree with the line printer.
  LabelRecord hidden = addressLabel(AddressFields{.title = "LEE     ANN ",
                                                  .first = "Ann",
                                                  .last = "Lee",
                                                  .company = " hidden co",
                                                  .address1 = "9 Elm Rd",
                                                  .city = "York",
                                                  .state = "NY",
                                                  .zip = "10001"});
  // Empty lines between the text and blanks in front of it must survive on a free-style label,
  // which keeps its lines as typed.
  LabelRecord notes =
      freeStyleLabel("NOTES", {"Line one", "", "  third line", "", "Gr\x81\xE1" "e"});
  // The copy gets a tab in its first name and a null byte in its address. Both must come out as
  // spaces; a null byte taken as the end of a string would cut the line short.
  LabelRecord damaged = jose;
  damaged.set(LabelRecord::kFirstName, "Al\tx");
  damaged.setByte(LabelRecord::kAddress1.offset + 3, 0);
  return {jose, longest, hidden, notes, damaged};
}

TEST(SheetText, EveryCellShowsWhatTheLinePrinterPrintsForTheSameLabel) {
  const std::vector<LabelRecord> labels = awkwardLabels();
  const Lines returnAddress{"R\x82gie Postale", "", "  Apt 2", "Z\x81rich"};
  for (int stock = 1; stock <= stock::kCount; ++stock) {
    for (const char* name : {"letter-10", "envelope-dl"}) {
      SCOPED_TRACE(std::string(stockInfo(stock).title) + " on " + name);
      testing::MemoryFileSystem fs;
      testing::writeSet(fs, labels, returnAddress);
      testing::FeedingTerminal keyboard;
      testing::TestContext t(keyboard, fs);
      openFileSet(fs, t.files, t.state);
      selectStock(t.state, stock);
      LinePrinter line(t.ctx);
      ASSERT_EQ(printMailingList(t.ctx, line, Selection{}), RunEnd::Finished);
      SheetPrinter sheet({.templateName = name}, stock);
      ASSERT_EQ(printMailingList(t.ctx, sheet, Selection{}), RunEnd::Finished);
      ASSERT_EQ(sheet.labels(), static_cast<int>(labels.size()));
      PdfText text = readPdfText(sheet.finish());
      const SheetTemplate& tpl = *findSheetTemplate(name);

      std::vector<Lines> expected =
          printedLabels(t.printer.lines(), stock, static_cast<int>(labels.size()));
      ASSERT_EQ(expected.size(), labels.size());
      for (size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE("label " + std::to_string(i + 1));
        Rect r = cellRect(tpl, static_cast<int>(i));
        int page = static_cast<int>(i) / tpl.cells();
        Lines shown;
        if (tpl.envelope && stock == stock::kShipping) {
          shown = shownIn(linesIn(text, page, 0, 0, r.w, 0.45 * r.h - 1), 10);
          Lines address = shownIn(linesIn(text, page, 0, 0.45 * r.h - 1, r.w, r.h), 0.42 * r.w);
          shown.insert(shown.end(), address.begin(), address.end());
        } else {
          double left = tpl.envelope ? 0.42 * r.w : r.x + 3;
          shown = shownIn(linesIn(text, page, r.x, r.y, r.w, r.h), left);
        }
        EXPECT_FALSE(expected[i].empty());
        EXPECT_EQ(shown, expected[i]);
      }
    }
  }
}

// The alignment print of each stock fills one cell, as the line printer's
// pattern reads without its margin.
TEST(SheetText, TheTestPatternOfEachStockFillsOneCell) {
  Lines pattern;
  for (int n = 1; n <= 5; ++n) {
    pattern.push_back("Address line " + std::to_string(n) + " .................");
  }
  for (int stock = 1; stock <= stock::kCount; ++stock) {
    SCOPED_TRACE(stockInfo(stock).title);
    testing::MemoryFileSystem fs;
    testing::writeSet(fs, {}, kReturnAddress);
    testing::FeedingTerminal keyboard;
    testing::TestContext t(keyboard, fs);
    openFileSet(fs, t.files, t.state);
    selectStock(t.state, stock);
    SheetPrinter sheet({.templateName = "letter-10"}, stock);
    printStockTest(t.ctx, sheet);
    EXPECT_EQ(sheet.labels(), 1);
    PdfText text = readPdfText(sheet.finish());
    Lines expected = pattern;
    if (stock == stock::kRolodex) expected.insert(expected.begin(), "Index line..");
    if (stock == stock::kShipping) {
      expected.insert(expected.begin(), kReturnAddress.begin(), kReturnAddress.end() - 1);
    }
    const SheetTemplate& tpl = *findSheetTemplate("letter-10");
    Rect r = cellRect(tpl, 0);
    EXPECT_EQ(shownIn(cellLines(text, tpl, 0), r.x + 3), expected);
    EXPECT_TRUE(cellLines(text, tpl, 1).empty());
  }
}

TEST(SheetText, AccentsComeOutAsTheLettersTheyAre) {
  SheetPrinter sheet({.templateName = "a4-21"}, stock::kOneAcross);
  // This label has no company and no second address line, and the lines close up: name, street and
  // town make three.
  printLabelBody(sheet, awkwardLabels()[0], "");
  PdfText text = readPdfText(sheet.finish());
  std::vector<PdfLine> lines = cellLines(text, *findSheetTemplate("a4-21"), 0);
  ASSERT_EQ(lines.size(), 3u);
  // Upper-cased as the line printer prints them, accented letters too.
  EXPECT_EQ(lines[0].text, "JOSÉ NUÑEZ");
  EXPECT_EQ(lines[1].text, "CALLE MAÑANA 3");
  EXPECT_EQ(lines[2].text, "MÜNCHEN BY 80331");
}

// A page is Unicode: the name and address are in Unicode's capitals, also
// where code page 437 has none (Ë, È, Î, Í, Ó, Á, Ÿ) and the line printer
// prints the plain letter. ß has no capital; the postal code and free-style
// lines keep the case they were typed in, as on the line printer.
TEST(SheetText, CapitalsAreUnicodesOnEveryStock) {
  struct Name {
    std::string first, last, shown, printed;  // printed: by the line printer
  };
  const std::vector<Name> names{
      {"Zo\x89", "Lef\x8Avre", "ZOË LEFÈVRE", "ZOE LEFEVRE"},
      {"H\x82l\x8Ane", "Beno\x8Ct", "HÉLÈNE BENOÎT", "H\x90LENE BENOIT"},
      {"Ga\x89lle", "Ram\xA1rez", "GAËLLE RAMÍREZ", "GAELLE RAMIREZ"},
      {"Le\xA2n", "\xA0vila", "LEÓN ÁVILA", "LEON AVILA"},
      {"\x98va", "Stra\xE1" "er", "ŸVA STRAßER", "YVA STRA\xE1" "ER"},
      {"Fran\x87ois", "M\x81ller", "FRANÇOIS MÜLLER", "FRAN\x80OIS M\x9ALLER"},
  };
  std::vector<LabelRecord> labels;
  for (const Name& n : names) {
    labels.push_back(addressLabel(AddressFields{.title = "T",
                                                .first = n.first,
                                                .last = n.last,
                                                .address1 = "1 rue de l'\x82glise",
                                                .city = "Montr\x82" "al",
                                                .state = "qc",
                                                .zip = "h2x 1y4"}));
  }
  labels.push_back(freeStyleLabel("NOTE", {"Zo\x89 et L\x82on"}));
  struct Case {
    int stock;
    std::string sheet;
  };
  for (const Case& c : std::vector<Case>{{stock::kOneAcross, "letter-30"},
                                         {stock::kTwoAcross, "letter-30"},
                                         {stock::kRolodex, "a4-21"},
                                         {stock::kEnvelopes, "envelope-10"},
                                         {stock::kShipping, "letter-10"}}) {
    SCOPED_TRACE(std::string(stockInfo(c.stock).title) + " on " + c.sheet);
    testing::MemoryFileSystem fs;
    testing::writeSet(fs, labels, kReturnAddress);
    testing::FeedingTerminal keyboard;
    testing::TestContext t(keyboard, fs);
    openFileSet(fs, t.files, t.state);
    selectStock(t.state, c.stock);
    SheetPrinter sheet({.templateName = c.sheet}, c.stock);
    ASSERT_EQ(printMailingList(t.ctx, sheet, Selection{}), RunEnd::Finished);
    LinePrinter line(t.ctx);
    ASSERT_EQ(printMailingList(t.ctx, line, Selection{}), RunEnd::Finished);
    PdfText text = readPdfText(sheet.finish());
    const SheetTemplate& tpl = *findSheetTemplate(c.sheet);
    auto shows = [&](int cell, const std::string& wanted) {
      for (const PdfLine& l : cellLines(text, tpl, cell)) {
        if (l.text == wanted) return true;
      }
      return false;
    };
    auto printed = [&](const std::string& wanted) {
      for (const std::string& l : t.printer.lines()) {
        if (l.find(wanted) != std::string::npos) return true;
      }
      return false;
    };
    for (size_t i = 0; i < names.size(); ++i) {
      const int cell = static_cast<int>(i);
      EXPECT_TRUE(shows(cell, names[i].shown)) << names[i].shown << "\n"
                                               << describe(cellLines(text, tpl, cell));
      EXPECT_TRUE(shows(cell, "1 RUE DE L'ÉGLISE")) << describe(cellLines(text, tpl, cell));
      EXPECT_TRUE(shows(cell, "MONTRÉAL QC h2x 1y4")) << describe(cellLines(text, tpl, cell));
      EXPECT_TRUE(printed(names[i].printed)) << names[i].shown;
    }
    EXPECT_TRUE(shows(static_cast<int>(names.size()), "Zoë et Léon"))
        << describe(cellLines(text, tpl, static_cast<int>(names.size())));
    if (c.stock == stock::kShipping) {
      EXPECT_TRUE(shows(0, "Maildeck Club"));
    }
  }
}

TEST(SheetText, LinesAsThePageShowsThem) {
  EXPECT_EQ(sheetLineText("Jos\x82 N\xA5" "ez   "), "José NÑez");
  EXPECT_EQ(sheetLineText("a\tb\x01" "c\x7f"), "a b c");
  EXPECT_EQ(sheetLineText("\xC9\xCD\xBB \xE1 \xFB"), "╔═╗ ß √");
  EXPECT_EQ(sheetLineText("     "), "");
  EXPECT_EQ(sheetLineText(std::string(80, 'x')), std::string(kMaxPrintedLine, 'x'));
  // With the line as typed: the line printer's capitals become Unicode's, and
  // only they; a control byte typed is a space whatever it was typed as.
  EXPECT_EQ(sheetLineText("ZOE X\xE1Y", "Zo\x89 x\xE1y"), "ZOË XßY");
  EXPECT_EQ(sheetLineText("A B", "a\tb"), "A B");
  EXPECT_EQ(sheetLineText("ZOE LEE", "Zo\x89"), "ZOË LEE");
}

// A free-style label's empty lines keep the lines after them in their place.
TEST(SheetText, AnEmptyLineOfAFreeStyleLabelKeepsItsPlace) {
  SheetPrinter sheet({.templateName = "letter-10"}, stock::kOneAcross);
  printLabelBody(sheet, freeStyleLabel("GAPS", {"one", "", "three", "", "five"}), "");
  PdfText text = readPdfText(sheet.finish());
  std::vector<PdfLine> lines = cellLines(text, *findSheetTemplate("letter-10"), 0);
  ASSERT_EQ(lines.size(), 3u);
  double step = (lines[1].topMm - lines[0].topMm) / 2;
  EXPECT_GT(step, 1.0);
  EXPECT_NEAR(lines[2].topMm - lines[1].topMm, 2 * step, 0.05);
}

// --- Fonts and the document ---------------------------------------------------

TEST(SheetDocument, FontsAreEmbeddedAndOneSizeServesTheRun) {
  SheetRun run = runOnSheet(awkwardLabels(), stock::kOneAcross, {.templateName = "letter-30"});
  PdfText text = readPdfText(run.pdf);
  ASSERT_FALSE(text.fonts.empty());
  for (const testing::PdfFont& font : text.fonts) {
    EXPECT_TRUE(font.embedded) << font.name;
    // The name is searched and not compared whole because a subset font in a PDF carries a tag in
    // front of its name.
    EXPECT_NE(font.name.find("DejaVuSansMono"), std::string::npos) << font.name;
  }
  ASSERT_FALSE(text.words.empty());
  for (const testing::PdfWord& w : text.words) EXPECT_NEAR(w.fontSize, text.words[0].fontSize, 0.01);
}

// Every character a label can hold is in the one fixed-pitch font, so a line
// is as wide as its characters count and the type size chosen holds.
TEST(SheetDocument, EveryCodePageCharacterIsInTheOneFontAtOneWidth) {
  Lines lines;
  // Bytes 128 to 255 make four lines of 32 and the characters 33 to 64 a fifth, which fits the
  // five lines of 33 a cell is planned for. The space is left out so that the line stays one word
  // with a width that can be measured.
  for (int b = 128; b < 256; b += 32) {
    std::string line;
    for (int i = 0; i < 32; ++i) line += static_cast<char>(b + i);
    lines.push_back(line);
  }
  std::string ascii;
  for (int c = 33; c < 65; ++c) ascii += static_cast<char>(c);
  lines.push_back(ascii);
  SheetPrinter sheet({.templateName = "letter-10"}, stock::kOneAcross);
  printLabelBody(sheet, freeStyleLabel("GLYPHS", lines), "");
  PdfText text = readPdfText(sheet.finish());
  // A character drawn from a substitute font would bring a second font name into the document.
  for (const testing::PdfFont& font : text.fonts) {
    EXPECT_NE(font.name.find("DejaVuSansMono"), std::string::npos) << font.name;
  }
  std::vector<PdfLine> shown = cellLines(text, *findSheetTemplate("letter-10"), 0);
  ASSERT_EQ(shown.size(), 5u);
  // The ASCII line sets the measure: each of the other lines must be as wide as its characters
  // times this advance.
  const double advance = shown[4].advanceMm;
  for (size_t i = 0; i < 4; ++i) {
    // The last of them, 255, is a no-break space, which ends the line unseen.
    const testing::PdfWord* word = nullptr;
    for (const testing::PdfWord& w : text.words) {
      if (std::abs(w.top - shown[i].topMm) < 0.1) word = &w;
    }
    ASSERT_NE(word, nullptr);
    EXPECT_NEAR(word->x1 - word->x0, (i == 3 ? 31 : 32) * advance, 0.05) << word->text;
  }
}

TEST(SheetDocument, TheTypeIsAsLargeAsTheLongestLineAllows) {
  // letter-30: 33 characters in 66.7 mm less the padding set the size.
  SheetPrinter small({.templateName = "letter-30"}, stock::kOneAcross);
  EXPECT_GT(small.fontSizePt(), 8);
  EXPECT_LT(small.fontSizePt(), 9);
  printLabelBody(small, awkwardLabels()[1], "");
  PdfText text = readPdfText(small.finish());
  std::vector<PdfLine> lines = cellLines(text, *findSheetTemplate("letter-30"), 0);
  ASSERT_FALSE(lines.empty());
  // The 33-character name fills the cell but for its padding.
  EXPECT_EQ(lines[0].text, "CHRISTABELLA Q. FEATHERSTONEHAUGH");
  EXPECT_NEAR(lines[0].xMm + 33 * lines[0].advanceMm, 3 * kInch / 16 + 2.625 * kInch - 3, 0.5);
  // A 4-inch cell: the same line across its 95.6 mm, past the 12 pt of old.
  SheetPrinter large({.templateName = "letter-6"}, stock::kOneAcross);
  EXPECT_NEAR(large.fontSizePt(), 95.6 * 72 / kInch / (33 * kLabelFontAdvanceEm), 0.01);
  EXPECT_GT(large.fontSizePt(), 13);
}

// The size and place of the text on the page, read back: one size for the
// addresses, the lines in the middle of a label top to bottom, a shipping
// label's return address small in its corner and the addressee larger under
// it, an envelope's address where an envelope's address goes.
TEST(SheetDocument, SizeAndPlaceOfTheTextOnRepresentativeTemplates) {
  struct Case {
    std::string sheet;
    int stock;
  };
  const LabelRecord four = numbered(4), free = numbered(3);
  for (const Case& c : std::vector<Case>{{"letter-30", stock::kOneAcross},
                                         {"a4-21", stock::kOneAcross},
                                         {"letter-6", stock::kRolodex},
                                         {"letter-10", stock::kShipping},
                                         {"letter-6", stock::kShipping},
                                         {"a4-21", stock::kShipping},
                                         {"envelope-10", stock::kEnvelopes},
                                         {"envelope-dl", stock::kShipping}}) {
    SCOPED_TRACE(c.sheet + " on " + std::string(stockInfo(c.stock).title));
    const SheetLayout layout = layOutSheet({.templateName = c.sheet}, c.stock);
    SheetRun run = runOnSheet({four, free}, c.stock, {.templateName = c.sheet});
    ASSERT_EQ(run.labels, 2);
    PdfText text = readPdfText(run.pdf);
    const SheetTemplate& t = *findSheetTemplate(c.sheet);
    for (int cell : {0, 1}) {
      SCOPED_TRACE("cell " + std::to_string(cell + 1));
      Rect r = cellRect(t, cell);
      const int page = cell / t.cells();
      std::vector<PdfLine> address = linesIn(text, page, r.x + layout.plan.body.x - 0.5,
                                             r.y + layout.plan.body.y - 0.5, r.w, r.h);
      ASSERT_FALSE(address.empty());
      for (const PdfLine& line : address) {
        EXPECT_NEAR(line.fontSize, layout.fontPt, 0.01) << line.text;
        EXPECT_NEAR(line.xMm, r.x + layout.plan.body.x, kTolerance) << line.text;
      }
      if (c.stock == stock::kShipping) {
        std::vector<PdfLine> from = linesIn(text, page, r.x, r.y, r.w, layout.plan.body.y - 0.5);
        ASSERT_EQ(from.size(), 3u) << describe(from);
        EXPECT_EQ(from[0].text, "Maildeck Club");
        EXPECT_NEAR(from[0].xMm, r.x + (t.envelope ? 10 : 3), kTolerance);
        EXPECT_NEAR(from[0].topMm, r.y + (t.envelope ? 10 : 3), kTolerance);
        for (const PdfLine& line : from) EXPECT_NEAR(line.fontSize, layout.returnPt, 0.01);
        EXPECT_LT(layout.returnPt, layout.fontPt);
      }
      if (t.envelope) {
        EXPECT_NEAR(address[0].topMm, r.y + 0.45 * r.h, kTolerance) << describe(address);
      } else {
        const double top = r.y + layout.plan.body.y;
        EXPECT_NEAR(textMiddle(address), top + layout.plan.body.h / 2, kTolerance)
            << describe(address);
      }
    }
  }
}

// The outline is the cells' edges, drawn on every page; without it nothing but
// the text is drawn.
TEST(SheetDocument, TheOutlineDrawsEveryCellsEdges) {
  const SheetTemplate& t = *findSheetTemplate("a4-14");
  for (bool outline : {true, false}) {
    SheetPrinter sheet({.templateName = "a4-14", .outline = outline}, stock::kOneAcross);
    // Fifteen labels on 14 cells leave one for the second page, whose last cell stays empty. Its
    // edge is expected all the same, because the outline is drawn for the whole sheet when a page
    // starts.
    for (int n = 1; n <= 15; ++n) printLabelBody(sheet, numbered(n), "");
    std::string pdf = sheet.finish();
    for (int page : {0, 1}) {
      // A strip across the left edge of the last cell, below its text.
      Rect r = cellRect(t, t.cells() - 1);
      int grey = testing::darkestIn(pdf, page, r.x - 1, r.y + r.h - 8, 2, 4);
      // 255 is white and lower values are darker. A negative value is no grey level, and without
      // this check it would pass as a dark edge.
      ASSERT_GE(grey, 0);
      if (outline) {
        EXPECT_LT(grey, 200) << "page " << page;
      } else {
        EXPECT_EQ(grey, 255) << "page " << page;
      }
    }
  }
}

// --- Refusals -------------------------------------------------------------------

TEST(SheetPrinterRefuses, WhatCannotBePrinted) {
  struct Case {
    SheetOptions options;
    int stock;
    std::string says;
  };
  // The offsets lie just past the margins: 3/16 in is 4.76 mm, so 4.8 is too far, and 1/2 in is
  // 12.7 mm, so 12.8 is. Cells are checked in order and the first one over the edge is named: a
  // push to the right fails at cell 3, the end of the first row, and a push down at cell 28, the
  // start of the last. NAN needs a check of its own, since comparisons with it are false and the
  // edge check would let it pass.
  const std::vector<Case> cases{
      {{.templateName = "letter-31"}, 1, "no sheet template letter-31"},
      {{.templateName = ""}, 1, "no sheet template"},
      {{.templateName = "letter-30", .firstCell = 0}, 1, "first cell 0 is not on the sheet"},
      {{.templateName = "letter-30", .firstCell = 31}, 1, "cells 1 to 30"},
      {{.templateName = "envelope-c5", .firstCell = 2}, 1, "cells 1 to 1"},
      {{.templateName = "letter-30", .offsetXMm = -4.8}, 1, "pushes cell 1 of letter-30 off"},
      {{.templateName = "letter-30", .offsetXMm = 4.8}, 1, "pushes cell 3 of"},
      {{.templateName = "letter-30", .offsetYMm = -12.8}, 1, "pushes cell 1 of"},
      {{.templateName = "letter-30", .offsetYMm = 12.8}, 1, "pushes cell 28 of"},
      {{.templateName = "letter-30", .offsetXMm = NAN}, 1, "not a number"},
      {{.templateName = "envelope-10", .offsetXMm = -95}, 5, "pushes cell 1 of envelope-10"},
      {{.templateName = "letter-30"}, stock::kShipping, "too small for Shipping labels"},
      {{.templateName = "letter-20"}, stock::kRolodex, "too small for Rolodex labels"},
  };
  for (const Case& c : cases) {
    try {
      SheetPrinter sheet(c.options, c.stock);
      ADD_FAILURE() << "accepted: " << c.says;
    } catch (const SheetError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      // The header promises a one-line message, so a line break in the text counts as a failure.
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
    }
  }
}

TEST(SheetPrinterRefuses, NothingAtTheEdgesOfWhatItTakes) {
  // The margins of letter-30 are 3/16 in at the sides and 1/2 in top and
  // bottom; an envelope's address may go a long way left.
  for (SheetOptions options : {SheetOptions{.templateName = "letter-30", .offsetXMm = -4.7},
                               SheetOptions{.templateName = "letter-30", .offsetXMm = 4.7},
                               SheetOptions{.templateName = "letter-30", .offsetYMm = -12.6},
                               SheetOptions{.templateName = "letter-30", .offsetYMm = 12.6},
                               SheetOptions{.templateName = "5160", .firstCell = 30},
                               SheetOptions{.templateName = "envelope-10", .offsetXMm = -95}}) {
    // On an envelope the text blocks must stay on the page, not the whole cell. That is why -95 mm
    // is accepted for One Across, whose address starts at 42% of the width, and refused for stock
    // 5, whose return address starts 10 mm from the edge.
    EXPECT_NO_THROW(SheetPrinter(options, stock::kOneAcross)) << options.templateName;
  }
}

// A label with more lines than the stock's cells were planned for is refused,
// not cut short.
TEST(SheetPrinterRefuses, ALabelOfAnotherStockRatherThanCutIt) {
  // One Across plans 5 lines of 33 characters. A Rolodex unit brings an index line and phone lines
  // on top of the address and so has too many lines; the 34 letters further down are one character
  // too many.
  SheetPrinter sheet({.templateName = "a4-21"}, stock::kOneAcross);
  testing::MemoryFileSystem fs;
  testing::writeSet(fs, {numbered(1)});
  testing::FeedingTerminal keyboard;
  testing::TestContext t(keyboard, fs);
  openFileSet(fs, t.files, t.state);
  selectStock(t.state, stock::kRolodex);
  EXPECT_THROW(printOneLabel(t.ctx, sheet, numbered(1)), SheetError);
  // A line longer than any field gives is refused too.
  EXPECT_THROW(sheet.print(PrintUnit{UnitKind::Label, {}, {{{std::string(34, 'x')}}}}),
               SheetError);
}

TEST(SheetPrinterRefuses, PrintingAfterTheDocumentIsFinished) {
  SheetPrinter sheet({.templateName = "a4-21"}, stock::kOneAcross);
  printLabelBody(sheet, numbered(1), "");
  std::string pdf = sheet.finish();
  // rfind from position 0 can match at the very start only, so this tests the prefix without
  // searching the whole document.
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  // finish() marks the printer as finished before it completes the document, and both print() and
  // a second finish() look at that mark first.
  EXPECT_THROW(printLabelBody(sheet, numbered(2), ""), SheetError);
  EXPECT_THROW(sheet.finish(), SheetError);
}

}  // namespace
}  // namespace maildeck
