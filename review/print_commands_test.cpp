/*
 * Tests the copy count and the review screen's Print and Test commands at three levels: the parser
 * alone, the commands called directly on a fixture, and the application driven from its front
 * menu. Output is measured in printed lines, so the expected numbers are copies or rows times the
 * lines of the stock. The last tests switch the output to PDF, where a command also names its
 * document on row 23 and that line has to last until the next command.
 */
#include "review/print_commands.h"
#include "review/review_screen.h"

#include <gtest/gtest.h>

#include "printing/label_printing.h"
#include "printing/stocks.h"
#include "testing/flow_fixture.h"
#include "testing/pdf_text.h"
#include "testing/printing_helpers.h"

namespace maildeck {
namespace {

using testing::FlowFixture;

// Reading stops at the first character that doesn't fit, so "1e3" is 1 and "M2" is 0. The range is
// tested on the rounded value: 32767.4 still fits, 32767.5 does not.
TEST(CopyCount, DecimalAtTheStartRoundedHalfToEvenWithinSixteenBits) {
  struct Case {
    const char* typed;
    std::optional<int> count;
  };
  for (const Case& c : {
           Case{"", 0},
           Case{"\x1b", 0},
           Case{"abc", 0},
           Case{"M2", 0},
           Case{"1", 1},
           Case{"  7", 7},
           Case{"12abc", 12},
           Case{"2.5", 2},
           Case{"3.5", 4},
           Case{"2.51", 3},
           Case{"2.49", 2},
           Case{"0.5", 0},
           Case{".6", 1},
           Case{"20.5", 20},
           Case{"20.6", 21},
           Case{"1e3", 1},
           Case{"-3", -3},
           Case{"-3.5", -4},
           Case{"+4", 4},
           Case{"32767", 32767},
           Case{"32767.4", 32767},
           Case{"32767.5", std::nullopt},
           Case{"32768", std::nullopt},
           Case{"9999999", std::nullopt},
           Case{"-32768", -32768},
           Case{"-32769", std::nullopt},
       }) {
    EXPECT_EQ(copyCount(c.typed), c.count) << c.typed;
  }
}

class ReviewPrintTest : public ::testing::Test {
 protected:
  // The deck is written to the directory first and reopened afterwards, so that the fixture works
  // on the seeded label. It lies in record 2, behind the header.
  ReviewPrintTest() {
    testing::seedLabels(f.dir, {label});
    f.reopen();
    f.state.currentPosition = RecordNumber{2};
    f.state.currentRecord = RecordNumber{2};
  }
  size_t printed() const { return f.printer.lines().size(); }

