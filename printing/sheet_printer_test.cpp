#include "printing/sheet_printer.h"

#include <gtest/gtest.h>

#include "printing/label_printing.h"
#include "printing/printing_test_util.h"
#include "printing/stocks.h"
#include "testing/pdf_text.h"

namespace maildeck {
namespace {

using testing::AddressFields;
using testing::addressLabel;
using testing::readPdfText;

LabelRecord numbered(int n) {
  return addressLabel(AddressFields{.first = "Ann",
                                    .initial = "b",
                                    .last = "Lee " + std::to_string(n),
                                    .address1 = "9 Elm Rd",
                                    .city = "York",
                                    .state = "NY",
                                    .zip = "10001"});
}

TEST(SheetPrinterTest, ThirtyOneLabelsFillOnePageAndStartAnother) {
  SheetPrinter sheet({.templateName = "letter-30"}, stock::kOneAcross);
  for (int i = 1; i <= 31; ++i) printLabelBody(sheet, numbered(i), "");
  EXPECT_EQ(sheet.labels(), 31);
  EXPECT_EQ(sheet.pages(), 2);
  std::string pdf = sheet.finish();
  testing::PdfText text = readPdfText(pdf);
  ASSERT_TRUE(text.loaded);
  EXPECT_EQ(text.pages, 2);
  // letter-30's first cell is at 3/16 in, 1/2 in; the lines start inside its padding.
  ASSERT_FALSE(text.lines.empty());
  EXPECT_NEAR(text.lines[0].xMm, 4.7625 + 3, 0.5);
  EXPECT_NEAR(text.lines[0].topMm, 12.7 + 3, 0.5);
  EXPECT_EQ(text.lines[0].text, "ANN B. LEE 1");
  for (const testing::PdfFont& font : text.fonts) EXPECT_TRUE(font.embedded) << font.name;
  EXPECT_FALSE(text.fonts.empty());
}

}  // namespace
}  // namespace maildeck
