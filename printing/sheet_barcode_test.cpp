#include <gtest/gtest.h>

#include <cmath>

#include "platform/imb.h"
#include "printing/mailing_list.h"
#include "printing/sheet_printer.h"
#include "printing/stocks.h"
#include "testing/fakes.h"
#include "testing/memory_files.h"
#include "testing/pdf_text.h"
#include "testing/printing_helpers.h"
#include "testing/sheet_helpers.h"
#include "testing/test_context.h"

namespace maildeck {
namespace {

using testing::AddressFields;
using testing::addressLabel;
using testing::PdfBar;

LabelRecord withZip(int n, const std::string& zip) {
  std::string s = std::to_string(n);
  return addressLabel(AddressFields{.title = "LEE" + s,
                                    .first = "Ann",
                                    .last = "Lee" + s,
                                    .address1 = "9 Elm Rd",
                                    .city = "York",
                                    .state = "NY",
                                    .zip = zip});
}

BarcodeOptions barcode(long long firstSerial = 41, BarcodePlace place = BarcodePlace::Below) {
  return {.enabled = true,
          .barcodeId = "00",
          .serviceType = "040",
          .mailerId = "123456",
          .firstSerial = firstSerial,
          .place = place,
          .humanReadable = true};
}

struct BarcodeRun {
  std::string pdf;
  int barcodes = 0, without = 0;
  long long nextSerial = 0;
};

BarcodeRun printOnto(const std::string& sheetName, const std::vector<LabelRecord>& labels,
              const BarcodeOptions& options) {
  testing::MemoryFileSystem fs;
  testing::writeSet(fs, labels, {});
  testing::FeedingTerminal feeding;
  testing::TestContext t(feeding, fs);
  openFileSet(fs, t.files, t.state);
  selectStock(t.state, stock::kOneAcross);
  SheetPrinter sheet({.templateName = sheetName, .barcode = options}, stock::kOneAcross);
  printMailingList(t.ctx, sheet, Selection{});
  return {sheet.finish(), sheet.barcodes(), sheet.withoutBarcode(), sheet.nextSerial()};
}

// The bars as letters, read from their ends: a bar reaching the top of the
// tallest is an ascender, one reaching its foot a descender.
std::string barLetters(const std::vector<PdfBar>& bars) {
  double top = 1e9, bottom = -1e9;
  for (const PdfBar& b : bars) top = std::min(top, b.top), bottom = std::max(bottom, b.bottom);
  std::string letters;
  for (const PdfBar& b : bars) {
    const bool up = b.top < top + 0.1, down = b.bottom > bottom - 0.1;
    letters += up && down ? 'F' : up ? 'A' : down ? 'D' : 'T';
  }
  return letters;
}

// The digits under the bars begin with the barcode ID and service type.
bool isDigitsLine(const testing::PdfLine& line) { return line.text.rfind("00 040 ", 0) == 0; }

// The bars are glyphs whose text is their letters.
bool isBarsLine(const testing::PdfLine& line) {
  return line.text.size() >= 65 && line.text.find_first_not_of("ADFT ") == std::string::npos;
}

// The words of a cell's digits line under the bars: the tracking code's
// fields and the routing code.
std::string digitsUnder(const testing::PdfText& text, double x, double y, double w, double h) {
  for (const testing::PdfLine& line : testing::linesIn(text, 0, x, y, w, h)) {
    if (isDigitsLine(line)) return line.text;
  }
  return {};
}

// Each cell's bars, read back from the page drawn to grey: 65 of them at the
// barcode's pitch, width and heights, clear of the cell's sides and of the
// address, and the same bars zint gives for the digits printed under them,
// the serial numbers one after another.
TEST(SheetBarcodes, TheBarsOnThePageAreTheLibrarysForTheDigitsUnderThem) {
  const SheetTemplate& t = *findSheetTemplate("letter-20");
  for (BarcodePlace place : {BarcodePlace::Below, BarcodePlace::Above}) {
    BarcodeRun run = printOnto("letter-20", {withZip(1, "10001-1234"), withZip(2, "10001")},
                        barcode(41, place));
    ASSERT_EQ(run.barcodes, 2);
    testing::PdfText text = testing::readPdfText(run.pdf);
    const char* expectedDigits[] = {"00 040 123456 000000041 100011234",
                                    "00 040 123456 000000042 10001"};
    for (int cell = 0; cell < 2; ++cell) {
      SCOPED_TRACE(std::string(place == BarcodePlace::Below ? "below" : "above") + " cell " +
                   std::to_string(cell));
      const double x = t.leftMm + (cell % t.columns) * t.pitchXMm;
      const double y = t.topMm + (cell / t.columns) * t.pitchYMm;
      // The band of the bars: from the address's foot (or the cell's top)
      // to the digits under them.
      std::vector<testing::PdfLine> all = testing::linesIn(text, 0, x, y, t.labelWidthMm, t.labelHeightMm);
      double digitsTop = -1, bandTop = y;
      for (const testing::PdfLine& line : all) {
        if (isBarsLine(line)) continue;
        if (isDigitsLine(line)) {
          EXPECT_NEAR(line.fontSize, kBarDigitsPt, 0.05);
          digitsTop = line.topMm;
        } else if (place == BarcodePlace::Below) {
          bandTop = std::max(bandTop, line.topMm + line.fontSize * kLabelFontLineEm * 25.4 / 72);
        }
      }
      ASSERT_GT(digitsTop, bandTop);
      std::vector<PdfBar> bars =
          testing::barsIn(run.pdf, 0, x, bandTop, t.labelWidthMm, digitsTop - bandTop);
      ASSERT_EQ(bars.size(), 65u);
      for (size_t i = 0; i < bars.size(); ++i) {
        EXPECT_NEAR(bars[i].x1 - bars[i].x0, 0.02 * 25.4, 0.05);
        if (i > 0) {
          EXPECT_NEAR(bars[i].x0 - bars[i - 1].x0, 25.4 / 22, 0.05);
        }
      }
      double shortest = 1e9, tallest = 0;
      for (const PdfBar& b : bars) {
        shortest = std::min(shortest, b.bottom - b.top);
        tallest = std::max(tallest, b.bottom - b.top);
      }
      EXPECT_NEAR(tallest, 0.145 * 25.4, 0.05);
      EXPECT_NEAR(shortest, 0.048 * 25.4, 0.05);
      EXPECT_GE(bars.front().x0 - x, 0.125 * 25.4 - 0.05);
      EXPECT_GE(x + t.labelWidthMm - bars.back().x1, 0.125 * 25.4 - 0.05);

      const std::string digits = digitsUnder(text, x, y, t.labelWidthMm, t.labelHeightMm);
      EXPECT_EQ(digits, expectedDigits[cell]);
      // The tracking code's four fields, then the routing code.
      const size_t lastBlank = digits.rfind(' ');
      ASSERT_NE(lastBlank, std::string::npos);
      std::string tracking;
      for (char c : digits.substr(0, lastBlank)) {
        if (c != ' ') tracking += c;
      }
      const std::string routing = digits.substr(lastBlank + 1);
      EXPECT_EQ(barLetters(bars), imbBars(tracking, routing).value_or("?"));

      // The address keeps clear of the bars by the clear zone.
      std::vector<testing::PdfLine> lines = testing::linesIn(text, 0, x, y, t.labelWidthMm, t.labelHeightMm);
      ASSERT_FALSE(lines.empty());
      for (const testing::PdfLine& line : lines) {
        if (isDigitsLine(line) || isBarsLine(line)) continue;
        const double foot = line.topMm + line.fontSize * kLabelFontLineEm * 25.4 / 72;
        if (place == BarcodePlace::Below) {
          EXPECT_LE(foot, bars.front().top - 0.028 * 25.4 + 0.05) << line.text;
        } else {
          EXPECT_GE(line.topMm, bars.front().top + 0.145 * 25.4 + 0.028 * 25.4) << line.text;
        }
      }
    }
  }
}

// A label whose ZIP code is not 5 or 9 digits gets no barcode and no serial
// number; the next one with a ZIP code takes the number it did not.
TEST(SheetBarcodes, ALabelWithoutAUsableZipGetsNoneAndNoSerialNumber) {
  BarcodeRun run = printOnto("letter-20", {withZip(1, "10001"), withZip(2, "H2X 1Y4"), withZip(3, ""),
                                     withZip(4, "1000"), withZip(5, "100011234")},
                      barcode(7));
  EXPECT_EQ(run.barcodes, 2);
  EXPECT_EQ(run.without, 3);
  EXPECT_EQ(run.nextSerial, 9);
  testing::PdfText text = testing::readPdfText(run.pdf);
  std::string digits;
  for (const testing::PdfWord& w : text.words) {
    if (w.text.size() == 9 && w.text.rfind("0000000", 0) == 0) digits += w.text + " ";
  }
  EXPECT_EQ(digits, "000000007 000000008 ");
}

TEST(SheetBarcodes, RoutingCodeOfTheLastLine) {
  struct Case {
    std::vector<std::string> lines;
    std::optional<std::string> routing;
  } cases[] = {
      {{"ANN LEE", "YORK NY 10001"}, "10001"},
      {{"ANN LEE", "YORK NY 10001-1234   "}, "100011234"},
      {{"ANN LEE", "YORK NY 10001 1234"}, "100011234"},
      {{"ANN LEE", "YORK NY 100011234"}, "100011234"},
      {{"YORK NY 10001", "   "}, "10001"},
      {{"YORK NY 1000"}, std::nullopt},
      {{"YORK NY 10001-123"}, std::nullopt},
      {{"YORK NY 1000112345"}, std::nullopt},
      {{"MONTREAL QC H2X 1Y4"}, std::nullopt},
      {{"ROOM 12 345"}, std::nullopt},
      {{"YORK NY"}, std::nullopt},
      {{"NY10001"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(routingCodeOf(UnitLabel{.lines = c.lines}), c.routing)
        << (c.lines.empty() ? "" : c.lines.back());
  }
}

TEST(SheetBarcodes, FieldsRefusedInOneLine) {
  struct Case {
    std::string barcodeId, service, mailer;
    long long serial;
    const char* problem;  // a word of the message, or nothing
  } cases[] = {
      {"00", "040", "123456", 0, nullptr},
      {"04", "040", "123456789", 999'999, nullptr},
      {"00", "040", "123456", 999'999'999, nullptr},
      {"05", "040", "123456", 0, "second digit over 4"},
      {"0", "040", "123456", 0, "not 2 digits"},
      {"00", "40", "123456", 0, "service type"},
      {"00", "04a", "123456", 0, "service type"},
      {"00", "040", "1234567", 0, "Mailer ID"},
      {"00", "040", "12345", 0, "Mailer ID"},
      {"00", "040", "123456789", 1'000'000, "used up"},
      {"00", "040", "123456", 1'000'000'000, "used up"},
  };
  for (const Case& c : cases) {
    BarcodeOptions b{.enabled = true,
                     .barcodeId = c.barcodeId,
                     .serviceType = c.service,
                     .mailerId = c.mailer,
                     .firstSerial = c.serial};
    std::optional<std::string> problem = barcodeProblem(b);
    if (!c.problem) {
      EXPECT_EQ(problem, std::nullopt) << c.barcodeId << " " << c.service << " " << c.mailer;
    } else {
      ASSERT_TRUE(problem) << c.problem;
      EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
      EXPECT_EQ(problem->find('\n'), std::string::npos);
    }
  }
}

// Cells too narrow for the bars and their clear zone, or too short for them
// and the address, and envelopes, are refused naming the template.
TEST(SheetBarcodes, TemplatesWithoutRoomAreRefusedByName) {
  for (const char* name : {"letter-30", "envelope-10"}) {
    try {
      layOutSheet({.templateName = name, .barcode = barcode()}, stock::kOneAcross);
      ADD_FAILURE() << name << " was taken";
    } catch (const SheetError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(name, 0), 0u) << e.what();
    }
  }
  EXPECT_NO_THROW(layOutSheet({.templateName = "letter-30"}, stock::kOneAcross));
  EXPECT_NO_THROW(layOutSheet({.templateName = "letter-10", .barcode = barcode()}, stock::kOneAcross));
}

// The serial numbers run out part way: the run stops there, and the printer
// still tells the next number, so the ones used are kept as used.
TEST(SheetBarcodes, SerialNumbersRunningOutStopTheRun) {
  BarcodeOptions b = barcode(999'998);
  b.mailerId = "123456789";
  SheetPrinter sheet({.templateName = "letter-20", .barcode = b}, stock::kOneAcross);
  PrintUnit unit;
  for (int i = 0; i < 3; ++i) unit.labels.push_back({.lines = {"ANN LEE", "YORK NY 10001"}});
  EXPECT_THROW(sheet.print(unit), SheetError);
  EXPECT_EQ(sheet.barcodes(), 2);
  EXPECT_EQ(sheet.nextSerial(), 1'000'000);
}

}  // namespace
}  // namespace maildeck