  LabelRecord label = testing::freeStyleLabel("NOTE", {"Hello", "World"});
  FlowFixture f;
};

// One Across takes 6 lines a label, Rolodex 13 and Shipping 18, and a Two Across row takes 6. So 3
// copies on Two Across are two rows, 12 lines, and 3.5 on One Across is 4 labels, 24 lines. The
// count of 20 also marks the limit: it prints 360 lines without asking for confirmation.
TEST_F(ReviewPrintTest, CountsPrintLabelsOrTwoAcrossRowsAndContinueAtStepE) {
  struct Case {
    int stock;
    const char* typed;
    size_t lines;
  };
  for (const Case& c : {Case{stock::kOneAcross, "1\r", 6}, Case{stock::kTwoAcross, "1\r", 6},
                        Case{stock::kTwoAcross, "3\r", 12}, Case{stock::kRolodex, "2\r", 26},
                        Case{stock::kOneAcross, "2.5\r", 12}, Case{stock::kOneAcross, "3.5\r", 24},
                        Case{stock::kShipping, "20\r", 360}, Case{stock::kOneAcross, "0\r", 0},
                        Case{stock::kOneAcross, "-5\r", 0}, Case{stock::kOneAcross, "\r", 0},
                        Case{stock::kOneAcross, "\x1b", 0}, Case{stock::kOneAcross, "x1\r", 0}}) {
    // A new fixture for each case starts the count of printed lines at 0.
    FlowFixture g;
    testing::seedLabels(g.dir, {label});
    g.reopen();
    g.state.currentRecord = RecordNumber{2};
    selectStock(g.state, c.stock);
    g.type(c.typed);
    EXPECT_EQ(reviewPrint(g.ctx), Destination::review('E')) << c.typed;
    EXPECT_EQ(g.printer.lines().size(), c.lines) << "stock " << c.stock << " " << c.typed;
    EXPECT_EQ(g.terminal.pending(), 0u);
  }
}

TEST_F(ReviewPrintTest, ThePromptTexts) {
  f.type("\r");
  reviewPrint(f.ctx);
  EXPECT_EQ(f.text(21, 27, 46), "Enter M to print mailing lists or change style");
  EXPECT_EQ(f.screen().cell(21, 33).fg, f.state.scheme.emphasis());
  EXPECT_EQ(f.text(22, 28, 26), "NUMBER OF LABELS TO PRINT:");
}

// The q draws one error tone and the question stays; n discards 21 and brings back the prompt.
// Just the 2 copies of the second count are printed, 2 * 6 = 12 lines.
TEST_F(ReviewPrintTest, MoreThanTwentyAsksAndNoAsksForTheCountAgain) {
  f.type("21\r");
  f.type("q");  // neither y nor n: the error flash on row 24
  f.type("n");
  f.type("2\r");
  EXPECT_EQ(reviewPrint(f.ctx), Destination::review('E'));
  EXPECT_EQ(printed(), 12u);
  EXPECT_EQ(f.tones(), std::vector<Tone>{Tone::Error});
  EXPECT_EQ(f.text(23, 28, 18), std::string(18, ' '));
}

TEST_F(ReviewPrintTest, YesPrintsAllTheCopies) {
  f.type("21\ry");
  reviewPrint(f.ctx);
  EXPECT_EQ(f.text(23, 28, 18), "Are you sure?  y/n");
  EXPECT_EQ(printed(), 21u * 6);
}

// The refusal comes before the "Are you sure?" question, so the script needs no y although 40000
// is far above 20.
TEST_F(ReviewPrintTest, ACountBeyondSixteenBitsPrintsNothing) {
  f.type("40000\r");
  EXPECT_EQ(reviewPrint(f.ctx), Destination::review('E'));
  EXPECT_EQ(printed(), 0u);
  EXPECT_EQ(f.tones(), std::vector<Tone>{Tone::Error});
}

// The arrow key alone changes the stock, and Esc keeps that change when it leaves the option
// screen.
TEST_F(ReviewPrintTest, MOpensThePrintingOptionScreenWhereTheStockCanChange) {
  f.type("m\r");
  f.press(kDown);
  f.press(kEsc);
  EXPECT_EQ(reviewPrint(f.ctx), Destination::review('B'));
  EXPECT_EQ(f.state.currentStock, stock::kTwoAcross);
  EXPECT_EQ(f.state.leftMargin, "  ");
  EXPECT_EQ(stockShortName(f.state.currentStock), "15/16\" 2x");
}

// Each envelope has its own prompt. The blank and the x load two, and Esc at the third gives up,
// so the 2 * 6 lines already printed remain.
TEST_F(ReviewPrintTest, EnvelopeEscDuringPrintGoesToTheFrontMenu) {
  selectStock(f.state, stock::kEnvelopes);
  f.type("3\r x\x1b");
  EXPECT_EQ(reviewPrint(f.ctx), Destination::frontMenu(3));
  EXPECT_EQ(printed(), 12u);
}

TEST_F(ReviewPrintTest, TestPrintsOnceAndClearsTheEnvelopePrompt) {
  struct Case {
    int stock;
    const char* keys;
    Destination to;
    size_t lines;
  };
  // The envelope cases need a key for the prompt; the other stocks print without one. With Esc
  // nothing has been printed yet, hence 0 lines.
  for (const Case& c : {Case{stock::kOneAcross, "", Destination::review('F'), 6},
                        Case{stock::kTwoAcross, "", Destination::review('F'), 6},
                        Case{stock::kRolodex, "", Destination::review('F'), 13},
                        Case{stock::kEnvelopes, "k", Destination::review('F'), 6},
                        Case{stock::kEnvelopes, "\x1b", Destination::frontMenu(3), 0}}) {
    FlowFixture g;
    testing::seedLabels(g.dir, {label});
    g.reopen();
    g.state.currentRecord = RecordNumber{2};
    selectStock(g.state, c.stock);
    g.type(c.keys);
    EXPECT_EQ(reviewTest(g.ctx), c.to);
    EXPECT_EQ(g.printer.lines().size(), c.lines);
    if (c.to == Destination::review('F')) {
      EXPECT_EQ(g.text(23, 23, 40), std::string(40, ' '));
    }
  }
}

TEST(StockShortName, TheReviewHeaderTexts) {
  const char* expected[] = {"        ",  "15/16\" 1x", "15/16\" 2x", "Rolodex  ",
                            "Envelopes", "Shipping ",  "        "};
  // Numbers 0 and 6 lie just outside the five stocks and must give blanks.
  for (int n = 0; n <= 6; ++n) EXPECT_EQ(stockShortName(n), expected[n]) << n;
}

}  // namespace
}  // namespace maildeck

