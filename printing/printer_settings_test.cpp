/*
 * Tests of the printer settings, from the text of the settings file to the struct and back. Most
 * cases hand text to parsePrinterSettings and compare the whole struct with one built from the
 * defaults, so a key changed by accident shows as well as the one under test. Others send a struct
 * through formatPrinterSettings and parse the result again, or go through loadPrinterSettings with
 * a settings file held in memory by the test context. The case about files of the open set works
 * in a real folder, because it needs links. The barcode keys have a group of their own at the end.
 */
#include "printing/printer_settings.h"

#include <gtest/gtest.h>

#include "printing/stocks.h"
#include "platform/settings_file.h"
#include "testing/fakes.h"
#include "testing/flow_fixture.h"
#include "testing/memory_files.h"
#include "testing/test_context.h"

namespace maildeck {
namespace {

TEST(PrinterSettings, TheDefaultsPrintOnTheLinePrinterAndEachStocksSheetFitsIt) {
  PrinterSettings d;
  EXPECT_EQ(d.output, OutputKind::LinePrinter);
  for (int stock = 1; stock <= stock::kCount; ++stock) {
    // The stock's key is added to the message, since a failure inside the loop would not otherwise
    // say which stock it was.
    EXPECT_EQ(sheetProblem(d.sheetFor(stock), stock), std::nullopt) << stockInfo(stock).key;
  }
}

TEST(PrinterSettings, WhatIsWrittenReadsBackTheSame) {
  PrinterSettings s;
  s.output = OutputKind::Queue;
  s.queue = "office-laser";
  s.pdfFolder = "/home/ann/My Labels";
  // Two decimals and a negative whole number: a writer that rounded to one decimal would give 1.3
  // or 1.2 here, and the comparison of the whole struct would fail.
  s.sheetFor(stock::kOneAcross) = {"a4-21", 1.25, -2};  // kept to the last digit
  s.sheetFor(stock::kShipping) = {"a4-8", 0, 0.5};
  ParsedSettings back = parsePrinterSettings(formatPrinterSettings(s));
  // The message after << is only evaluated when the check fails, so problems[0] is not touched
  // while the list is empty.
  EXPECT_TRUE(back.whole()) << back.problems[0];
  EXPECT_EQ(back.settings, s);
}

// The runs' order and group breaks: read, written back, and refused when
// they are not one of their words.
TEST(PrinterSettings, OrderAndBreakAreKeptAndOnlyTheirWordsAreRead) {
  ParsedSettings p = parsePrinterSettings("order = zip\nbreak = 3\n");
  EXPECT_TRUE(p.whole()) << p.problems[0];
  EXPECT_EQ(p.settings.order, PrintOrder::Zip);
  EXPECT_EQ(p.settings.breakDigits, 3);
  EXPECT_EQ(parsePrinterSettings(formatPrinterSettings(p.settings)).settings, p.settings);
  // The newline in front ties the match to the start of a line, and the joined text also fixes
  // that break follows directly after order.
  EXPECT_NE(formatPrinterSettings(p.settings).find("\norder = zip\nbreak = 3\n"), std::string::npos);
  // Neither text has an order line: break is read by itself, whatever the order in force, and a
  // last line without a newline counts too.
  EXPECT_EQ(parsePrinterSettings("break = none").settings.breakDigits, 0);
  EXPECT_EQ(parsePrinterSettings("break = 5").settings.breakDigits, 5);
  struct Case {
    const char* text;
    const char* problem;
  };
  // The value is matched as a word and not as a number, which is why 03 is refused although 3 is
  // accepted.
  for (const Case& c : std::vector<Case>{{"order = zipcode", "order is index or zip"},
                                         {"order =", "order is index or zip"},
                                         {"break = 4", "break is none, 3 or 5"},
                                         {"break = 03", "break is none, 3 or 5"}}) {
    // The two good lines set values other than the defaults, so a bad line that reset its key
    // would show. They also put the bad line third, which is the number the problem must give.
    ParsedSettings bad = parsePrinterSettings(std::string("order = zip\nbreak = 5\n") + c.text);
    // This has to stop the test when it fails, because the next line indexes problems[0].
    ASSERT_EQ(bad.problems.size(), 1u) << c.text;
    EXPECT_EQ(bad.problems[0], std::string("line 3: ") + c.problem) << c.text;
    // The good lines before still count.
    EXPECT_EQ(bad.settings.order, PrintOrder::Zip);
    EXPECT_EQ(bad.settings.breakDigits, 5);
  }
}

// The file's lines for the stocks, as every earlier settings file has them;
// each key is also the stock's name on the command line.
TEST(PrinterSettings, EachStockIsWrittenUnderItsKey) {
  const std::string text = formatPrinterSettings(PrinterSettings{});
  // An empty value still leaves the blank after the equals sign, as in "queue = ", and both
  // offsets are written even when they are 0. Being one string, this also fixes the order of the
  // keys.
  EXPECT_NE(text.find("output = line-printer\nqueue = \npdf-folder = \n"
                      "one-across = letter-30 0 0\ntwo-across = letter-30 0 0\n"
                      "rolodex = card-8 0 0\nenvelopes = envelope-10 0 0\n"
                      "shipping = letter-6 0 0\n"),
            std::string::npos)
      << text;
  // stockNumber must undo stockInfo's key for each number from 1 to kCount.
  for (int stock = 1; stock <= stock::kCount; ++stock) {
    EXPECT_EQ(stockNumber(stockInfo(stock).key), stock);
  }
  // A name that is no key gives 0, which is never a stock's number as they start at 1. The key is
  // spelled with a hyphen, so the form with a blank is not found.
  EXPECT_EQ(stockNumber("one across"), 0);
}

TEST(PrinterSettings, KeysLeftOutKeepTheirDefaultsAndAMakersCodeNamesItsTemplate) {
  ParsedSettings p = parsePrinterSettings(
      "# comment\n\n  output = pdf  \r\nrolodex = 5385\none-across=L7160 -1 +2.25\n");
  EXPECT_TRUE(p.whole());
  PrinterSettings expected;
  expected.output = OutputKind::PdfFile;
  // What is kept is the template's own name and not the code that was typed: 5385 becomes card-8
  // and L7160 becomes a4-21. Offsets left out are 0, and a plus sign is accepted.
  expected.sheetFor(stock::kRolodex) = {"card-8", 0, 0};
  expected.sheetFor(stock::kOneAcross) = {"a4-21", -1, 2.25};
  EXPECT_EQ(p.settings, expected);
  EXPECT_EQ(parsePrinterSettings("").settings, PrinterSettings{});
}

TEST(PrinterSettings, ALineNotReadSaysWhichLineAndWhyAndLeavesItsKeyAsItWas) {
  struct Case {
    std::string text;
    std::string problem;  // its start
  };
  const Case cases[] = {
      {"output = fax\n", "line 1: output is"},
      {"output = pdf\ncolour = red\n", "line 2: unknown setting colour"},
      {"output pdf\n", "line 1: no \"=\""},
      {"one-across = a4-99\n", "line 1: no sheet template a4-99"},
      {"one-across = a4-21 1\n", "line 1: give a template"},
      {"one-across = a4-21 1 x\n", "line 1: an offset is not a number"},
      {"one-across = a4-21 nan 0\n", "line 1: an offset is not a number"},
      {"one-across = a4-21 500 0\n", "line 1: offsets are at most"},
      // A label pushed off the page, and a stock that does not fit its sheet.
      {"\none-across = a4-21 60 0\n", "line 2: "},
      {"shipping = letter-30\n", "line 1: "},
      {"queue = two words\n", "line 1: not a print queue name"},
      {"output = queue\n", "line 1: output is queue, and no queue is named"},
      {"pdf-folder = a\x01z\n", "line 1: a control character"},
  };
  for (const Case& c : cases) {
    ParsedSettings p = parsePrinterSettings(c.text);
    ASSERT_EQ(p.problems.size(), 1u) << c.text;
    // rfind with position 0 can only match at the very start, so this asks whether the problem
    // begins with the given text.
    EXPECT_EQ(p.problems[0].rfind(c.problem, 0), 0u) << c.text << " gave: " << p.problems[0];
    PrinterSettings expected;
    // Only one case has a good line before its bad one, and that line must still take effect. In
    // the others the result is the plain defaults.
    if (c.text.rfind("output = pdf", 0) == 0) expected.output = OutputKind::PdfFile;
    EXPECT_EQ(p.settings, expected) << c.text;
  }
}

TEST(PrinterSettings, LoadingMeansTheLinePrinterUnlessTheFileCanBeUsed) {
  testing::MemoryFileSystem fs;
  FakeTerminal terminal;
  testing::TestContext t(terminal, fs);
  // No file: the defaults, and nothing to say.
  LoadedSettings none = loadPrinterSettings(t.ctx);
  EXPECT_EQ(none.settings, PrinterSettings{});
  EXPECT_EQ(none.notice, "");
  EXPECT_EQ(none.problem, "");

  t.printerSettings.text = "output = pdf\npdf-folder = /srv/labels\n";
  LoadedSettings good = loadPrinterSettings(t.ctx);
  EXPECT_EQ(good.settings.output, OutputKind::PdfFile);
  EXPECT_EQ(good.settings.pdfFolder, "/srv/labels");
  EXPECT_EQ(good.notice, "");

  // A line that cannot be read takes nothing from the others.
  t.printerSettings.text = "output = pdf\nrolodex = nothing-like-it\npdf-folder = ~/labels\n";
  LoadedSettings damaged = loadPrinterSettings(t.ctx);
  PrinterSettings expected;
  expected.output = OutputKind::PdfFile;
  expected.pdfFolder = "/home/user/labels";
  EXPECT_EQ(damaged.settings, expected);
  EXPECT_EQ(damaged.notice, "Printer settings: line 2 not read");
  EXPECT_EQ(damaged.problem, "line 2: no sheet template nothing-like-it");
  // The text is handed over as it was read, bad line included, because the setup screen compares
  // it with a later read to notice a change by another program.
  EXPECT_EQ(damaged.text, t.printerSettings.text);

  // The text from the step before is still in place, so the defaults below come from the failed
  // read and not from an empty file.
  t.printerSettings.failReads(1, ioerr::kPermissionDenied);
  LoadedSettings unreadable = loadPrinterSettings(t.ctx);
  EXPECT_EQ(unreadable.settings, PrinterSettings{});
  EXPECT_EQ(unreadable.notice, "Printer settings unreadable: LPT1 in use");
  EXPECT_NE(unreadable.problem, "");
}

TEST(PrinterSettings, TheFileIsReadWholeUpToItsBoundAndABiggerOneIsRefused) {
  testing::MemoryFileSystem fs;
  FakeTerminal terminal;
  testing::TestContext t(terminal, fs);
  // The last line ends at the bound: it is read whole, not cut.
  const std::string last = "one-across = letter-30 1.5 2\n";
  // The last line is 29 bytes and the newline before it 1, so the filler is the bound less 30.
  // Being all "#", it reads as one long comment line.
  std::string text = std::string(kMaxSettingsFileBytes - last.size() - 1, '#') + "\n" + last;
  ASSERT_EQ(text.size(), kMaxSettingsFileBytes);
  t.printerSettings.text = text;
  LoadedSettings whole = loadPrinterSettings(t.ctx);
  EXPECT_EQ(whole.notice, "");
  EXPECT_EQ(whole.settings.sheetFor(stock::kOneAcross), (StockSheet{"letter-30", 1.5, 2}));

  // One byte more, and only a comment character at that, refuses the whole file: the offsets that
  // were read above are back at their defaults.
  t.printerSettings.text = text + "#";
  LoadedSettings over = loadPrinterSettings(t.ctx);
  EXPECT_EQ(over.settings, PrinterSettings{});
  EXPECT_EQ(over.notice, "Printer settings not read: LPT1 in use");
  EXPECT_NE(over.problem.find("is over 1 MB"), std::string::npos);
  // With this false, and the file unchanged since, the setup screen saves without a base, so none
  // of the refused text is carried into the new file.
  EXPECT_FALSE(over.keepLines);
}

TEST(PrinterSettings, NothingIsWrittenOntoAFileOfTheOpenSet) {
  testing::FlowFixture f;
  const std::filesystem::path root = f.dir.path();
  // One link of each sort: a symbolic link can be followed to its target, but a hard link is just
  // another name for the same file and has no target path to compare.
  std::filesystem::create_symlink(root / "DECK.PPU", root / "DECK-001.pdf");
  std::filesystem::create_hard_link(root / "DECK.RET", root / "out.pdf");
  EXPECT_THROW(refuseFileOfSet(f.ctx, "DECK-001.pdf"), IoError);
  EXPECT_THROW(refuseFileOfSet(f.ctx, (root / "out.pdf").string()), IoError);
  // Nothing by this name is made here, and sharing the set's name is no reason to refuse it.
  EXPECT_NO_THROW(refuseFileOfSet(f.ctx, "DECK-002.pdf"));
  // If nothing were thrown, this block would pass without checking the message; the same call
  // under EXPECT_THROW above covers that.
  try {
    refuseFileOfSet(f.ctx, "DECK-001.pdf");
  } catch (const IoError& e) {
    EXPECT_EQ(describe(e), "Permission denied (DECK-001.pdf is a file of the label set DECK)");
  }
}

TEST(PrinterSettings, SavingKeepsEachLineThatStillSaysWhatIsInForce) {
  const std::string base =
      "# mine\r\noutput=pdf\r\npdf-folder = ~/labels\nrolodex = 5385\nqueue = a\nqueue = b\n"
      "bad line\nrolodex = nosuch\n";
  ParsedSettings read = parsePrinterSettings(base, true, "/home/ann");
  // The two are "bad line", which has no equals sign, and the second rolodex line, whose template
  // is unknown. The first rolodex line stays in force.
  EXPECT_EQ(read.problems.size(), 2u);
  PrinterSettings s = read.settings;
  EXPECT_EQ(s.pdfFolder, "/home/ann/labels");
  EXPECT_EQ(s.queue, "b");
  s.sheetFor(stock::kOneAcross).offsetXMm = 1.5;
  // The first queue line said a while b is in force, so it is rewritten, and both lines now read
  // b. "rolodex = 5385" still means card-8 and stays, while the unread rolodex line has a known
  // key and gets "card-8 0 0". Lines ending in a carriage return keep it. The changed one-across
  // was not in the file, so it follows at the end with the other missing keys.
  EXPECT_EQ(formatPrinterSettings(s, base, "/home/ann"),
            "# mine\r\noutput=pdf\r\npdf-folder = ~/labels\nrolodex = 5385\nqueue = b\nqueue = b\n"
            "# not read: bad line\nrolodex = card-8 0 0\none-across = letter-30 1.5 0\n"
            "two-across = letter-30 0 0\nenvelopes = envelope-10 0 0\nshipping = letter-6 0 0\n"
            "order = index\nbreak = none\n");
}

// A lone 0x90 cannot start a UTF-8 letter, so the folder is taken as code page 437, where it is É.
// The bytes 0xC3 0x89 would also be two characters in that code page, so UTF-8 has to be tried
// first.
TEST(PrinterSettings, AFolderInCodePage437IsReadAsTheLettersItShows) {
  // "Étiquettes" as an earlier setup wrote it, and in UTF-8.
  EXPECT_EQ(parsePrinterSettings("pdf-folder = /srv/\x90tiquettes\n").settings.pdfFolder,
            "/srv/\xc3\x89tiquettes");
  EXPECT_EQ(parsePrinterSettings("pdf-folder = /srv/\xc3\x89tiquettes\n").settings.pdfFolder,
            "/srv/\xc3\x89tiquettes");
  struct Case {
    const char* path;
    const char* expanded;
  };
  // Only a "~" that is the whole path or stands right before the first slash is expanded; another
  // user's "~ann" and a "~" further in are left alone.
  const Case cases[] = {{"~", "/home/ann"},         {"~/labels", "/home/ann/labels"},
                        {"~ann/x", "~ann/x"},       {"/srv/~/x", "/srv/~/x"},
                        {"labels", "labels"}};
  for (const Case& c : cases) EXPECT_EQ(expandHome(c.path, "/home/ann"), c.expanded) << c.path;
  EXPECT_EQ(expandHome("~/labels", ""), "~/labels") << "no home folder";
}

TEST(PrinterSettings, AShortenedTextKeepsItsStartAndItsEnd) {
  const std::string text = "Permission denied (/home/ann/a/very/long/folder/for/the/club/DECK-001.pdf.NEW)";
  const std::string shown = middleShortened(text, 50);
  EXPECT_EQ(shown.size(), 50u);
  // 23 bytes of the start, 3 dots and 24 bytes of the end make the 50.
  EXPECT_EQ(shown, "Permission denied (/hom...e/club/DECK-001.pdf.NEW)");
  EXPECT_EQ(middleShortened("short", 50), "short");
  // A UTF-8 letter is never cut in two.
  const std::string accents = middleShortened(std::string(10, 'a') + "\xc3\xa9\xc3\xa9\xc3\xa9" + std::string(10, 'b'), 15);
  EXPECT_EQ(parsePrinterSettings("pdf-folder = " + accents + "\n").settings.pdfFolder, accents)
      << "well-formed UTF-8 reads back as it is";
}

}  // namespace
}  // namespace maildeck

