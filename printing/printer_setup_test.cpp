#include "printing/printer_setup.h"

#include <gtest/gtest.h>

#include "printing/mailing_list.h"
#include "printing/printer_settings.h"
#include "printing/sheet_templates.h"
#include "printing/stocks.h"
#include "platform/settings_file.h"
#include "testing/flow_fixture.h"

namespace maildeck {
namespace {

using testing::FlowFixture;

std::string padded(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.append(width - out.size(), ' ');
  return out;
}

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

// Whether a screen shown during the flow had the text on its message rows,
// broken over them as it may be.
bool saidAnywhere(const FlowFixture& f, const std::string& text) {
  for (const Screen& s : f.terminal.screens) {
    std::string rows;
    for (int row = 19; row <= 21; ++row) rows += s.text(row, 4, 75) + " ";
    std::string words;
    for (char c : rows) {
      if (c != ' ' || (!words.empty() && words.back() != ' ')) words += c;
    }
    if (words.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(PrinterSetup, ShowsTheSettingsInForceAndEnterKeepsTheChoice) {
  FlowFixture f;
  f.printerSettings.text = "output = pdf\npdf-folder = /srv/labels\nrolodex = a4-8 1.5 -2\n";
  // The 3 opens the name field by itself, the first Enter ends that field and the second keeps the
  // settings.
  f.type("3office\r\r");
  runPrinterSetup(f.ctx);
  // Drawn as it was found, before the keys.
  EXPECT_EQ(f.text(2, 6, 13), "PRINTER SETUP");
  EXPECT_EQ(f.text(9, 23, 11), "/srv/labels");
  // Rolodex is stock 3, so its row is 12 + 3 - 1.
  EXPECT_EQ(f.text(14, 6, 30), "C  Rolodex       a4-8         ");
  // The second offset starts 11 cells on, at column 54.
  EXPECT_EQ(f.text(14, 43, 15), "1.5        -2  ");
  PrinterSettings expected;
  expected.output = OutputKind::Queue;
  expected.queue = "office";  // asked for at once, as none was named
  expected.pdfFolder = "/srv/labels";
  expected.sheetFor(stock::kRolodex) = {"a4-8", 1.5, -2};
  EXPECT_EQ(saved(f), expected);
  // The Enter that ended the name field wrote nothing.
  EXPECT_EQ(f.printerSettings.writes, 1);
}

// O turns ZIP order on and off; G steps through the group breaks, in ZIP
// order only, and index order has none.
TEST(PrinterSetup, OrderAndGroupsAreChosenWithOAndG) {
  struct Case {
    const char* keys;
    PrintOrder order;
    int breakDigits;
    const char* shown;  // row 10 from column 6
  };
  for (const Case& c : std::vector<Case>{
           {"o", PrintOrder::Zip, 0,
            "O  Order:        ZIP CODE            G  Groups: NONE"},
           {"og", PrintOrder::Zip, 3,
            "O  Order:        ZIP CODE            G  Groups: NEW SHEET: 3 DIGITS"},
           {"oggg", PrintOrder::Zip, 0,
            "O  Order:        ZIP CODE            G  Groups: NONE"},
           {"oggo", PrintOrder::Index, 0,
            "O  Order:        INDEX               G  Groups: NONE"},
       }) {
    FlowFixture f;
    f.type(std::string(c.keys) + "\r");
    runPrinterSetup(f.ctx);
    EXPECT_EQ(f.text(10, 6, 73), padded(c.shown, 73)) << c.keys;
    EXPECT_EQ(saved(f).order, c.order) << c.keys;
    EXPECT_EQ(saved(f).breakDigits, c.breakDigits) << c.keys;
  }
  FlowFixture refused;
  refused.type("g\r");
  refused.terminal.keepScreens = true;
  runPrinterSetup(refused.ctx);
  EXPECT_TRUE(said(refused, "Groups of ZIP codes go with ZIP order: press O first."));
  EXPECT_EQ(refused.tones(), std::vector<Tone>{Tone::Error});
  EXPECT_EQ(saved(refused).breakDigits, 0);
}

TEST(PrinterSetup, AStockLineTakesATemplateFromTheListAndGoesBackToTheFieldItRefused) {
  FlowFixture f;
  // A: the list narrowed by a maker's code takes a4-21; a refused offset is
  // typed again in its own field, not in the sheet's.
  f.type("AL7160\r");
  f.press(kF4);
  f.type("-0,8\r");
  f.press(kF4);
  f.type("2\r");
  f.press(kF4);
  f.type("-1.5\r");
  // E: shipping labels do not fit letter-30: back to the list, saying why;
  // Esc there puts the line back.
  f.type("Eletter-30\r\r\r\x1b");
  f.type("\r");
  f.terminal.keepScreens = true;
  runPrinterSetup(f.ctx);
  const std::string tooSmall =
      sheetProblem({"letter-30"}, stock::kShipping).value_or("(it fits)").substr(0, 60);
  EXPECT_TRUE(said(f, "An offset is a number of millimetres"));
  EXPECT_TRUE(said(f, tooSmall));
  PrinterSettings expected;
  expected.sheetFor(stock::kOneAcross) = {"a4-21", 2, -1.5};
  EXPECT_EQ(saved(f), expected);
  EXPECT_EQ(f.text(12, 23, 19), "a4-21              ");
  EXPECT_EQ(f.text(16, 23, 19), "letter-6           ") << "Esc put the line back";
}

TEST(PrinterSetup, TheTemplateListNarrowsAsTypedAndTheArrowsMoveThroughIt) {
  std::vector<std::string> letters;
  for (const SheetTemplate& t : sheetTemplates()) {
    if (t.name.find("letter") != std::string::npos) letters.push_back(t.name);
  }
  ASSERT_GE(letters.size(), 3u);
  FlowFixture f;
  // The bar starts on the template in force (letter-30), a letter typed after
  // a blank list is refused, Backspace widens the list again.
  f.type("Alet");
  f.press(kHome);
  f.press(kDown, 2);
  f.press(kUp);
  f.type("\r\r\r");
  f.type("Bzzzzqq");
  f.press(kBackspace, 7);
  f.type("\x1b\r");
  f.terminal.keepScreens = true;
  runPrinterSetup(f.ctx);
  EXPECT_EQ(saved(f).sheetFor(stock::kOneAcross).templateName, letters[1]);
  bool listed = false, none = false;
  for (const Screen& screen : f.terminal.screens) {
    listed = listed || screen.text(20, 4, static_cast<int>(letters[0].size())) == letters[0];
    none = none || screen.text(20, 4, 10) == "(none has ";
  }
  EXPECT_TRUE(listed);
  EXPECT_TRUE(none);
}

TEST(PrinterSetup, AFolderLongerThanItsFieldIsKeptWholeWithTildeAndAccents) {
  const std::string longFolder = "/srv/" + std::string(100, 'x') + "/club/labels/2024";
  ASSERT_EQ(longFolder.size(), 122u);
  FlowFixture f;
  f.type("F" + longFolder + "\r\r");
  f.terminal.keepScreens = true;
  runPrinterSetup(f.ctx);
  EXPECT_EQ(saved(f).pdfFolder, longFolder);
  // Shown in its field with the middle left out, the end kept.
  EXPECT_EQ(f.text(9, 23, 54).substr(0, 5), "/srv/");
  EXPECT_EQ(f.text(9, 23, 54).substr(54 - 17), "/club/labels/2024");

  // "~" is typed, and stands for the home folder; é is kept in UTF-8.
  FlowFixture g;
  g.type("F~/\x82tiquettes\r\r");
  runPrinterSetup(g.ctx);
  EXPECT_EQ(saved(g).pdfFolder, "/home/user/\xc3\xa9tiquettes");
  EXPECT_NE(g.printerSettings.text->find("pdf-folder = /home/user/\xc3\xa9tiquettes\n"), std::string::npos);
  EXPECT_EQ(g.text(9, 23, 21), "/home/user/\x82tiquettes");
}

TEST(PrinterSetup, AFolderWithALetterTheScreenLacksIsKeptUnlessChanged) {
  FlowFixture f;
  f.printerSettings.text = "pdf-folder = /srv/\xc5\x91r\xc3\xa9s\n";  // ő is not in code page 437
  f.type("F\r\r");
  runPrinterSetup(f.ctx);
  EXPECT_EQ(saved(f).pdfFolder, "/srv/\xc5\x91r\xc3\xa9s");
  EXPECT_EQ(f.printerSettings.text->rfind("pdf-folder = /srv/\xc5\x91r\xc3\xa9s\n", 0), 0u)
      << "the line stays as it was";
}

TEST(PrinterSetup, TheQueueComesFromTheServicesListAndANameItLacksIsRefused) {
  FlowFixture f;
  f.spooler.setQueues({{"alpha", "office", "zeta"}, "office"});
  f.printerSettings.text = "output = queue\nqueue = ofice\n";
  // Enter refuses the mistyped name; Q lists the queues with the bar on the
  // default, Down takes the next.
  f.type("\rQ");
  f.press(kDown);
  f.type("\r\r");
  f.terminal.keepScreens = true;
  runPrinterSetup(f.ctx);
  EXPECT_TRUE(said(f, "The print service has no queue ofice (Q lists those it has)."));
  bool marked = false;
  for (const Screen& screen : f.terminal.screens) {
    marked = marked || screen.text(21, 4, 17) == "office  (default)";
  }
  EXPECT_TRUE(marked);
  EXPECT_EQ(saved(f).queue, "zeta");
  EXPECT_EQ(f.printerSettings.writes, 1);
}

TEST(PrinterSetup, AFileWithALineNotReadIsSavedBackWithItsGoodLines) {
  FlowFixture f;
  f.printerSettings.text =
      "# kept by hand\noutput = pdf\npdf-folder = ~/labels\nrolodex = a4-99\ncolour = red\n";
  f.type("\r");
  f.terminal.keepScreens = true;
  runPrinterSetup(f.ctx);
  EXPECT_TRUE(said(f, "Printer settings: lines 4 and 5 not read (line 4: no sheet template a4-99;"));
  EXPECT_EQ(f.printerSettings.text,
            "# kept by hand\noutput = pdf\npdf-folder = ~/labels\nrolodex = card-8 0 0\n"
            "# not read: colour = red\nqueue = \none-across = letter-30 0 0\n"
            "two-across = letter-30 0 0\nenvelopes = envelope-10 0 0\nshipping = letter-6 0 0\n"
            "order = index\nbreak = none\n");
}

// A settings file that another program rewrites once the screen has read it.
class ChangingSettingsFile : public MemorySettingsFile {
 public:
  std::optional<std::string> read() override {
    std::optional<std::string> now = MemorySettingsFile::read();
    if (++reads_ == 1) text = "output = pdf\n# the other program's\n";
    return now;
  }

 private:
  int reads_ = 0;
};

TEST(PrinterSetup, EnterAsksBeforeWritingOverAFileAnotherProgramChanged) {
  for (bool confirm : {false, true}) {
    FlowFixture f;
    ChangingSettingsFile file;
    file.text = "output = line-printer\n";
    Context ctx{f.ctx.console, f.ctx.speaker, f.ctx.printer, f.ctx.fs, f.ctx.files,
                f.ctx.state,   f.ctx.screenState, f.ctx.spooler, file,
                f.ctx.setStateFiles};
    f.type(confirm ? "3box\r\r\r" : "3box\r\r\x1b");
    f.terminal.keepScreens = true;
    f.spooler.setQueues({{"box"}, ""});
    runPrinterSetup(ctx);
    EXPECT_TRUE(said(f, "Another program has changed " + file.path()));
    if (!confirm) {
      EXPECT_EQ(file.text, "output = pdf\n# the other program's\n");
      EXPECT_EQ(file.writes, 0);
      continue;
    }
    // Written over the other program's file, its lines kept where they can be.
    EXPECT_EQ(file.text, "output = queue\n# the other program's\nqueue = box\npdf-folder = \n"
                         "one-across = letter-30 0 0\ntwo-across = letter-30 0 0\n"
                         "rolodex = card-8 0 0\nenvelopes = envelope-10 0 0\nshipping = letter-6 0 0\n"
                         "order = index\nbreak = none\n");
  }
}

TEST(PrinterSetup, ASettingsFileLinkedToAFileOfTheSetIsNeitherReadNorWritten) {
  for (const char* target : {"DECK.PPU", "DECK.PND"}) {
    FlowFixture f;
    const std::filesystem::path conf = f.dir.path() / "printer.conf";
    std::filesystem::create_symlink(f.dir.path() / target, conf);
    const std::string before = f.dir.bytes(target);
    UserSettingsFile file(conf.string(), "/home/user");
    Context ctx{f.ctx.console, f.ctx.speaker, f.ctx.printer, f.ctx.fs, f.ctx.files,
                f.ctx.state,   f.ctx.screenState, f.ctx.spooler, file,
                f.ctx.setStateFiles};
    f.type("2\r\x1b");
    f.terminal.keepScreens = true;
    runPrinterSetup(ctx);
    EXPECT_TRUE(said(f, "Printer settings are a set's file: LPT1 in use")) << target;
    EXPECT_TRUE(saidAnywhere(f, conf.string() + " is a file of the label set DECK")) << target;
    EXPECT_EQ(f.dir.bytes(target), before) << target;
    EXPECT_TRUE(std::filesystem::is_symlink(conf));
    EXPECT_THROW(savePrinterSettings(ctx, PrinterSettings{}), SettingsFileOfSet);
    EXPECT_EQ(f.dir.bytes(target), before) << target;
  }
}

TEST(PrinterSetup, EscLeavesTheFileAsItWas) {
  FlowFixture f;
  f.printerSettings.text = "output = pdf\n";
  f.type("1\x1b");
  runPrinterSetup(f.ctx);
  // The raw text is compared, so even a rewrite with the same meaning would show.
  EXPECT_EQ(f.printerSettings.text, "output = pdf\n");
  EXPECT_EQ(f.printerSettings.writes, 0);
}

TEST(PrinterSetup, ASettingsFileThatCannotBeWrittenSaysSoAndEnterTriesAgain) {
  FlowFixture f;
  f.printerSettings.failWrites(1, ioerr::kDiskFull);
  // The first Enter meets the full disk and the second writes the same choice without its being
  // made again.
  f.type("2\r\r");
  f.terminal.keepScreens = true;
  runPrinterSetup(f.ctx);
  EXPECT_TRUE(said(f, "Not kept: Disk is full"));
  EXPECT_EQ(saved(f).output, OutputKind::PdfFile);
  // Two attempts but a count of one: the failed write is not counted.
  EXPECT_EQ(f.printerSettings.writes, 1);
}

TEST(PrinterSetup, AQueueNameMustBeOneTheServiceCanTake) {
  FlowFixture f;
  // The refused name stays in the field, hence the F4 before "ok". By the time 3 is pressed a
  // queue is named, so no field opens and the next Enter keeps the settings.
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
  // Enter leaves the setup screen, and Esc then leaves the printing option screen, which has been
  // drawn again with the new choice.
  f.type("p2\r\x1b");
  EXPECT_EQ(runMailingList(f.ctx, Origin::FrontMenu), Destination::frontMenu(3));
  EXPECT_EQ(f.text(6, 6, 27), "P  PRINTER SETUP: PDF FILES");
  EXPECT_EQ(f.text(2, 6, 34), "Select a PRINTING OPTION by number");
  EXPECT_EQ(saved(f).output, OutputKind::PdfFile);
}

}  // namespace
}  // namespace maildeck

namespace maildeck {
namespace {

// --- Intelligent Mail barcode row ---

// I walks the barcode's fields; each one that cannot be used is said and
// asked again, and Enter keeps them all.
TEST(PrinterSetupBarcode, EachFieldIsAskedAgainUntilItCanBeUsed) {
  FlowFixture f;
  f.printerSettings.text = "one-across = letter-20\ntwo-across = letter-20\n";
  f.type("I");
  f.press(kF4);
  f.type("YES\r");  // neither ON nor OFF
  f.press(kF4);
  f.type("ON\r");
  f.press(kF4);
  f.type("07\r");  // a second digit over 4
  f.press(kF4);
  f.type("01\r");
  f.press(kF4);
  f.type("40\r");
  f.press(kF4);
  f.type("040\r");
  f.press(kF4);
  f.type("1234567\r");
  f.press(kF4);
  f.type("123456789\r");
  f.press(kF4);
  f.type("ABOVE\r\r");
  f.terminal.keepScreens = true;
  runPrinterSetup(f.ctx);
  for (const char* refusal : {"Type ON or OFF.", "The barcode ID is 2 digits",
                              "The service type ID is 3 digits.", "The Mailer ID is 6 or 9 digits."}) {
    EXPECT_TRUE(said(f, refusal)) << refusal;
  }
  PrinterSettings s = saved(f);
  EXPECT_TRUE(s.imb);
  EXPECT_EQ(s.imbBarcodeId, "01");
  EXPECT_EQ(s.imbService, "040");
  EXPECT_EQ(s.imbMailerId, "123456789");
  EXPECT_TRUE(s.imbAbove);
  EXPECT_EQ(f.text(17, 6, 69),
            "I  Barcode:      ON    ID 01  Service 040  Mailer ID 123456789  ABOVE");
}

// A sheet that cannot hold the address and the bars is named, and the row
// goes back to its first field; Esc leaves the row as it was. The serial
// numbers a batch run gave out meanwhile are never written back down.
TEST(PrinterSetupBarcode, ASheetWithoutRoomIsNamedAndEscLeavesTheRow) {
  FlowFixture f;
  f.printerSettings.text = "imb-next-serial = 9\n";
  f.type("I");
  f.press(kF4);
  f.type("ON\r\r");
  f.press(kF4);
  f.type("040\r");
  f.press(kF4);
  f.type("123456\r\r");
  f.press(kEsc);
  f.type("\r");
  f.terminal.keepScreens = true;
  runPrinterSetup(f.ctx);
  EXPECT_TRUE(saidAnywhere(f, "letter-30 cannot hold an Intelligent Mail barcode"));
  PrinterSettings s = saved(f);
  EXPECT_FALSE(s.imb);
  EXPECT_EQ(s.imbMailerId, "");
  EXPECT_EQ(s.imbNextSerial, 9);
}

}  // namespace
}  // namespace maildeck
