#include "printing/mailing_list.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "printing/label_printing.h"
#include "printing/line_printer.h"
#include "testing/printing_helpers.h"
#include "printing/stocks.h"
#include "printing/sheet_templates.h"
#include "testing/flow_fixture.h"
#include "testing/pdf_text.h"

namespace maildeck {
namespace {

using testing::deletedCopy;
using testing::freeStyleLabel;
using testing::pad;
using testing::seedLabels;
using testing::TestApp;
using Lines = std::vector<std::string>;

LabelRecord label(const std::string& name, std::string_view flags = "") {
  return freeStyleLabel(name, {name, "line 2"}, flags);
}

// Joins the bodies in argument order. A body here is six lines high, and the line counts below
// rest on that: 6 after one label, 7 when the fault is on the second label's second line.
Lines bodies(std::initializer_list<LabelRecord> labels, std::string_view margin = "") {
  Lines out;
  for (const LabelRecord& l : labels) {
    Lines body = labelBodyLines(l, margin);
    out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

bool onFrontMenu(TestApp& app) { return app.text(20, 30, 18) == "CURRENT FILE: DECK"; }

TEST(Selection, AnyAndBothByCategoryFlags) {
  struct Case {
    Selection selection;
    std::string flags;
    bool selected;
  };
  auto any = [](std::string choice) { return Selection{SelectionMode::Any, std::move(choice)}; };
  auto both = [](int a, int b) { return Selection{SelectionMode::Both, "", a, b}; };
  // The Any choice and the flags are compared position by position, category 1 first; Both takes
  // category numbers counted from 1. In "FT      T" the second T is the ninth character, so Both 9
  // and 2 selects it. "FT " has no fourth character, and a missing flag counts as not set.
  for (const Case& c : {
           Case{Selection{}, "", true},
           Case{any("FT"), "FT", true},
           Case{any("FT"), "TF", false},
           Case{any("FT"), "FFFFT", false},  // beyond the choice: not looked at
           Case{any("TFT"), "FFT", true},
           Case{any(""), "TTTTTTTTT", false},
           Case{any("FFFFFFFFT"), "FFFFFFFFT", true},
           Case{any("T"), "t", false},  // only an upper-case T counts
           Case{both(1, 3), "TFT", true},
           Case{both(1, 3), "TT", false},
           Case{both(9, 2), "FT      T", true},
           Case{both(2, 4), "FT ", false},
       }) {
    LabelRecord l = label("X", c.flags);
    EXPECT_EQ(selects(c.selection, l), c.selected) << c.flags;
  }
}

TEST(MailingList, WholeListPrintsEveryLiveLabelInIndexOrderAndEndsAtTheFrontMenu) {
  TestApp app;
  // The deleted copy sits between the live labels, so a run that failed to skip it would show six
  // extra lines in the middle.
  seedLabels(app.dir(), {label("ONE"), deletedCopy(label("GONE")), label("TWO")});
  app.start();
  app.type("4");
  EXPECT_EQ(app.text(2, 6, 34), "Select a PRINTING OPTION by number");
  EXPECT_EQ(app.text(3, 53, 25), "3-1/2 x 15/16 One Accross");
  app.type("1");
  EXPECT_EQ(app.text(10, 7, 37), "Press <Enter> to print the whole list");
  app.type("\r");
  EXPECT_EQ(app.printer().lines(), bodies({label("ONE"), label("TWO")}));
  EXPECT_TRUE(onFrontMenu(app)) << app.dump();
}

TEST(MailingList, TestPatternFromTheWholeListFrameThenThePrint) {
  TestApp app;
  seedLabels(app.dir(), {label("ONE")});
  app.start();
  app.press(Key::character('4'));
  app.press(kDown);  // Two Across
  app.type("1t");
  Lines expected;
  for (int n = 1; n <= 5; ++n) {
    expected.push_back("  Address line " + std::to_string(n) + " .................");
  }
  expected.push_back("");
  EXPECT_EQ(app.printer().lines(), expected);
  EXPECT_EQ(app.text(11, 7, 17), "Press <T> to test");
  app.type("\x1b");
  EXPECT_EQ(app.text(2, 6, 34), "Select a PRINTING OPTION by number");
  EXPECT_EQ(app.printer().lines().size(), 6u);
}

TEST(MailingList, AnyCategoryAsksForCategoriesAndConfirmation) {
  TestApp app;
  seedLabels(app.dir(), {label("A", "T"), label("B", "FT"), label("C", "FFFFT"), label("D", "TT")});
  app.start();
  app.type("42");
  EXPECT_EQ(app.text(2, 5, 30), "Which statement fits best?....");
  app.type("1");
  EXPECT_EQ(app.text(19, 28, 11), "Categories:");
  app.type("2\r");
  EXPECT_EQ(app.text(24, 28, 35), "Press <T> to test; <Enter> to start");
  EXPECT_TRUE(app.printer().lines().empty());
  app.type("\r");
  EXPECT_EQ(app.printer().lines(), bodies({label("B", "FT"), label("D", "TT")}));
  EXPECT_TRUE(onFrontMenu(app));
}

TEST(MailingList, BothCategoriesRefusesTheSameDigitTwice) {
  TestApp app;
  // A and C each have one of the two flags, so only B satisfies categories 1 and 3.
  seedLabels(app.dir(), {label("A", "T"), label("B", "TFT"), label("C", "FFT")});
  app.start();
  // 4 opens printing, 2 chooses by categories, the next 2 picks the statement that needs both, and
  // 1 is the first category.
  app.type("4221");
  EXPECT_EQ(app.text(17, 28, 17), "First category: 1");
  // Reads off the tones sounded so far, so that the comparison after the next key sees just the
  // tone for the refused digit.
  app.tones();
  app.type("1");
  EXPECT_EQ(app.tones(), std::vector<Tone>{Tone::Error});
  EXPECT_EQ(app.text(18, 28, 17), "Second category: ");
  app.type("3");
  EXPECT_EQ(app.text(18, 28, 18), "Second category: 3");
  app.type("\r");
  EXPECT_EQ(app.printer().lines(), bodies({label("B", "TFT")}));
}

TEST(MailingList, EscAtTheFirstCategoryGoesBackToTheStatementBox) {
  TestApp app;
  seedLabels(app.dir(), {label("A", "T")});
  app.start();
  app.type("422\x1b");
  EXPECT_EQ(app.text(17, 28, 23), std::string(23, ' '));
  app.type("\x1b");  // the statement box's Esc leaves to the origin
  EXPECT_TRUE(onFrontMenu(app));
  EXPECT_TRUE(app.printer().lines().empty());
}

TEST(MailingList, TwoAcrossRunOfThreePrintsARowAndTheThirdAlone) {
  TestApp app;
  LabelRecord a = label("A"), b = label("B"), c = label("C");
  seedLabels(app.dir(), {a, b, c});
  app.start();
  app.press(Key::character('4'));
  app.press(kDown);
  app.type("1\r");
  Lines expected;
  // A row is built line by line from the two cells with a nine-column gap, then closed by an empty
  // sixth line. C has no partner and goes out as an ordinary body behind the same two-column
  // margin.
  std::array<std::string, 5> left = twoAcrossCells(a), right = twoAcrossCells(b);
  for (int i = 0; i < 5; ++i) expected.push_back("  " + left[i] + std::string(9, ' ') + right[i]);
  expected.push_back("");
  for (const std::string& l : bodies({c}, "  ")) expected.push_back(l);
  EXPECT_EQ(app.printer().lines(), expected);
  // Spelled out once without the cell helper: 2 + 32 + 9 + 32 = 75 columns, the most a print
  // unit's line may have.
  EXPECT_EQ(app.printer().lines()[0], "  " + pad("A", 32) + std::string(9, ' ') + pad("B", 32));
}

TEST(MailingList, AnyKeyDuringARunCancelsItAfterTheCurrentLabel) {
  for (bool twoAcross : {false, true}) {
    TestApp app;
    seedLabels(app.dir(), {label("A"), label("B"), label("C")});
    app.start();
    app.press(Key::character('4'));
    if (twoAcross) app.press(kDown);
    // The "x" is typed while the first label prints.
    app.type("1\rx");
    // On Two Across the first label waits for a partner and is never printed.
    EXPECT_EQ(app.printer().lines(), twoAcross ? Lines{} : bodies({label("A")}));
    EXPECT_TRUE(onFrontMenu(app));
  }
}

TEST(MailingList, EnvelopesAskForEachEnvelopeAndEscStopsTheRun) {
  TestApp app;
  seedLabels(app.dir(), {label("A"), label("B"), label("C")});
  app.start();
  app.press(Key::character('4'));
  // End goes to the fifth stock and Up steps back to the fourth, Envelopes.
  app.press(kEnd);
  app.press(kUp);
  EXPECT_EQ(app.text(12, 53, 25), "       Envelopes         ");
  app.type("1\r");
  EXPECT_EQ(app.text(23, 30, 27), "Load envelope; strike a key");
  EXPECT_TRUE(app.printer().lines().empty());
  app.type(" ");
  EXPECT_EQ(app.printer().lines(), bodies({label("A")}, std::string(30, ' ')));
  // Esc at the second envelope's prompt stops the run, so the count stays at A's six lines.
  app.type("\x1b");
  EXPECT_EQ(app.printer().lines().size(), 6u);
  EXPECT_TRUE(onFrontMenu(app));
}

TEST(MailingList, PrinterFaultPromptThenEveryLineOnceInOrder) {
  TestApp app;
  seedLabels(app.dir(), {label("A"), label("B")});
  app.printer().failOnLine(8, 2);
  app.start();
  app.type("41\r");
  EXPECT_EQ(app.text(21, 26, 50), "Printer fault: fix and hit a key. <Esc> to exit...");
  EXPECT_EQ(app.cell(21, 26).fg, 31);
  EXPECT_EQ(app.printer().lines().size(), 7u);
  app.type("k");
  EXPECT_EQ(app.text(21, 26, 50), "Printer fault: fix and hit a key. <Esc> to exit...");
  app.type("k");
  EXPECT_EQ(app.printer().lines(), bodies({label("A"), label("B")}));
  EXPECT_TRUE(onFrontMenu(app));
}

TEST(MailingList, EscAtThePrinterFaultPromptEndsTheProgramAndLeavesTheFilesAlone) {
  TestApp app;
  seedLabels(app.dir(), {label("A"), label("B")});
  const std::string ppu = app.fileBytes("DECK.PPU"), pnd = app.fileBytes("DECK.PND");
  app.printer().failOnLine(1, 1);
  app.start();
  app.type("41\r");
  app.type("\x1b");
  EXPECT_TRUE(app.ended());
  EXPECT_EQ(app.outcome().status, 0);
  EXPECT_TRUE(app.printer().lines().empty());
  EXPECT_EQ(app.fileBytes("DECK.PPU"), ppu);
  EXPECT_EQ(app.fileBytes("DECK.PND"), pnd);
}

// An Esc typed while a stalled printer kept the program waiting, to cancel the
// run as its own line invites, neither ends the program at the prompt nor is
// lost: once the printer takes the line, it cancels the run after that label.
TEST(MailingList, AKeyTypedDuringAPrinterStallCancelsTheRunOnceTheLineIsTaken) {
  TestApp app;
  seedLabels(app.dir(), {label("A"), label("B"), label("C")});
  app.printer().failOnLine(8, 1, 10.0);  // B's second line: ten seconds, then a fault
  app.start();
  app.type("41");
  const double start = app.now();
  app.terminal().queue({kEnter});
  // Three seconds in falls inside the ten-second stall, before the fault prompt is up.
  app.terminal().queueAt(start + 3, {kEsc});
  // No new key is pressed: this lets the program work through the two queued ones until it waits
  // again.
  app.press(std::vector<Key>{});
  EXPECT_FALSE(app.ended());
  EXPECT_EQ(app.text(21, 26, 50), "Printer fault: fix and hit a key. <Esc> to exit...");
  EXPECT_EQ(app.printer().lines().size(), 7u);
  // The k answers the prompt and B is completed; the Esc typed earlier then takes effect, so C is
  // not printed.
  app.type("k");
  EXPECT_FALSE(app.ended());
  EXPECT_EQ(app.printer().lines(), bodies({label("A"), label("B")}));
  EXPECT_TRUE(onFrontMenu(app));
}

// Whole-list runs on the first three stocks were already confirmed in their
// frame and envelopes are confirmed one by one at the loading prompt, so only
// the other runs ask before they start.
TEST(MailingList, WhichRunsAskTheStartQuestion) {
  struct Case {
    int stock;
    bool byCategories;
    bool asks;
  };
  const std::string question = "Press <T> to test; <Enter> to start";
  for (const Case& c : {Case{stock::kOneAcross, false, false}, Case{stock::kTwoAcross, false, false},
                        Case{stock::kRolodex, false, false}, Case{stock::kEnvelopes, false, false},
                        Case{stock::kShipping, false, true}, Case{stock::kOneAcross, true, true},
                        Case{stock::kTwoAcross, true, true}, Case{stock::kRolodex, true, true},
                        Case{stock::kEnvelopes, true, false}, Case{stock::kShipping, true, true}}) {
    SCOPED_TRACE(::testing::Message() << "stock " << c.stock << (c.byCategories ? " any" : " whole"));
    TestApp app;
    seedLabels(app.dir(), {label("A", "T")});
    app.start();
    app.press(Key::character('4'));
    // Stock numbers follow the order on the screen, so stock n is n - 1 steps down from the first.
    for (int n = 1; n < c.stock; ++n) app.press(kDown);
    // By categories: mode any, category 1. Whole list: Enter in its frame,
    // which Shipping does without.
    app.type(c.byCategories ? "211\r" : c.stock == stock::kShipping ? "1" : "1\r");
    if (c.stock == stock::kShipping) app.type("\r\r\r\r");  // the return address as stored
    EXPECT_EQ(app.text(24, 28, 35) == question, c.asks) << app.dump();
    if (c.asks) {
      EXPECT_TRUE(app.printer().lines().empty());
      app.type("\r");
    }
    if (c.stock == stock::kEnvelopes) {
      EXPECT_EQ(app.text(23, 30, 27), "Load envelope; strike a key");
      app.type(" ");
    }
    EXPECT_FALSE(app.printer().lines().empty());
    EXPECT_TRUE(onFrontMenu(app)) << app.dump();
  }
}

TEST(MailingList, StockKeysMoveTheHighlightWithWrapAround) {
  TestApp app;
  app.start();
  app.type("4");
  // Gives the number of the one highlighted stock, 0 for none and -1 for more than one, so that a
  // key which leaves the old highlight standing cannot pass. The stocks' rows are 3, 6, 9, 12 and
  // 15.
  auto highlighted = [&] {
    int found = 0;
    for (int n = 1; n <= 5; ++n) {
      if (app.cell(3 * n, 53).fg == 15) found = found == 0 ? n : -1;
    }
    return found;
  };
  struct Step {
    Key key;
    int stock;
  };
  EXPECT_EQ(highlighted(), 1);
  // Each step starts from the stock the one before it left. Left and Right act as Up and Down, and
  // F1 moves nothing.
  for (const Step& s : {Step{kUp, 5}, Step{kUp, 4}, Step{kHome, 1}, Step{kLeft, 5}, Step{kRight, 1},
                        Step{kEnd, 5}, Step{kDown, 1}, Step{kF1, 1}}) {
    app.press(s.key);
    EXPECT_EQ(highlighted(), s.stock);
  }
  app.tones();
  app.type("x");
  EXPECT_EQ(app.tones(), std::vector<Tone>{Tone::Error});
}

TEST(MailingList, LeavingWithoutPrintingGoesBackToTheOrigin) {
  struct Case {
    Origin origin;
    Destination expected;
  };
  for (const Case& c : {Case{Origin::FrontMenu, Destination::frontMenu(3)},
                        Case{Origin::MainMenu, Destination::review('B')}}) {
    // Three ways out without printing: Esc at the options, Enter there, and Esc in the statement
    // box that 2 opens. Where they lead depends on the origin passed in.
    for (std::string_view keys : {"\x1b", "\r", "2\x1b"}) {
      testing::FlowFixture f;
      f.type(keys);
      EXPECT_EQ(runMailingList(f.ctx, c.origin), c.expected) << keys;
    }
  }
}

TEST(MailingList, AFinishedRunLeavesTheReviewPositionAtOneACancelledOneOnItsLabel) {
  testing::FlowFixture f;
  seedLabels(f.dir, {label("A"), label("B"), label("C")});
  f.reopen();
  f.type("1\r");
  EXPECT_EQ(runMailingList(f.ctx, Origin::FrontMenu), Destination::frontMenu(3));
  // A finished run puts the position back on the header record. The cancelled one stops on A, the
  // first label, which is record 2 because the header comes before it.
  EXPECT_EQ(f.state.currentPosition, kHeaderRecord);
  f.type("1\rx");
  EXPECT_EQ(runMailingList(f.ctx, Origin::FrontMenu), Destination::frontMenu(3));
  EXPECT_EQ(f.state.currentPosition, RecordNumber{2});
  EXPECT_EQ(f.state.currentRecord, RecordNumber{2});
}

TEST(MailingList, ARunFollowsTheIndexOrderAcrossBlocksAndScatteredRecords) {
  testing::FlowFixture f;
  std::vector<LabelRecord> labels;
  // The 700 labels occupy records 2 to 701, so record n holds labels[n - 2].
  for (int i = 0; i < 700; ++i) labels.push_back(label("L" + std::to_string(i)));
  seedLabels(f.dir, labels);
  // Index positions 2 up name the labels backwards, as a sorted index would
  // scatter them, except a stretch in the middle that stays in order; one entry
  // names a record beyond the label file.
  std::string pnd = f.dir.bytes("DECK.PND");
  std::vector<int> order;
  for (int n = 701; n >= 2; --n) order.push_back(n);
  // Entries 300 to 399 held 401 down to 302 and now rise from 302 to 401, one ascending stretch
  // between two descending ones.
  std::reverse(order.begin() + 300, order.begin() + 400);
  // This entry held 201, so that record is now named by no entry and must not print; the run has
  // to pass over 9999 and go on.
  order[500] = 9999;
  for (size_t i = 0; i < order.size(); ++i) {
    IndexRecord entry;
    entry.setRecordNumber(RecordNumber{order[i]});
    // An index entry is 16 bytes with the record number from byte 14 on. The i + 1 skips the
    // header entry, so the first number lands at offset 30; the other bytes of each entry stay as
    // seeded.
    std::copy(entry.bytes.begin() + 14, entry.bytes.end(), pnd.begin() + (i + 1) * 16 + 14);
  }
  f.dir.write("DECK.PND", pnd);
  f.reopen();
  LinePrinter out(f.ctx);
  EXPECT_EQ(printMailingList(f.ctx, out, Selection{}), RunEnd::Finished);
  Lines expected;
  for (int n : order) {
    if (n > 701) continue;
    Lines body = labelBodyLines(labels[n - 2], "");
    expected.insert(expected.end(), body.begin(), body.end());
  }
  EXPECT_EQ(f.printer.lines(), expected);
}

// --- The first cell of a partly used sheet -----------------------------------

// The cells of the first page of a PDF that hold a label, from 1, as the
// labels' names (free-style, one word) show them on letter-30.
std::vector<int> filledCells(const std::string& pdf, int page) {
  testing::PdfText text = testing::readPdfText(pdf);
  const SheetTemplate& t = *findSheetTemplate("letter-30");
  std::vector<int> cells;
  for (int i = 0; i < t.cells(); ++i) {
    double x = t.leftMm + (i % t.columns) * t.pitchXMm, y = t.topMm + (i / t.columns) * t.pitchYMm;
    if (!testing::linesIn(text, page, x, y, t.labelWidthMm, t.labelHeightMm).empty()) {
      cells.push_back(i + 1);
    }
  }
  return cells;
}

// On sheets the printing option screen takes the cell the next run starts
// in: C, the number, Enter. A number that is no cell of the stock's sheet is
// refused; the run after starts on cell 1 again.
TEST(MailingListFirstCell, TheNextRunStartsOnTheCellTyped) {
  TestApp app;
  seedLabels(app.dir(), {label("ONE"), label("TWO"), label("THREE")});
  app.printerSettings().text = "output = pdf\n";
  app.start();
  app.type("4");
  EXPECT_EQ(app.text(3, 6, 24), "C  START ON CELL 1 OF 30");
  app.type("c31\r");  // letter-30 has 30 cells
  EXPECT_EQ(app.tones(), std::vector<Tone>{Tone::Error});
  app.type("0\r");
  EXPECT_EQ(app.tones(), std::vector<Tone>{Tone::Error});
  app.type("x\r");
  EXPECT_EQ(app.tones(), std::vector<Tone>{Tone::Error});
  app.type("29\r");
  EXPECT_EQ(app.text(3, 6, 25), "C  START ON CELL 29 OF 30");
  // A test print is not the run: it starts on cell 1.
  app.type("1t");
  EXPECT_EQ(filledCells(app.fileBytes("DECK-001.pdf"), 0), std::vector<int>{1});
  app.type("\r");
  EXPECT_EQ(app.text(23, 28, 33), "3 labels on 2 pages: DECK-002.pdf");
  EXPECT_EQ(filledCells(app.fileBytes("DECK-002.pdf"), 0), (std::vector<int>{29, 30}));
  EXPECT_EQ(filledCells(app.fileBytes("DECK-002.pdf"), 1), std::vector<int>{1});
  app.type(" 4");
  EXPECT_EQ(app.text(3, 6, 24), "C  START ON CELL 1 OF 30");
  // Esc, or Enter with nothing typed, keeps the cell there was; another stock
  // starts on the first cell of its own sheet.
  app.type("c5\r");
  app.type("c");
  app.press(kEsc);
  EXPECT_EQ(app.text(3, 6, 24), "C  START ON CELL 5 OF 30");
  app.type("c\r");
  EXPECT_EQ(app.text(3, 6, 24), "C  START ON CELL 5 OF 30");
  app.press(kDown, 2);
  EXPECT_EQ(app.text(3, 6, 23), "C  START ON CELL 1 OF 8");  // card-8
  EXPECT_TRUE(app.tones().empty());
}

// The line printer has no cells: no first cell is shown or taken.
TEST(MailingListFirstCell, TheLinePrinterHasNone) {
  TestApp app;
  seedLabels(app.dir(), {label("ONE")});
  app.start();
  app.type("4");
  EXPECT_EQ(app.text(3, 6, 16), std::string(16, ' '));
  app.type("c");
  EXPECT_EQ(app.tones(), std::vector<Tone>{Tone::Error});
}

// --- ZIP order ---------------------------------------------------------------

LabelRecord zipLabel(const std::string& name, const std::string& zip) {
  return freeStyleLabel(name, {name, "YORK NY " + zip});
}

// The printer setup's order and break go with every run: here the line
// printer, a blank label between the groups, the index left as it was.
TEST(MailingListZipOrder, TheRunGoesInZipOrderWithABlankLabelBetweenGroups) {
  TestApp app;
  const LabelRecord a = zipLabel("A", "60614"), b = zipLabel("B", "10001-2000"),
                    c = label("C"), d = zipLabel("D", "60601"), e = zipLabel("E", "10001");
  seedLabels(app.dir(), {a, b, c, d, e});
  app.printerSettings().text = "order = zip\nbreak = 3\n";
  const std::string index = app.dir().bytes("DECK.PND");
  app.start();
  app.type("41\r");
  const Lines blank(labelBodyLines(a, "").size(), "");
  Lines expected = bodies({e, b});
  for (const Lines& part : {blank, bodies({d, a}), blank, bodies({c})}) {
    expected.insert(expected.end(), part.begin(), part.end());
  }
  EXPECT_EQ(app.printer().lines(), expected);
  EXPECT_EQ(app.text(22, 28, 23), "5 labels in ZIP order  ") << app.dump();
  app.type(" ");
  EXPECT_TRUE(onFrontMenu(app)) << app.dump();
  EXPECT_EQ(app.dir().bytes("DECK.PND"), index);
}

// By categories, onto sheets: the run's labels in ZIP order, each 5-digit
// group on a sheet of its own, and the closing line says so.
TEST(MailingListZipOrder, ByCategoriesOntoSheetsEachGroupStartsASheet) {
  TestApp app;
  seedLabels(app.dir(), {freeStyleLabel("A", {"A", "X 60614"}, "T"),
                         freeStyleLabel("B", {"B", "X 10001"}, "F"),
                         freeStyleLabel("C", {"C", "X 10001"}, "T")});
  app.printerSettings().text = "output = pdf\norder = zip\nbreak = 5\n";
  app.start();
  app.type("421");  // by categories, any of
  app.type("1\r");
  app.type("\r");
  EXPECT_EQ(app.text(22, 28, 21), "2 labels in ZIP order") << app.dump();
  EXPECT_EQ(app.text(23, 28, 34), "2 labels on 2 pages: DECK-001.pdf ") << app.dump();
  EXPECT_EQ(filledCells(app.fileBytes("DECK-001.pdf"), 0), std::vector<int>{1});
  EXPECT_EQ(filledCells(app.fileBytes("DECK-001.pdf"), 1), std::vector<int>{1});
  const testing::PdfText text = testing::readPdfText(app.fileBytes("DECK-001.pdf"));
  ASSERT_FALSE(text.words.empty());
  EXPECT_EQ(text.words.front().text, "C");
}

// Two Across: a group ends whole, its last label alone when it has no
// partner, before the next group starts.
TEST(MailingListZipOrder, TwoAcrossEndsEachGroupBeforeTheNext) {
  struct Units : LabelPrinter {
    std::vector<std::pair<UnitKind, bool>> printed;  // kind, newSheet
    void print(const PrintUnit& unit) override { printed.emplace_back(unit.kind, unit.newSheet); }
  } units;
  testing::FlowFixture f;
  seedLabels(f.dir, {zipLabel("A", "60614"), zipLabel("B", "10001"), zipLabel("C", "60601"),
                     zipLabel("D", "10002"), zipLabel("E", "10003")});
  f.reopen();
  f.ctx.state.currentStock = stock::kTwoAcross;
  ASSERT_EQ(printMailingList(f.ctx, units, Selection{}, RunOrder{PrintOrder::Zip, 3}),
            RunEnd::Finished);
  // B D | E alone | C A (a new group).
  EXPECT_EQ(units.printed, (std::vector<std::pair<UnitKind, bool>>{{UnitKind::TwoAcrossRow, false},
                                                                   {UnitKind::LeftOver, false},
                                                                   {UnitKind::TwoAcrossRow, true}}));
}

}  // namespace
}  // namespace maildeck
