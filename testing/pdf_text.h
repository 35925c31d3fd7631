#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace maildeck::testing {

// A line of text on a page of a PDF as poppler reads it back: where its first
// word's box starts, in millimetres from the page's top-left corner, and its
// text in UTF-8 with the blanks between words counted from the gaps (exact for
// a fixed-pitch font).
struct PdfLine {
  int page = 0;  // from 0
  double xMm = 0, topMm = 0, bottomMm = 0;
  double fontSize = 0;
  std::string text;
};

struct PdfFont {
  std::string name;
  bool embedded = false;
};

struct PdfText {
  bool loaded = false;
  int pages = 0;
  double pageWidthMm = 0, pageHeightMm = 0;  // of the first page
  std::vector<PdfLine> lines;  // page by page, top to bottom, then left to right
  std::vector<PdfFont> fonts;
};

PdfText readPdfText(std::string_view pdf);

// The lines whose first word starts inside the rectangle of a page.
std::vector<PdfLine> linesIn(const PdfText& text, int page, double xMm, double yMm, double wMm,
                             double hMm);

}  // namespace maildeck::testing
