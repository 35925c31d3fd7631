#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace maildeck::testing {

// A word of a PDF page as poppler reads it back: its box in millimetres from
// the page's top-left corner, and its text in UTF-8.
struct PdfWord {
  int page = 0;  // from 0
  double x0 = 0, x1 = 0, top = 0, bottom = 0;
  double fontSize = 0;
  std::string text;
  size_t chars = 0;
};

// A line made of the words of one baseline inside a rectangle: where its
// first word starts, and its text with the blanks between words counted from
// the gaps (exact for a fixed-pitch font).
struct PdfLine {
  double xMm = 0, topMm = 0;
  double fontSize = 0;
  double advanceMm = 0;  // the width of one character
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
  std::vector<PdfWord> words;  // page by page, top to bottom, then left to right
  std::vector<PdfFont> fonts;
};

PdfText readPdfText(std::string_view pdf);

// The lines of the words that start inside the rectangle of a page, top to
// bottom.
std::vector<PdfLine> linesIn(const PdfText& text, int page, double xMm, double yMm, double wMm,
                             double hMm);

// The darkest grey (0 black, 255 white) in a rectangle of a page, drawn at
// 144 dots an inch; -1 when the page cannot be drawn.
int darkestIn(std::string_view pdf, int page, double xMm, double yMm, double wMm, double hMm);

// A dark bar on a page drawn to grey (at 1,200 dots an inch): its edges in
// millimetres from the page's top-left corner.
struct PdfBar {
  double x0 = 0, x1 = 0, top = 0, bottom = 0;
};

// The bars in a rectangle of a page, left to right: each run of columns that
// hold a dark dot, from its highest dark dot to its lowest. Empty when the
// page cannot be drawn.
std::vector<PdfBar> barsIn(std::string_view pdf, int page, double xMm, double yMm, double wMm,
                           double hMm);

}  // namespace maildeck::testing
