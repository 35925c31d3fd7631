#include "printing/page_output.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "printing/label_printing.h"
#include "printing/line_printer.h"
#include "printing/mailing_list.h"
#include "printing/printer_settings.h"
#include "testing/printing_helpers.h"
#include "printing/stocks.h"
#include "testing/flow_fixture.h"
#include "testing/memory_files.h"
#include "testing/pdf_text.h"
#include "testing/fakes.h"
#include "testing/test_context.h"

namespace maildeck {
namespace {

using testing::AddressFields;
using testing::addressLabel;
using testing::FlowFixture;
using testing::readPdfText;
using testing::seedLabels;
using testing::TestApp;

// Settings that send each document to a new PDF file.
PrinterSettings pdfSettings() {
  PrinterSettings s;
  s.output = OutputKind::PdfFile;
  return s;
}

const std::string kPrompt = "Printer fault: fix, hit a key. <S> setup <Esc> menu";

// The labels differ in the last name alone, so ANN plus the next word tells them apart and shows
// their order.
LabelRecord person(const std::string& last) {
  return addressLabel(AddressFields{.first = "Ann", .last = last, .address1 = "9 Elm Rd",
                                    .city = "York", .state = "NY", .zip = "10001"});
}

// The names on the labels of a PDF, in the order they are laid out: every
// label here starts with ANN and its last name.
std::vector<std::string> firstLines(const std::string& pdf) {
  testing::PdfText text = readPdfText(pdf);
  EXPECT_TRUE(text.loaded);
  std::vector<std::string> out;
  // Stops one short, as each match also reads the word after it.
  for (size_t i = 0; i + 1 < text.words.size(); ++i) {
    if (text.words[i].text == "ANN") out.push_back("ANN " + text.words[i + 1].text);
  }
  return out;
}

// Whether the PDF holds the test pattern's first line.
bool isTestPattern(const std::string& pdf) {
  testing::PdfText text = readPdfText(pdf);
  for (size_t i = 0; i + 2 < text.words.size(); ++i) {
    if (text.words[i].text == "Address" && text.words[i + 1].text == "line" &&
        text.words[i + 2].text == "1") {
      return true;
    }
  }
  return false;
}

std::vector<std::string> folderEntries(const testing::TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(e.path().filename().string());
  }
  // Directory iteration has no fixed order; sorting makes the list comparable with kSetOnly, which
  // is written in sorted order.
  std::sort(names.begin(), names.end());
  return names;
}

const std::vector<std::string> kSetOnly = {"DECK.PND", "DECK.PPU", "DECK.RET"};
const std::vector<std::string> kAll = {"ANN LEE", "ANN MOORE", "ANN NASH"};

bool onFrontMenu(TestApp& app) { return app.text(20, 30, 18) == "CURRENT FILE: DECK"; }

// The whole program, with three labels and the printer settings saying PDF.
class SheetOutputRun : public ::testing::Test {
 protected:
  void SetUp() override {
    seedLabels(app.dir(), {person("LEE"), person("MOORE"), person("NASH")});
    // Set before app.start(); tests that need other settings replace the text first.
    app.printerSettings().text = "output = pdf\n";
  }
  TestApp app;
};

TEST_F(SheetOutputRun, EachDocumentIsANewFileAndTheRunSaysWhereItWent) {
  app.start();
  // A test print first: a document of its own.
  app.type("41t");
  EXPECT_EQ(app.text(23, 28, 31), "1 label on 1 page: DECK-001.pdf");
  // Enter still works in the same frame after the test print, and its document gets the next
  // number.
  app.type("\r");
  EXPECT_EQ(app.text(23, 28, 32), "3 labels on 1 page: DECK-002.pdf");
  EXPECT_EQ(app.text(24, 28, 22), "Press any key to go on");
  EXPECT_TRUE(isTestPattern(app.fileBytes("DECK-001.pdf")));
  EXPECT_TRUE(firstLines(app.fileBytes("DECK-001.pdf")).empty());
  EXPECT_EQ(firstLines(app.fileBytes("DECK-002.pdf")), kAll);
  EXPECT_TRUE(app.printer().lines().empty()) << "nothing goes to LPT1";
  app.type(" ");
  EXPECT_TRUE(onFrontMenu(app)) << app.dump();

  // The next run takes the next number and leaves the others alone.
  std::string before = app.fileBytes("DECK-002.pdf");
  app.type("41\r");
  EXPECT_EQ(app.text(23, 28, 32), "3 labels on 1 page: DECK-003.pdf");
  EXPECT_EQ(app.fileBytes("DECK-002.pdf"), before);
}

TEST_F(SheetOutputRun, AKeyDuringTheRunFinishesTheDocumentWithTheLabelsPlacedSoFar) {
  app.start();
  // Typed ahead: the run sees the x after its first label.
  app.type("41\rx");
  EXPECT_EQ(app.text(23, 28, 31), "1 label on 1 page: DECK-001.pdf");
  // A cancelled run still delivers what it has: a document with one label, not an empty or missing
  // file.
  EXPECT_EQ(firstLines(app.fileBytes("DECK-001.pdf")), std::vector<std::string>{"ANN LEE"});
}

TEST_F(SheetOutputRun, AFullDiskGivesTheFaultPromptAndAKeyWritesTheWholeDocument) {
  app.files().fail(FaultyFileSystem::Op::Replace, ioerr::kDiskFull, "DECK-001.pdf", 0, 2);
  app.start();
  app.type("41\r");
  EXPECT_EQ(app.text(22, 26, 51), kPrompt);
  EXPECT_EQ(app.cell(22, 26).fg, 31);
  EXPECT_EQ(app.text(23, 26, 12), "Disk is full");
  EXPECT_FALSE(app.dir().exists("DECK-001.pdf"));
  app.type("k");
  EXPECT_EQ(app.text(22, 26, 51), kPrompt) << "refused a second time";
  app.type("k");
  // Written whole under its name; the prompt and its reason are gone.
  EXPECT_EQ(app.text(23, 28, 32), "3 labels on 1 page: DECK-001.pdf");
  EXPECT_EQ(app.text(22, 26, 51), std::string(51, ' '));
  EXPECT_EQ(firstLines(app.fileBytes("DECK-001.pdf")), kAll);
  EXPECT_EQ(folderEntries(app.dir()).size(), kSetOnly.size() + 1);
}

TEST_F(SheetOutputRun, AMissingFolderGivesThePromptAndMadeMeanwhileTakesTheDocument) {
  const std::filesystem::path folder = app.dir().path() / "labels";
  app.printerSettings().text = "output = pdf\npdf-folder = " + folder.string() + "\n";
  app.start();
  app.type("41\r");
  EXPECT_EQ(app.text(22, 26, 51), kPrompt);
  std::filesystem::create_directory(folder);
  app.type("k");
  // The path loses its middle to fit the row; the counts and the file name stay.
  const std::string said = app.text(23, 28, 51);
  EXPECT_EQ(said.substr(0, 20), "3 labels on 1 page: ") << said;
  EXPECT_NE(said.find("..."), std::string::npos) << said;
  EXPECT_EQ(said.substr(51 - 20), "/labels/DECK-001.pdf") << said;
  EXPECT_EQ(firstLines(app.fileBytes("labels/DECK-001.pdf")), kAll);
}

TEST_F(SheetOutputRun, EscAtTheFaultPromptGivesTheDocumentUpAndTheProgramGoesOn) {
  app.printerSettings().text =
      "output = pdf\npdf-folder = " + (app.dir().path() / "gone").string() + "\n";
  app.start();
  app.type("41\r");
  EXPECT_EQ(app.text(22, 26, 51), kPrompt);
  app.type("\x1b");
  EXPECT_FALSE(app.ended()) << "Esc at a page printer's fault ends the document, not the program";
  EXPECT_EQ(app.text(23, 28, 22), "3 labels not printed: ");
  EXPECT_EQ(app.text(22, 26, 51), std::string(51, ' '));
  app.type(" ");
  EXPECT_TRUE(onFrontMenu(app)) << app.dump();
  EXPECT_EQ(folderEntries(app.dir()), kSetOnly);
  // The printing menu is there again, and a run goes on as before.
  app.type("4");
  EXPECT_EQ(app.text(2, 6, 34), "Select a PRINTING OPTION by number");
}

TEST_F(SheetOutputRun, AMistypedQueueIsPutRightOnTheSetupScreenFromTheFaultPrompt) {
  app.printerSettings().text = "output = queue\nqueue = ofice\n";
  app.spooler().refuseNext(1, "there is no print queue ofice at localhost:631");
  app.start();
  app.type("41\r");
  EXPECT_EQ(app.text(22, 26, 51), kPrompt);
  EXPECT_EQ(app.text(23, 26, 46), "there is no print queue ofice at localhost:631");
  app.type("s");
  EXPECT_EQ(app.text(2, 6, 13), "PRINTER SETUP");
  app.type("Q");
  app.press(kF4);
  app.type("office\r\r");
  // Back where the prompt was, the document sent to the queue now named, and
  // the name kept for the next start.
  ASSERT_EQ(app.spooler().jobs().size(), 1u);
  EXPECT_EQ(app.spooler().jobs()[0].queue, "office");
  EXPECT_EQ(app.text(23, 28, 41), "3 labels on 1 page: queue office, job 101");
  EXPECT_EQ(app.text(2, 6, 34), "Select a PRINTING OPTION by number");
  EXPECT_NE(app.printerSettings().text->find("queue = office"), std::string::npos);
}

TEST_F(SheetOutputRun, AQueueGetsOneJobAndARefusedJobIsSentAgainAfterTheFaultPrompt) {
  app.printerSettings().text = "output = queue\nqueue = office\n";
  app.spooler().refuseNext(1, "print queue office refused the job: paused");
  app.start();
  app.type("41\r");
  EXPECT_EQ(app.text(22, 26, 51), kPrompt);
  EXPECT_EQ(app.text(23, 26, 42), "print queue office refused the job: paused");
  EXPECT_TRUE(app.spooler().jobs().empty());
  app.type("k");
  ASSERT_EQ(app.spooler().jobs().size(), 1u);
  EXPECT_EQ(app.spooler().jobs()[0].queue, "office");
  EXPECT_EQ(app.spooler().jobs()[0].title, "DECK labels");
  EXPECT_EQ(firstLines(app.spooler().jobs()[0].pdf), kAll);
  EXPECT_EQ(app.text(23, 28, 41), "3 labels on 1 page: queue office, job 101");
  EXPECT_EQ(folderEntries(app.dir()), kSetOnly);
}

TEST_F(SheetOutputRun, EnvelopesComeFromThePrintersTrayWithNoPromptForEach) {
  app.start();
  app.type("4");
  // Three steps down from the first stock. Each envelope is a page of its own, hence three labels
  // on three pages.
  app.press(kDown, 3);  // Envelopes
  app.type("1\r");
  EXPECT_EQ(app.text(23, 28, 33), "3 labels on 3 pages: DECK-001.pdf");
  EXPECT_EQ(firstLines(app.fileBytes("DECK-001.pdf")), kAll);
  EXPECT_EQ(readPdfText(app.fileBytes("DECK-001.pdf")).pages, 3);
}

TEST_F(SheetOutputRun, ALineNotReadIsNamedAndTheOtherLinesStillHold) {
  app.printerSettings().text = "output = pdf\nsize = large\n";
  app.start();
  app.type("4");
  EXPECT_EQ(app.text(13, 3, 37), "Printer settings: line 2 not read    ");
  EXPECT_EQ(app.text(14, 3, 31), "line 2: unknown setting size   ");
  EXPECT_EQ(app.text(6, 6, 27), "P  PRINTER SETUP: PDF FILES");
  app.type("1\r");
  EXPECT_EQ(app.printer().lines().size(), 0u);
  EXPECT_NE(app.fileBytes("DECK-001.pdf"), "");
}

TEST_F(SheetOutputRun, AnUnreadableSettingsFilePrintsOnTheLinePrinterAndSaysSo) {
  app.printerSettings().text = "output = pdf\n";
  app.printerSettings().failReads(100, ioerr::kPermissionDenied);
  app.start();
  app.type("4");
  EXPECT_EQ(app.text(13, 3, 40), "Printer settings unreadable: LPT1 in use");
  EXPECT_EQ(app.text(6, 6, 22), "P  PRINTER SETUP: LPT1");
  app.type("1\r");
  EXPECT_EQ(app.printer().lines().size(), 18u);
  EXPECT_TRUE(onFrontMenu(app));
  EXPECT_EQ(folderEntries(app.dir()), kSetOnly);
}

TEST(PdfNames, TheFirstNumberNotTakenInTheFolderTheSettingsName) {
  testing::MemoryFileSystem fs;
  EXPECT_EQ(nextPdfName(fs, "", "DECK"), "DECK-001.pdf");
  fs.put("DECK-001.pdf", "x");
  fs.put("DECK-002.pdf", "x");
  // With 003 left free between taken numbers, the search must return the gap rather than 005.
  fs.put("DECK-004.pdf", "x");
  EXPECT_EQ(nextPdfName(fs, "", "DECK"), "DECK-003.pdf");
  EXPECT_EQ(nextPdfName(fs, "/srv/labels", "DECK"), "/srv/labels/DECK-001.pdf");
  // A named folder replaces the set's own, so archive/ is dropped, and the folder's trailing slash
  // is not doubled.
  EXPECT_EQ(nextPdfName(fs, "/srv/labels/", "archive/CLIENTS"), "/srv/labels/CLIENTS-001.pdf");
  // A set in another folder keeps its PDFs beside it.
  EXPECT_EQ(nextPdfName(fs, "", "archive/CLIENTS"), "archive/CLIENTS-001.pdf");
}

// A folder holding every numbered name of the set.
void fillNumbers(testing::MemoryFileSystem& fs) {
  for (int n = 1; n <= kLastPdfNumber; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "DECK-%03d.pdf", n);
    fs.put(name, "earlier");
  }
}