namespace maildeck {
namespace {

using testing::TestApp;

// The whole way from the front menu: the review screen's Print, Test and M.
class ReviewScreenPrinting : public ::testing::Test {
 protected:
  // The deck has to be in place before the application starts; the 3 then goes from the front menu
  // to the review screen.
  ReviewScreenPrinting() {
    testing::seedLabels(app.dir(), {testing::freeStyleLabel("FIRST", {"First label"}),
                                    testing::freeStyleLabel("SECOND", {"Second label"})});
    app.start();
    app.type("3");
  }
  std::string header() { return app.text(2, 28, 28); }
  // The command bar item drawn as the highlight bar: its text on Text.
  bool highlighted(int row) { return app.cell(row, 8).bg == 7; }

  TestApp app;
};

// The n moves on to the second label, so the printed text shows that Test follows the label on
// show and not the first in the deck. Test returns to the command loop without redrawing the bar,
// which leaves row 8 highlighted.
TEST_F(ReviewScreenPrinting, TestPrintsTheLabelOnShowAndKeepsTestHighlighted) {
  app.type("nt");
  ASSERT_EQ(app.printer().lines().size(), 6u);
  EXPECT_EQ(app.printer().lines()[0], testing::pad("Second label", 32));
  EXPECT_TRUE(highlighted(8));
}

TEST_F(ReviewScreenPrinting, PrintAsksForTheCountAndComesBackWithNextHighlighted) {
  app.type("p");
  EXPECT_EQ(app.text(22, 28, 26), "NUMBER OF LABELS TO PRINT:");
  app.type("3\r");
  EXPECT_EQ(app.printer().lines().size(), 18u);
  EXPECT_EQ(app.printer().lines()[12], testing::pad("First label", 32));
  EXPECT_TRUE(highlighted(2));
}

TEST_F(ReviewScreenPrinting, AStockChosenBehindMShowsInTheHeader) {
  EXPECT_EQ(header(), "File: DECK   Type: 15/16\" 1x");
  app.type("pm\r");
  EXPECT_EQ(app.text(2, 6, 34), "Select a PRINTING OPTION by number");
  // End goes to the last option and Up one back from it, to Envelopes.
  app.press(kEnd);
  app.press(kUp);
  app.press(kEsc);
  EXPECT_EQ(header(), "File: DECK   Type: Envelopes");
  // Test on envelopes asks for the envelope, prints it and clears the prompt.
  app.type("t");
  EXPECT_EQ(app.text(23, 30, 27), "Load envelope; strike a key");
  app.type(" ");
  // Envelopes are printed with the text indented by 30 columns.
  EXPECT_EQ(app.printer().lines()[0], std::string(30, ' ') + testing::pad("First label", 32));
  EXPECT_EQ(app.text(23, 23, 40), std::string(40, ' '));
  // Esc at the prompt prints nothing and shows the front menu.
  app.type("t\x1b");
  // The count is still 6, from the envelope printed before; the second Test added nothing.
  EXPECT_EQ(app.printer().lines().size(), 6u);
  EXPECT_EQ(app.text(20, 30, 18), "CURRENT FILE: DECK");
}

// Unlike Print's own copies, the list prints both labels of the deck once, 2 * 6 lines, and
// doesn't come back to the review screen.
TEST_F(ReviewScreenPrinting, AListPrintedBehindMEndsAtTheFrontMenu) {
  app.type("pm\r1\r");
  EXPECT_EQ(app.printer().lines().size(), 12u);
  EXPECT_EQ(app.text(20, 30, 18), "CURRENT FILE: DECK");
}

LabelRecord ann(const std::string& last) {
  return testing::addressLabel(testing::AddressFields{
      .first = "Ann", .last = last, .address1 = "9 Elm Rd", .city = "York", .zip = "10001"});
}

// The last names of a PDF's labels, each the word after ANN.
std::vector<std::string> lastNamesAfterAnn(const std::string& pdf) {
  testing::PdfText text = testing::readPdfText(pdf);
  EXPECT_TRUE(text.loaded);
  std::vector<std::string> out;
  // The bound i + 1 keeps the word after ANN within the list, and also holds for an empty list,
  // where size() - 1 would wrap round.
  for (size_t i = 0; i + 1 < text.words.size(); ++i) {
    if (text.words[i].text == "ANN") out.push_back(text.words[i + 1].text);
  }
  return out;
}

// Record 3 is the second label, so MOORE in the document shows that the current record was
// printed. Each command makes a document with the next number, and Print returns 'F' here, not
// 'E', because there is a result line to keep.
TEST(ReviewPrintToPdf, TestAndPrintEachMakeADocumentAndSayWhere) {
  FlowFixture f;
  testing::seedLabels(f.dir, {ann("LEE"), ann("MOORE"), ann("NASH")});
  f.reopen();
  f.printerSettings.text = "output = pdf\n";
  f.state.currentRecord = RecordNumber{3};
  EXPECT_EQ(reviewTest(f.ctx), Destination::review('F'));
  EXPECT_EQ(f.text(23, 23, 31), "1 label on 1 page: DECK-001.pdf");
  EXPECT_EQ(lastNamesAfterAnn(f.dir.bytes("DECK-001.pdf")), std::vector<std::string>{"MOORE"});
  f.type("3\r");
  EXPECT_EQ(reviewPrint(f.ctx), Destination::review('F'));
  EXPECT_EQ(f.text(23, 23, 32), "3 labels on 1 page: DECK-002.pdf");
  EXPECT_EQ(lastNamesAfterAnn(f.dir.bytes("DECK-002.pdf")).size(), 3u);
}

// On the review screen a run's result line stays until the next command,
// which clears it.
TEST(ReviewPrintToPdf, TheResultLineStaysUntilTheNextCommand) {
  FlowFixture f;
  testing::seedLabels(f.dir, {ann("LEE"), ann("MOORE"), ann("NASH")});
  f.reopen();
  f.printerSettings.text = "output = pdf\n";
  f.type("TP3\rN\x1b");
  // The result lines are gone again by the end of the run, so the screens shown on the way are
  // kept and searched for them.
  f.terminal.keepScreens = true;
  EXPECT_EQ(runReviewScreen(f.ctx, 'A'), Destination::frontMenu(7));
  bool tested = false, printed = false;
  for (const Screen& screen : f.terminal.screens) {
    tested = tested || screen.text(23, 23, 31) == "1 label on 1 page: DECK-001.pdf";
    printed = printed || screen.text(23, 23, 32) == "3 labels on 1 page: DECK-002.pdf";
  }
  EXPECT_TRUE(tested);
  EXPECT_TRUE(printed);
  // The whole width reserved for the result is checked, so no tail of a longer line can remain.
  EXPECT_EQ(f.text(23, 23, 58), std::string(58, ' ')) << "Next took the stale line away";
}

}  // namespace
}  // namespace maildeck