namespace maildeck {
namespace {

// --- Intelligent Mail barcode keys ---

TEST(PrinterSettingsBarcode, KeysReadBackAndBadValuesAreNotRead) {
  // The leading zeros in 04 and 040 must survive, which is why these two are kept as text, while
  // the serial number is kept as a number.
  ParsedSettings read = parsePrinterSettings(
      "imb = on\nimb-barcode-id = 04\nimb-service = 040\nimb-mailer-id = 123456789\n"
      "imb-next-serial = 1000\nimb-place = above\n");
  ASSERT_TRUE(read.whole()) << read.problems.front();
  EXPECT_TRUE(read.settings.imb);
  EXPECT_EQ(read.settings.imbBarcodeId, "04");
  EXPECT_EQ(read.settings.imbService, "040");
  EXPECT_EQ(read.settings.imbMailerId, "123456789");
  EXPECT_EQ(read.settings.imbNextSerial, 1000);
  EXPECT_TRUE(read.settings.imbAbove);
  EXPECT_EQ(parsePrinterSettings(formatPrinterSettings(read.settings)).settings, read.settings);

  // Each value just misses its rule: 05 has a second digit above 4, 1 and 40 are a digit short, a
  // Mailer ID of 7 digits is neither 6 nor 9, and the last serial number has 11 digits.
  for (const char* line : {"imb = yes", "imb-barcode-id = 05", "imb-barcode-id = 1",
                           "imb-service = 40", "imb-mailer-id = 1234567", "imb-next-serial = -1",
                           "imb-next-serial = 12345678901", "imb-place = left"}) {
    ParsedSettings bad = parsePrinterSettings(line);
    EXPECT_FALSE(bad.whole()) << line;
    EXPECT_EQ(bad.settings, PrinterSettings{}) << line;
  }
}

// A file written without barcode settings gains no barcode keys; once the
// next serial number moves, the file keeps it.
TEST(PrinterSettingsBarcode, KeysAreWrittenOnceABarcodeSettingIsMade) {
  // The newline in front limits the search to lines that start with a barcode key, so a mention in
  // the middle of a comment line would not count.
  EXPECT_EQ(formatPrinterSettings(PrinterSettings{}).find("\nimb"), std::string::npos);
  PrinterSettings s;
  // The barcode itself stays off: a serial number other than 0 is enough for its key to be
  // written. The base below lacks that key, so it has to be added to the file.
  s.imbNextSerial = 31;
  const std::string text = formatPrinterSettings(s, std::string("output = pdf\n"));
  EXPECT_NE(text.find("imb-next-serial = 31\n"), std::string::npos) << text;
  EXPECT_EQ(parsePrinterSettings(text).settings.imbNextSerial, 31);
}

}  // namespace
}  // namespace maildeck