TEST(PdfNames, NoNameWhenEveryNumberIsTaken) {
  testing::MemoryFileSystem fs;
  fillNumbers(fs);
  EXPECT_EQ(nextPdfName(fs, "", "DECK"), std::nullopt);
  fs.remove("DECK-99999.pdf");
  EXPECT_EQ(nextPdfName(fs, "", "DECK"), "DECK-99999.pdf");
}

// The fake terminal on the test's own thread: a wait for a key once every key
// of the script has been read fails the test instead of waiting for ever.
class TimedScript : public FakeTerminal {
 public:
  std::optional<Key> readKey(double timeoutSeconds) override {
    if (timeoutSeconds < 0 && pending() == 0) throw testing::ScriptExhausted{};
    return FakeTerminal::readKey(timeoutSeconds);
  }
};

// SheetOutput on its own, on a file system in memory, with keys typed at set
// times on the fake clock (a key answers the fault prompt only once it is up).
class SheetOutputAlone : public ::testing::Test {
 protected:
  SheetOutputAlone() {
    terminal.useClock(t.clock);
    terminal.keepFrames(t.clock);
    t.state.baseName = "DECK";
    t.state.currentStock = stock::kOneAcross;
  }
  void typeAt(double seconds, std::string_view keys) {
    terminal.queueAt(start + seconds, testing::keysOf(keys));
  }
  // Whether a screen presented so far showed the text at the row and column.
  bool shown(int row, int col, const std::string& text) {
    for (const FakeTerminal::Frame& frame : terminal.frames()) {
      if (frame.screen.text(row, col, static_cast<int>(text.size())) == text) return true;
    }
    return false;
  }
  std::string row(int r) { return t.console.screen().text(r, 26, 51); }

