#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace maildeck {

// Page printing that cannot go on: the drawing failed, or the module that
// draws pages cannot be loaded. The message is one line, fit to show the user.
class PageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A rectangle on a page, in points from the page's top-left corner.
struct PageRect {
  double x = 0, y = 0, w = 0, h = 0;
};

// A PDF document drawn in memory, page after page. Positions and sizes are in
// points from the top-left corner of the page; text is UTF-8, its lines split
// at '\n', in the one font family the document was made with.
class PdfCanvas {
 public:
  virtual ~PdfCanvas() = default;
  // The type size of what is measured and shown from now on.
  virtual void setFontSize(double sizePt) = 0;
  // The width and height of the text's logical box at the current size.
  virtual std::pair<double, double> measure(std::string_view text) = 0;
  // The text, black, the top-left corner of its box at x, y.
  virtual void showText(double x, double y, std::string_view text) = 0;
  // The rectangles' edges in a thin grey line.
  virtual void outline(const std::vector<PageRect>& rects) = 0;
  // Ends the page; what follows goes on a new one.
  virtual void nextPage() = 0;
  // Throws PageError when something drawn so far has failed.
  virtual void check() = 0;
  // Completes the document and gives its bytes (throws PageError). Nothing can
  // be drawn after it.
  virtual std::string finish() = 0;
};

// A new document of pages of that size, its creator named in the PDF's
// metadata. Throws PageError, as every use of the page module does when the
// module is missing or will not load.
std::unique_ptr<PdfCanvas> newPdfCanvas(double widthPt, double heightPt,
                                        const std::string& fontFamily, const std::string& creator);

// What the page module gives the program. cairo, Pango and libcups (some
// seventy shared libraries, about 12 MB of a process's memory once loaded) are
// linked into the module alone, which is loaded when a page is first drawn or
// sent, so the other commands and the screens never carry them.
struct PageBackEnd {
  int version = 0;
  std::unique_ptr<PdfCanvas> (*newPdfCanvas)(double widthPt, double heightPt,
                                             const std::string& fontFamily,
                                             const std::string& creator) = nullptr;
  // As maildeck::submitPdf (platform/print_queue.h), for a plausible queue name.
  int (*submitPdf)(const std::string& queue, const std::string& title,
                   std::string_view pdf) = nullptr;
};

// Raised by the version field when what a PageBackEnd holds changes, so that a
// module left from another build is refused rather than called wrongly.
constexpr int kPageBackEndVersion = 1;
// The function a module defines, extern "C", to hand out its PageBackEnd.
constexpr const char* kPageBackEndEntry = "maildeck_page_back_end";
using PageBackEndEntry = const PageBackEnd* (*)();

// The module loaded from that file (kept loaded for the life of the process).
// Throws PageError when it cannot be loaded or is not a page module of this
// build.
const PageBackEnd& loadPageBackEnd(const std::string& path);

// The module the program was installed with: "maildeck-pages.so" in the
// program's folder (a build folder), or else in the program's library folder
// (an installed program). Loaded once, at the first call.
const PageBackEnd& pageBackEnd();

}  // namespace maildeck
