#include "printing/printer_setup.h"

#include <gtest/gtest.h>

#include "printing/mailing_list.h"
#include "printing/printer_settings.h"
#include "printing/stocks.h"
#include "testing/flow_fixture.h"

namespace maildeck {
namespace {

using testing::FlowFixture;

// What the settings file says now.
PrinterSettings saved(FlowFixture& f) {
  EXPECT_TRUE(f.printerSettings.text.has_value());
  ParsedSettings p = parsePrinterSettings(f.printerSettings.text.value_or(""));
  EXPECT_TRUE(p.whole()) << p.problems[0];
  return p.settings;
}

// Whether a screen shown during the flow had the text at row 19, column 4,
// where the setup screen says what it refused.
bool said(const FlowFixture& f, const std::string& text) {
  for (const Screen& s : f.terminal.screens) {
    if (s.text(19, 4, static_cast<int>(text.size())) == text) return true;
  }
  return false;
}

TEST(PrinterSetup, ShowsTheSettingsInForceAndEnterKeepsTheChoice) {
  FlowFixture f;
  f.printerSettings.text = "output = pdf\npdf-folder = /srv/labels\nrolodex = a4-8 1.5 -2\n";
  f.type("3office\r\r");
  runPrinterSetup(f.ctx);
  // Drawn as it was found, before the keys.
  EXPECT_EQ(f.text(2, 6, 13), "PRINTER SETUP");
  EXPECT_EQ(f.text(9, 23, 11), "/srv/labels");
  EXPECT_EQ(f.text(14, 6, 30), "C  Rolodex       a4-8         ");
  EXPECT_EQ(f.text(14, 43, 15), "1.5        -2  ");
  PrinterSettings expected;
  expected.output = OutputKind::Queue;
  expected.queue = "office";  // asked for at once, as none was named
  expected.pdfFolder = "/srv/labels";
  expected.sheetFor(stock::kRolodex) = {"a4-8", 1.5, -2};
  EXPECT_EQ(saved(f), expected);
  EXPECT_EQ(f.printerSettings.writes, 1);
}

TEST(PrinterSetup, AStockLineTakesAMakersCodeAndOffsetsAndRefusesWhatCannotBePrinted) {
  FlowFixture f;
  // A: an unknown template is refused, then L7160 with offsets is taken.
  f.type("A");
  f.press(kF4);
  f.type("nosuch\r\r\r");
  f.press(kF4);
  f.type("L7160\r");
  f.press(kF4);
  f.type("2\r");
  f.press(kF4);
  f.type("-1.5\r");
  // E: shipping labels do not fit letter-30.
  f.type("E");
  f.press(kF4);
  f.type("letter-30\r\r\r\x1b");
  f.type("\r");
  f.terminal.keepScreens = true;
  runPrinterSetup(f.ctx);
  const std::string tooSmall =
      sheetProblem({"letter-30"}, stock::kShipping).value_or("(it fits)").substr(0, 75);
  EXPECT_TRUE(said(f, "No sheet template nosuch"));
  EXPECT_TRUE(said(f, tooSmall));
  PrinterSettings expected;
  expected.sheetFor(stock::kOneAcross) = {"a4-21", 2, -1.5};
  EXPECT_EQ(saved(f), expected);
  EXPECT_EQ(f.text(12, 23, 16), "a4-21           ");
  EXPECT_EQ(f.text(16, 23, 16), "letter-6        ") << "Esc put the line back";
}

TEST(PrinterSetup, EscLeavesTheFileAsItWas) {
  FlowFixture f;
  f.printerSettings.text = "output = pdf\n";
  f.type("1\x1b");
  runPrinterSetup(f.ctx);
  EXPECT_EQ(f.printerSettings.text, "output = pdf\n");
  EXPECT_EQ(f.printerSettings.writes, 0);
}

TEST(PrinterSetup, ASettingsFileThatCannotBeWrittenSaysSoAndEnterTriesAgain) {
  FlowFixture f;
  f.printerSettings.failWrites(1, ioerr::kDiskFull);
  f.type("2\r\r");
  f.terminal.keepScreens = true;
  runPrinterSetup(f.ctx);
  EXPECT_TRUE(said(f, "Not kept: Disk is full"));
  EXPECT_EQ(saved(f).output, OutputKind::PdfFile);
  EXPECT_EQ(f.printerSettings.writes, 1);
}

TEST(PrinterSetup, AQueueNameMustBeOneTheServiceCanTake) {
  FlowFixture f;
  f.type("Qtwo words\r");
  f.press(kF4);
  f.type("ok\r3\r");
  f.terminal.keepScreens = true;
  runPrinterSetup(f.ctx);
  EXPECT_TRUE(said(f, "A queue name has no blanks"));
  EXPECT_EQ(saved(f).queue, "ok");
  EXPECT_EQ(saved(f).output, OutputKind::Queue);
}

TEST(PrinterSetup, PFromThePrintingOptionScreenAndBackShowsTheNewChoice) {
  FlowFixture f;
  f.type("p2\r\x1b");
  EXPECT_EQ(runMailingList(f.ctx, Origin::FrontMenu), Destination::frontMenu(3));
  EXPECT_EQ(f.text(6, 6, 27), "P  PRINTER SETUP: PDF FILES");
  EXPECT_EQ(f.text(2, 6, 34), "Select a PRINTING OPTION by number");
  EXPECT_EQ(saved(f).output, OutputKind::PdfFile);
}

}  // namespace
}  // namespace maildeck