  testing::MemoryFileSystem fs;
  TimedScript terminal;
  testing::TestContext t{terminal, fs};
  const double start = t.clock.now();
  PrinterSettings settings = pdfSettings();
};

TEST_F(SheetOutputAlone, AFolderFullOfNumberedPdfsIsAFaultAndNoneIsWrittenOver) {
  fillNumbers(fs);
  SheetOutput out(t.ctx, settings);
  printLabelBody(out, person("LEE"), "");
  typeAt(1, "\x1b");
  EXPECT_EQ(out.finishDocument(),
            "1 label not printed: folder full: DECK-001.pdf to DECK-99999.pdf taken");
  EXPECT_TRUE(shown(22, 26, kPrompt));
  EXPECT_TRUE(shown(23, 26, "folder full: DECK-001.pdf to DECK-99999.pdf taken"));
  EXPECT_EQ(fs.bytes("DECK-99999.pdf"), "earlier");
  EXPECT_EQ(fs.bytes("DECK-001.pdf"), "earlier");
}

TEST_F(SheetOutputRun, APdfFolderThatIsAFileIsNamedAsSuch) {
  app.dir().write("labels", "not a folder");
  app.printerSettings().text =
      "output = pdf\npdf-folder = " + (app.dir().path() / "labels").string() + "\n";
  app.start();
  app.type("41\r");
  EXPECT_EQ(app.text(22, 26, 51), kPrompt);
  // The reason first, the path's end last.
  EXPECT_EQ(app.text(23, 26, 24), "the PDF folder is a file");
  EXPECT_EQ(app.text(23, 26 + 51 - 7, 7), "/labels");
}

