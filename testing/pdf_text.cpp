/*
 * Reads a PDF back through poppler so that tests can check its pages, either as text or as drawn
 * dots. readPdfText loads the document and gathers its fonts and its words, with boxes in
 * millimetres. linesIn works on that result alone and relies on its word order to join words into
 * lines. darkestIn and barsIn take the PDF bytes instead: each loads the document afresh and
 * renders the asked rectangle to 8-bit grey. A document that does not load gives a plain value:
 * loaded stays false, -1, or an empty list.
 */
#include "testing/pdf_text.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace maildeck::testing {

namespace {

constexpr double kMmPerPoint = 25.4 / 72;
// Words whose tops differ by less than this share a line.
constexpr double kSameLineMm = 0.3;

std::string utf8(const poppler::ustring& s) {
  poppler::byte_array bytes = s.to_utf8();
  return std::string(bytes.begin(), bytes.end());
}

// The mean width of a character: a box 10 mm wide holding 4 characters gives 2.5 mm. A word
// without characters counts as one, which avoids dividing by zero.
double advanceOf(const PdfWord& w) {
  return (w.x1 - w.x0) / static_cast<double>(std::max<size_t>(w.chars, 1));
}

}  // namespace

PdfText readPdfText(std::string_view pdf) {
  PdfText out;
  std::unique_ptr<poppler::document> doc(
      poppler::document::load_from_raw_data(pdf.data(), static_cast<int>(pdf.size())));
  if (!doc) return out;
  out.loaded = true;
  out.pages = doc->pages();
  for (const poppler::font_info& font : doc->fonts()) {
    out.fonts.push_back({font.name(), font.is_embedded()});
  }
  for (int p = 0; p < out.pages; ++p) {
    std::unique_ptr<poppler::page> page(doc->create_page(p));
    // A page that cannot be made still counts in pages, so the words of later pages keep their
    // true page number.
    if (!page) continue;
    if (p == 0) {
      poppler::rectf rect = page->page_rect();
      out.pageWidthMm = rect.width() * kMmPerPoint;
      out.pageHeightMm = rect.height() * kMmPerPoint;
    }
    std::vector<PdfWord> words;
    for (const poppler::text_box& box : page->text_list(poppler::page::text_list_include_font)) {
      poppler::rectf r = box.bbox();
      poppler::ustring text = box.text();
      // The character count comes from the ustring, not from its UTF-8 bytes, so an accented
      // letter counts once in advanceOf.
      words.push_back({p, r.left() * kMmPerPoint, r.right() * kMmPerPoint, r.top() * kMmPerPoint,
                       r.bottom() * kMmPerPoint, box.get_font_size(), utf8(text), text.size()});
    }
    std::sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) {
      if (std::abs(a.top - b.top) > kSameLineMm) return a.top < b.top;
      return a.x0 < b.x0;
    });
    out.words.insert(out.words.end(), words.begin(), words.end());
  }
  return out;
}

std::vector<PdfLine> linesIn(const PdfText& text, int page, double xMm, double yMm, double wMm,
                             double hMm) {
  std::vector<PdfLine> lines;
  double lineEnd = 0, advance = 0;
  for (const PdfWord& w : text.words) {
    // Only the word's top-left corner decides. The left and top edges belong to the rectangle and
    // the right and bottom do not, so two rectangles side by side never share a word.
    if (w.page != page || w.x0 < xMm || w.x0 >= xMm + wMm || w.top < yMm || w.top >= yMm + hMm) {
      continue;
    }
    if (!lines.empty() && std::abs(lines.back().topMm - w.top) <= kSameLineMm) {
      // The gap is measured in characters of the word before: with 2 mm a character, a gap from 30
      // to 34 mm gives two blanks. At least one is put in, so that two words never run together.
      long blanks = std::max(1L, std::lround((w.x0 - lineEnd) / advance));
      lines.back().text += std::string(static_cast<size_t>(blanks), ' ') + w.text;
    } else {
      lines.push_back({w.x0, w.top, w.fontSize, advanceOf(w), w.text});
    }
    advance = advanceOf(w);
    lineEnd = w.x1;
  }
  return lines;
}

