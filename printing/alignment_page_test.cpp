/*
 * Checks the alignment page by reading the finished PDF back, both its words and how dark chosen
 * spots are. The first test works out cell positions from the template's own measurements and
 * compares them with the numbers, edges and cross found on the page. The next expects SheetError
 * for unusable options. The last drives the printer setup screen with keys queued beforehand and
 * looks at where the page went.
 */
#include "printing/alignment_page.h"

#include <gtest/gtest.h>

#include "printing/printer_setup.h"
#include "printing/stocks.h"
#include "testing/flow_fixture.h"
#include "testing/pdf_text.h"

namespace maildeck {
namespace {

using testing::FlowFixture;
using testing::PdfText;
using testing::PdfWord;
using testing::readPdfText;

// The cells' numbers on the page (the caption is smaller), in order of cells.
std::vector<const PdfWord*> numbersOn(const PdfText& text) {
  std::vector<const PdfWord*> numbers;
  for (const PdfWord& w : text.words) {
    // Numbers are set in 8 points and the caption in 6, so size tells them apart. The pointers
    // lead into text.words, so text must outlive the result.
    if (std::abs(w.fontSize - 8) < 0.1) numbers.push_back(&w);
  }
  // Compared as numbers, since as text "10" would sort before "2".
  std::sort(numbers.begin(), numbers.end(), [](const PdfWord* a, const PdfWord* b) {
    return std::stoi(a->text) < std::stoi(b->text);
  });
  return numbers;
}

TEST(AlignmentPage, OnePageOfTheCellsEdgesTheirNumbersAndTheCrossMovedByTheOffset) {
  struct Case {
    std::string sheet;
    int stock;
    double dx, dy;
  };
  for (const Case& c : std::vector<Case>{{"letter-30", stock::kOneAcross, 0, 0},
                                         {"a4-21", stock::kOneAcross, 1.5, -0.8},
                                         {"letter-6", stock::kShipping, -2, 3},
                                         {"envelope-dl", stock::kEnvelopes, 0, 0}}) {
    SCOPED_TRACE(c.sheet);
    const SheetOptions options{.templateName = c.sheet, .offsetXMm = c.dx, .offsetYMm = c.dy};
    const std::string pdf = alignmentPagePdf(options, c.stock);
    PdfText text = readPdfText(pdf);
    ASSERT_TRUE(text.loaded);
    EXPECT_EQ(text.pages, 1);
    const SheetLayout layout = layOutSheet(options, c.stock);
    const SheetTemplate& t = layout.sheet;
    std::vector<const PdfWord*> numbers = numbersOn(text);
    // This has to be an ASSERT: the loop below indexes numbers by cell.
    ASSERT_EQ(static_cast<int>(numbers.size()), t.cells());
    for (int i = 0; i < t.cells(); ++i) {
      SCOPED_TRACE("cell " + std::to_string(i + 1));
      EXPECT_EQ(numbers[static_cast<size_t>(i)]->text, std::to_string(i + 1));
      // Cells run along the rows. On a4-21, with three columns, i = 4 is column 1 of row 1: x =
      // 7.21 + 66.04 + 1.5 = 74.75 mm and y = 15.15 + 38.1 - 0.8 = 52.45 mm.
      double x = t.leftMm + (i % t.columns) * t.pitchXMm + c.dx;
      double y = t.topMm + (i / t.columns) * t.pitchYMm + c.dy;
      if (t.envelope) x += layout.plan.body.x, y += layout.plan.body.y;
      EXPECT_NEAR(numbers[static_cast<size_t>(i)]->x0, x + 2, 0.5);
      EXPECT_NEAR(numbers[static_cast<size_t>(i)]->top, y + 2, 0.5);
      // The cell's left edge, in a strip below its number.
      const int edge = testing::darkestIn(pdf, 0, x - 0.5, y + 8, 1, 3);
      EXPECT_LT(edge, 200);
      EXPECT_EQ(testing::darkestIn(pdf, 0, x + 1, y + 8, 1, 3), 255) << "inside the cell";
    }
    // The cross: its arms through 10 mm, 10 mm, nothing beside them.
    const double mx = 10 + c.dx, my = 10 + c.dy;
    // Looks at the left arm and then at the lower one, each away from the crossing itself.
    EXPECT_LT(testing::darkestIn(pdf, 0, mx - 4, my - 0.3, 3, 0.6), 200);
    EXPECT_LT(testing::darkestIn(pdf, 0, mx - 0.3, my + 1, 0.6, 2), 200);
    // The strips beside the cross end 2 mm below its middle. On letter-30 that is 12 mm down, just
    // short of the first cells' top edge at 12.7 mm.
    EXPECT_EQ(testing::darkestIn(pdf, 0, mx - 4, my + 1, 3, 1), 255);
    EXPECT_EQ(testing::darkestIn(pdf, 0, mx + 1, my + 1, 3, 1), 255);
  }
}

TEST(AlignmentPage, RefusesWhatARunWouldRefuse) {
  // In turn: a name no built-in template has, a template that does not go with the stock, and an
  // offset that is too large. On letter-30 the last column ends at 211.14 mm, so 5 mm more takes
  // it past the page's 215.9 mm.
  EXPECT_THROW(alignmentPagePdf({.templateName = "letter-31"}, stock::kOneAcross), SheetError);
  EXPECT_THROW(alignmentPagePdf({.templateName = "letter-30"}, stock::kShipping), SheetError);
  EXPECT_THROW(alignmentPagePdf({.templateName = "letter-30", .offsetXMm = 5}, stock::kOneAcross),
               SheetError);
}

// From the printer setup: L prints the current stock's template with the
// offsets on the screen, kept or not yet, where the output chosen there says.
TEST(AlignmentPage, TheSetupScreenPrintsItWhereTheOutputChosenSays) {
  {
    FlowFixture f;
    f.printerSettings.text = "output = pdf\nrolodex = a4-8 1.5 -2\n";
    selectStock(f.state, stock::kRolodex);
    // Keys are queued before the screen runs: L prints the page and Esc then leaves the setup.
    f.type("L");
    f.press(kEsc);
    runPrinterSetup(f.ctx);
    EXPECT_EQ(f.text(19, 4, 52), "Alignment page of a4-8 (Rolodex): DECK-001.pdf. Hold");
    PdfText text = readPdfText(f.dir.bytes("DECK-001.pdf"));
    EXPECT_EQ(text.pages, 1);
    ASSERT_EQ(numbersOn(text).size(), 8u);
    const SheetTemplate& t = *findSheetTemplate("a4-8");
    // The first number is expected at the template's margin plus the offset plus the 2 mm inset:
    // 4.65 + 1.5 + 2 = 8.15 mm.
    EXPECT_NEAR(numbersOn(text)[0]->x0, t.leftMm + 1.5 + 2, 0.5);
    EXPECT_NEAR(numbersOn(text)[0]->top, t.topMm - 2 + 2, 0.5);
  }
  {
    // A queue chosen on the screen, not yet kept.
    FlowFixture f;
    // 3 chooses the queue, the name up to the return key is its name, and L prints with that
    // choice.
    f.type("3office\rL");
    f.press(kEsc);
    runPrinterSetup(f.ctx);
    ASSERT_EQ(f.spooler.jobs().size(), 1u);
    EXPECT_EQ(f.spooler.jobs()[0].queue, "office");
    EXPECT_EQ(readPdfText(f.spooler.jobs()[0].pdf).pages, 1);
    // Printing the page must not store the settings as a side effect.
    EXPECT_FALSE(f.printerSettings.text.has_value());
  }
  {
    FlowFixture f;
    f.type("L");
    f.press(kEsc);
    runPrinterSetup(f.ctx);
    // With no settings given the output is the line printer, so the message explains the refusal
    // and neither the queue nor the printer receives anything.
    EXPECT_EQ(f.text(19, 4, 40), "An alignment page is printed on a page p");
    EXPECT_TRUE(f.spooler.jobs().empty());
    EXPECT_TRUE(f.printer.lines().empty());
  }
}

}  // namespace
}  // namespace maildeck