TEST_F(SheetOutputRun, ANameTakenByADanglingLinkIsPassedOver) {
  std::filesystem::create_symlink("nowhere.pdf", app.dir().path() / "DECK-001.pdf");
  app.start();
  app.type("41\r");
  EXPECT_EQ(app.text(23, 28, 32), "3 labels on 1 page: DECK-002.pdf");
  EXPECT_EQ(firstLines(app.fileBytes("DECK-002.pdf")), kAll);
  EXPECT_TRUE(std::filesystem::is_symlink(app.dir().path() / "DECK-001.pdf"));
}

// A canvas whose text cannot be drawn.
class FailingCanvas : public PdfCanvas {
 public:
  void setFontSize(double) override {}
  std::pair<double, double> measure(std::string_view) override { return {0, 0}; }
  void showText(double, double, std::string_view) override { throw PageError("cairo gave up"); }
  void outline(const std::vector<PageRect>&) override {}
  void fourStateBars(double, double, std::string_view, const FourStateBarSize&) override {}
  void nextPage() override {}
  void check() override {}
  std::string finish() override { throw PageError("cairo gave up"); }
};

// A page error is a printer fault as a write fault is: the prompt with the
// reason, a key tries again, Esc ends the program.
TEST_F(SheetOutputAlone, APageErrorGivesTheFaultPromptAndAKeyTriesAgain) {
  int made = 0;
  SheetOutput out(t.ctx, settings, [&](double w, double h) -> std::unique_ptr<PdfCanvas> {
    if (++made == 1) throw PageError("the font DejaVu Sans Mono is not installed");
    return newPdfCanvas(w, h, kLabelFont, "MAILDECK");
  });
  typeAt(1, "k");
  printLabelBody(out, person("LEE"), "");
  EXPECT_EQ(made, 2);
  EXPECT_EQ(terminal.pending(), 0u);
  EXPECT_TRUE(shown(22, 26, kPrompt));
  EXPECT_TRUE(shown(23, 26, "the font DejaVu Sans Mono is not installed"));
  EXPECT_EQ(row(22), std::string(51, ' ')) << "the prompt is gone";
  EXPECT_EQ(row(23), std::string(51, ' '));
  printLabelBody(out, person("MOORE"), "");
  EXPECT_EQ(out.finishDocument(), "2 labels on 1 page: DECK-001.pdf");
  EXPECT_EQ(firstLines(fs.bytes("DECK-001.pdf")), (std::vector<std::string>{"ANN LEE", "ANN MOORE"}));

  SheetOutput failing(t.ctx, settings,
                      [](double, double) { return std::make_unique<FailingCanvas>(); });
  typeAt(2, "\x1b");
  printLabelBody(failing, person("LEE"), "");
  EXPECT_TRUE(shown(23, 26, "cairo gave up"));
  // Given up: the rest of the document is not drawn, and no prompt asks again.
  printLabelBody(failing, person("MOORE"), "");
  EXPECT_EQ(failing.finishDocument(), "2 labels not printed: cairo gave up");
  EXPECT_EQ(terminal.pending(), 0u);
}

