#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace maildeck {

// Page printing that cannot go on: the font is missing or the drawing failed.
// The message is one line, fit to show the user.
class PageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A rectangle on a page, in points from the page's top-left corner.
struct PageRect {
  double x = 0, y = 0, w = 0, h = 0;
};

// The measures of a postal barcode's bars, in points: from one bar's left
// edge to the next one's, a bar's width, a full bar's height and a tracker's.
struct FourStateBarSize {
  double pitch = 0, width = 0, full = 0, tracker = 0;
  friend bool operator==(const FourStateBarSize&, const FourStateBarSize&) = default;
};

// The one font a document is set in, and how its file is found: the face
// fontconfig matches for the family, when it is that face (its PostScript
// name tells the regular face from the bold one of the same family), else the
// file at `usualFile`, when that holds the face.
struct PageFont {
  std::string family;          // "DejaVu Sans Mono"
  std::string postscriptName;  // "DejaVuSansMono"
  std::string usualFile;       // where the system's package puts it
};

// The file of the font; PageError, saying which font is missing, when neither
// fontconfig nor the usual file has it.
std::string findFontFile(const PageFont& font);

// A PDF document drawn in memory, page after page. Positions and sizes are in
// points from the top-left corner of the page; text is UTF-8, its lines split
// at '\n', in the document's one font.
class PdfCanvas {
 public:
  virtual ~PdfCanvas() = default;
  // The type size of what is measured and shown from now on.
  virtual void setFontSize(double sizePt) = 0;
  // The width and height of the text's logical box at the current size.
  virtual std::pair<double, double> measure(std::string_view text) = 0;
  // The text, black, the top-left corner of its box at x, y. PageError for a
  // character the font has no letter for.
  virtual void showText(double x, double y, std::string_view text) = 0;
  // The rectangles' edges in a thin grey line.
  virtual void outline(const std::vector<PageRect>& rects) = 0;
  // Bars of four states side by side, filled black, one for each letter of
  // `bars`: F full, A ascender (from the top to the tracker's foot), D
  // descender (from the tracker's top to the foot), T the tracker alone, in
  // the middle. The first bar's left edge is at x, the full bars' top at y.
  virtual void fourStateBars(double x, double y, std::string_view bars,
                             const FourStateBarSize& size) = 0;
  // Ends the page; what follows goes on a new one.
  virtual void nextPage() = 0;
  // Throws PageError when something drawn so far has failed.
  virtual void check() = 0;
  // Completes the document and gives its bytes (throws PageError). Nothing can
  // be drawn after it.
  virtual std::string finish() = 0;
};

// A new document of pages of that size, drawn by cairo in the font's own file
// (laid out by Pango), its creator named in the PDF's metadata. Throws
// PageError when the font cannot be found or loaded.
std::unique_ptr<PdfCanvas> newPdfCanvas(double widthPt, double heightPt, const PageFont& font,
                                        const std::string& creator);

}  // namespace maildeck
