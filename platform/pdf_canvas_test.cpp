#include "platform/pdf_canvas.h"

#include <gtest/gtest.h>

#include <string>

namespace maildeck {
namespace {

const PageFont kMono{"DejaVu Sans Mono", "DejaVuSansMono",
                     "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};

TEST(PdfCanvas, DrawsAPdfOfPages) {
  std::unique_ptr<PdfCanvas> canvas = newPdfCanvas(200, 100, kMono, "test");
  canvas->setFontSize(10);
  auto [w, h] = canvas->measure("MM\nMM");
  auto [w1, h1] = canvas->measure("M");
  EXPECT_NEAR(w, 2 * w1, 1e-6);
  EXPECT_GT(h, 1.5 * h1);
  canvas->showText(10, 10, "Hello");
  canvas->outline({{5, 5, 50, 20}});
  canvas->nextPage();
  canvas->showText(10, 10, "second");
  canvas->check();
  const std::string pdf = canvas->finish();
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf.find("/Count 2"), std::string::npos);
}

// Every character a label line can hold (code page 437) has a letter in the
// font; one without is refused rather than printed as a box.
TEST(PdfCanvas, ACharacterTheFontLacksIsRefused) {
  std::unique_ptr<PdfCanvas> canvas = newPdfCanvas(200, 100, kMono, "test");
  canvas->setFontSize(10);
  EXPECT_NO_THROW(canvas->showText(10, 10, "\u2591\u00e9\u03c3\u2310 \u263a\n\u2302"));
  EXPECT_THROW(canvas->showText(10, 30, "Li \u674e"), PageError);
}

}  // namespace
}  // namespace maildeck