// A queue that keeps the program waiting: Esc gives the wait up within half a
// second, without a fault prompt; with no Esc the wait ends when the service's
// time is up, at the fault prompt.
TEST_F(SheetOutputAlone, EscEndsTheWaitForAQueueAtOnce) {
  settings.output = OutputKind::Queue;
  settings.queue = "office";
  SheetOutput out(t.ctx, settings);
  t.spooler.stallNext(t.clock, 30);
  typeAt(2, "x\x1b");
  printLabelBody(out, person("LEE"), "");
  EXPECT_EQ(out.finishDocument(), "1 label not printed: printing to queue office cancelled");
  ASSERT_TRUE(t.spooler.cancelledAt());
  EXPECT_LT(*t.spooler.cancelledAt() - (start + 2), 0.5);
  EXPECT_TRUE(shown(22, 26, "Sending to queue office; <Esc> cancels"));
  EXPECT_FALSE(shown(22, 26, kPrompt));
  EXPECT_EQ(row(22), std::string(51, ' '));
  // The other key typed meanwhile is kept for whoever reads the keyboard next.
  EXPECT_EQ(t.console.pollKey(), Key::character('x'));

  t.spooler.stallNext(t.clock, 30);
  typeAt(40, "\x1b");
  printLabelBody(out, person("LEE"), "");
  EXPECT_EQ(out.finishDocument(), "1 label not printed: the print service at localhost:631 did "
                                  "not answer in 30 s");
  EXPECT_TRUE(shown(22, 26, kPrompt));
}

