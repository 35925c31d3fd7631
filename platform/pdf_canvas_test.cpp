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

// Only the very face will do: fontconfig's nearest match for a family it does
// not have, or another face of the family, is refused, and so is a usual file
// that holds another face.
TEST(PdfCanvas, TheFontFileIsThatFaceOrNone) {
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
  struct Case {
    PageFont font;
    std::string file;  // empty: refused
  };
  const Case cases[] = {
      {kMono, dejavu + "DejaVuSansMono.ttf"},
      {{kMono.family, kMono.postscriptName, "/nonexistent.ttf"}, dejavu + "DejaVuSansMono.ttf"},
      // Fontconfig's match for the family is the regular face: the bold one
      // only from its own file.
      {{kMono.family, "DejaVuSansMono-Bold", dejavu + "DejaVuSansMono-Bold.ttf"},
       dejavu + "DejaVuSansMono-Bold.ttf"},
      {{kMono.family, "DejaVuSansMono-Bold", "/nonexistent.ttf"}, ""},
      {{"No Such Mono", "NoSuchMono", "/nonexistent.ttf"}, ""},
      {{"No Such Mono", "NoSuchMono", dejavu + "DejaVuSansMono.ttf"}, ""},
      {{"No Such Mono", "NoSuchMono", ""}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font.postscriptName + " or " + c.font.usualFile);
    if (!c.file.empty()) {
      EXPECT_EQ(findFontFile(c.font), c.file);
      continue;
    }
    try {
      findFontFile(c.font);
      ADD_FAILURE() << "found";
    } catch (const PageError& e) {
      const std::string said = e.what();
      EXPECT_EQ(said.rfind("the font " + c.font.family + " is not installed", 0), 0u) << said;
      EXPECT_NE(said.find(c.font.usualFile), std::string::npos) << said;
    }
  }
}

// A document whose font cannot be found is refused before anything is drawn,
// and what was made for it so far goes with it (the sanitizer build's leak
// check sees to that).
TEST(PdfCanvas, ADocumentWithoutItsFontIsRefused) {
  EXPECT_THROW(newPdfCanvas(200, 100, {"No Such Mono", "NoSuchMono", ""}, "test"), PageError);
}

}  // namespace
}  // namespace maildeck