int darkestIn(std::string_view pdf, int page, double xMm, double yMm, double wMm, double hMm) {
  constexpr double kDpi = 144;
  std::unique_ptr<poppler::document> doc(
      poppler::document::load_from_raw_data(pdf.data(), static_cast<int>(pdf.size())));
  if (!doc) return -1;
  std::unique_ptr<poppler::page> p(doc->create_page(page));
  if (!p) return -1;
  poppler::page_renderer renderer;
  renderer.set_image_format(poppler::image::format_gray8);
  auto px = [](double mm) { return static_cast<int>(std::lround(mm / 25.4 * kDpi)); };
  // A rectangle thinner than a dot is still drawn one dot wide or high.
  poppler::image image = renderer.render_page(p.get(), kDpi, kDpi, px(xMm), px(yMm),
                                              std::max(1, px(wMm)), std::max(1, px(hMm)));
  if (!image.is_valid()) return -1;
  int darkest = 255;
  for (int y = 0; y < image.height(); ++y) {
    // Rows are stepped by bytes_per_row, since a row may be padded beyond its width.
    const auto* row = reinterpret_cast<const unsigned char*>(image.const_data()) +
                      static_cast<size_t>(y) * static_cast<size_t>(image.bytes_per_row());
    for (int x = 0; x < image.width(); ++x) darkest = std::min<int>(darkest, row[x]);
  }
  return darkest;
}

std::vector<PdfBar> barsIn(std::string_view pdf, int page, double xMm, double yMm, double wMm,
                           double hMm) {
  constexpr double kDpi = 1200;
  std::vector<PdfBar> bars;
  std::unique_ptr<poppler::document> doc(
      poppler::document::load_from_raw_data(pdf.data(), static_cast<int>(pdf.size())));
  if (!doc) return bars;
  std::unique_ptr<poppler::page> p(doc->create_page(page));
  if (!p) return bars;
  poppler::page_renderer renderer;
  renderer.set_image_format(poppler::image::format_gray8);
  auto px = [](double mm) { return static_cast<int>(std::lround(mm / 25.4 * kDpi)); };
  auto toMm = [](int dots) { return dots * 25.4 / kDpi; };
  // The corner is kept in whole dots, because the columns and rows found below are added to it
  // before going back to millimetres.
  const int left = px(xMm), top = px(yMm);
  poppler::image image = renderer.render_page(p.get(), kDpi, kDpi, left, top,
                                              std::max(1, px(wMm)), std::max(1, px(hMm)));
  if (!image.is_valid()) return bars;
  auto dark = [&](int x, int y) {
    const auto* row = reinterpret_cast<const unsigned char*>(image.const_data()) +
                      static_cast<size_t>(y) * static_cast<size_t>(image.bytes_per_row());
    return row[x] < 128;
  };
  bool inBar = false;
  int highest = 0, lowest = 0;
  // Runs one column past the image. That column counts as blank and so closes a bar that touches
  // the right edge.
  for (int x = 0; x <= image.width(); ++x) {
    int first = -1, last = -1;
    for (int y = 0; x < image.width() && y < image.height(); ++y) {
      if (!dark(x, y)) continue;
      if (first < 0) first = y;
      last = y;
    }
    if (first >= 0) {
      if (!inBar) {
        bars.push_back({toMm(left + x) + 0, 0, 0, 0});
        highest = first;
        lowest = last;
      }
      highest = std::min(highest, first);
      lowest = std::max(lowest, last);
      inBar = true;
    } else if (inBar) {
      // x is the first blank column, so x1 is the bar's outer edge: dark columns 1200 to 1223 of
      // the page give x0 25.4 and x1 25.908 mm. The bottom gets its + 1 for the same reason.
      bars.back().x1 = toMm(left + x);
      bars.back().top = toMm(top + highest);
      bars.back().bottom = toMm(top + lowest + 1);
      inBar = false;
    }
  }
  return bars;
}

}  // namespace maildeck::testing