// A document that cannot be completed has nothing to try again: the run ends
// saying so.
TEST_F(SheetOutputAlone, ADocumentThatCannotBeCompletedSaysSo) {
  struct DrawsNothing : FailingCanvas {
    void showText(double, double, std::string_view) override {}
  };
  SheetOutput out(t.ctx, settings, [](double, double) { return std::make_unique<DrawsNothing>(); });
  printLabelBody(out, person("LEE"), "");
  EXPECT_EQ(out.finishDocument(), "1 label not printed: cairo gave up");
  EXPECT_FALSE(fs.exists("DECK-001.pdf"));
  EXPECT_EQ(out.finishDocument(), "") << "the next document starts afresh";
}

// A file system whose replaceFile writes the file and then cannot flush its
// folder, as a disk failing at the last step does.
class FlushFails : public testing::MemoryFileSystem {
 public:
  void replaceFile(const std::string& name, std::string_view content) override {
    testing::MemoryFileSystem::replaceFile(name, content);
    throw FolderNotFlushed(ioerr::kDeviceIo, ".", "written, but flushing .: I/O error");
  }
};

TEST(SheetOutputFiles, AFolderThatCouldNotBeFlushedAfterAWholeFileIsSaidSoWithNoSecondCopy) {
  FlushFails fs;
  TimedScript terminal;
  testing::TestContext t{terminal, fs};
  t.state.baseName = "DECK";
  t.state.currentStock = stock::kOneAcross;
  SheetOutput out(t.ctx, pdfSettings());
  printLabelBody(out, person("LEE"), "");
  EXPECT_EQ(out.finishDocument(),
            "1 label on 1 page: DECK-001.pdf (written; its folder could not be flushed)");
  EXPECT_EQ(firstLines(fs.bytes("DECK-001.pdf")), std::vector<std::string>{"ANN LEE"});
  EXPECT_FALSE(fs.exists("DECK-002.pdf"));
}

}  // namespace
}  // namespace maildeck

namespace maildeck {
namespace {

// --- Intelligent Mail barcodes ---

// A run with barcodes says how many labels have one, and the next free
// serial number is in the settings file after it: the next run goes on from
// there.
TEST(SheetOutputBarcodes, TheClosingLineCountsThemAndTheNextRunGoesOnNumbering) {
  TestApp app;
  seedLabels(app.dir(), {person("LEE"), person("MOORE"), person("NASH")});
  app.printerSettings().text =
      "output = pdf\none-across = letter-20\nimb = on\nimb-service = 040\n"
      "imb-mailer-id = 123456\nimb-next-serial = 5\n";
  app.start();
  app.type("41\r");
  EXPECT_EQ(app.text(23, 28, 49), "3 labels on 1 page, 3 with barcodes: DECK-001.pdf");
  EXPECT_EQ(parsePrinterSettings(*app.printerSettings().text).settings.imbNextSerial, 8);
  app.type(" ");
  app.type("41\r");
  EXPECT_EQ(app.text(23, 28, 49), "3 labels on 1 page, 3 with barcodes: DECK-002.pdf");
  EXPECT_EQ(parsePrinterSettings(*app.printerSettings().text).settings.imbNextSerial, 11);
}

// A document given up at the fault prompt keeps the numbers its barcodes
// took as used: the next run does not print them again.
TEST(SheetOutputBarcodes, ADocumentGivenUpKeepsItsSerialNumbersUsed) {
  TestApp app;
  seedLabels(app.dir(), {person("LEE"), person("MOORE"), person("NASH")});
  app.printerSettings().text = "output = pdf\npdf-folder = " + (app.dir().path() / "gone").string() +
                               "\none-across = letter-20\nimb = on\nimb-service = 040\n"
                               "imb-mailer-id = 123456\nimb-next-serial = 5\n";
  app.start();
  app.type("41\r");
  EXPECT_EQ(app.text(22, 26, 51), kPrompt);
  app.type("\x1b");
  EXPECT_EQ(app.text(23, 28, 22), "3 labels not printed: ");
  EXPECT_EQ(parsePrinterSettings(*app.printerSettings().text).settings.imbNextSerial, 8);
}

}  // namespace
}  // namespace maildeck
