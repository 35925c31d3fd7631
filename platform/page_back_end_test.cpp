#include "platform/page_back_end.h"

#include <gtest/gtest.h>

#include <string>

namespace maildeck {
namespace {

std::string loadFailure(const std::string& path) {
  try {
    loadPageBackEnd(path);
  } catch (const PageError& e) {
    return e.what();
  }
  return "loaded";
}

TEST(PageBackEnd, AModuleThatWillNotLoadIsAPageErrorSaidInOneLine) {
  const std::string missing = loadFailure("/nonexistent/maildeck-pages.so");
  EXPECT_EQ(missing.rfind("page printing is not available: ", 0), 0u) << missing;
  EXPECT_NE(missing.find("/nonexistent/maildeck-pages.so"), std::string::npos) << missing;
  // A shared library that is no page module (it lacks the entry point).
  const std::string foreign = loadFailure("libcsv.so.3");
  EXPECT_EQ(foreign, "page printing is not available: libcsv.so.3 is not a page module of this "
                     "version of the program");
}

TEST(PageBackEnd, TheProgramsModuleDrawsAPdf) {
  std::unique_ptr<PdfCanvas> canvas = newPdfCanvas(200, 100, "DejaVu Sans Mono", "test");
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
TEST(PageBackEnd, ACharacterTheFontLacksIsRefused) {
  std::unique_ptr<PdfCanvas> canvas = newPdfCanvas(200, 100, "DejaVu Sans Mono", "test");
  canvas->setFontSize(10);
  EXPECT_NO_THROW(canvas->showText(10, 10, "\u2591\u00e9\u03c3\u2310 \u263a\n\u2302"));
  EXPECT_THROW(canvas->showText(10, 30, "Li \u674e"), PageError);
}

}  // namespace
}  // namespace maildeck
