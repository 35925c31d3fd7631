#include "printing/printer_settings.h"

#include <gtest/gtest.h>

#include "printing/stocks.h"
#include "testing/fakes.h"
#include "testing/memory_files.h"
#include "testing/test_context.h"

namespace maildeck {
namespace {

TEST(PrinterSettings, TheDefaultsPrintOnTheLinePrinterAndEachStocksSheetFitsIt) {
  PrinterSettings d;
  EXPECT_EQ(d.output, OutputKind::LinePrinter);
  for (int stock = 1; stock <= stock::kCount; ++stock) {
    EXPECT_EQ(sheetProblem(d.sheetFor(stock), stock), std::nullopt) << stockInfo(stock).key;
  }
}

TEST(PrinterSettings, WhatIsWrittenReadsBackTheSame) {
  PrinterSettings s;
  s.output = OutputKind::Queue;
  s.queue = "office-laser";
  s.pdfFolder = "/home/ann/My Labels";
  s.sheetFor(stock::kOneAcross) = {"a4-21", 1.25, -2};  // kept to the last digit
  s.sheetFor(stock::kShipping) = {"a4-8", 0, 0.5};
  ParsedSettings back = parsePrinterSettings(formatPrinterSettings(s));
  EXPECT_TRUE(back.whole()) << back.problems[0];
  EXPECT_EQ(back.settings, s);
}

// The file's lines for the stocks, as every earlier settings file has them;
// each key is also the stock's name on the command line.
TEST(PrinterSettings, EachStockIsWrittenUnderItsKey) {
  const std::string text = formatPrinterSettings(PrinterSettings{});
  EXPECT_NE(text.find("output = line-printer\nqueue = \npdf-folder = \n"
                      "one-across = letter-30 0 0\ntwo-across = letter-30 0 0\n"
                      "rolodex = card-8 0 0\nenvelopes = envelope-10 0 0\n"
                      "shipping = letter-6 0 0\n"),
            std::string::npos)
      << text;
  for (int stock = 1; stock <= stock::kCount; ++stock) {
    EXPECT_EQ(stockNumber(stockInfo(stock).key), stock);
  }
  EXPECT_EQ(stockNumber("one across"), 0);
}

TEST(PrinterSettings, KeysLeftOutKeepTheirDefaultsAndAMakersCodeNamesItsTemplate) {
  ParsedSettings p = parsePrinterSettings(
      "# comment\n\n  output = pdf  \r\nrolodex = 5385\none-across=L7160 -1 +2.25\n");
  EXPECT_TRUE(p.whole());
  PrinterSettings expected;
  expected.output = OutputKind::PdfFile;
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
    EXPECT_EQ(p.problems[0].rfind(c.problem, 0), 0u) << c.text << " gave: " << p.problems[0];
    PrinterSettings expected;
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
  EXPECT_EQ(damaged.text, t.printerSettings.text);

  t.printerSettings.failReads(1, ioerr::kPermissionDenied);
  LoadedSettings unreadable = loadPrinterSettings(t.ctx);
  EXPECT_EQ(unreadable.settings, PrinterSettings{});
  EXPECT_EQ(unreadable.notice, "Printer settings unreadable: LPT1 in use");
  EXPECT_NE(unreadable.problem, "");
}

}  // namespace
}  // namespace maildeck
