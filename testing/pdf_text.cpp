#include "testing/pdf_text.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace maildeck::testing {

namespace {

constexpr double kMmPerPoint = 25.4 / 72;

struct Word {
  double x0, x1, top, bottom;
  double size;
  std::string text;
  size_t chars;
};

std::string utf8(const poppler::ustring& s) {
  poppler::byte_array bytes = s.to_utf8();
  return std::string(bytes.begin(), bytes.end());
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
    if (!page) continue;
    if (p == 0) {
      poppler::rectf rect = page->page_rect();
      out.pageWidthMm = rect.width() * kMmPerPoint;
      out.pageHeightMm = rect.height() * kMmPerPoint;
    }
    std::vector<Word> words;
    for (const poppler::text_box& box : page->text_list(poppler::page::text_list_include_font)) {
      poppler::rectf r = box.bbox();
      poppler::ustring text = box.text();
      words.push_back({r.left() * kMmPerPoint, r.right() * kMmPerPoint, r.top() * kMmPerPoint,
                       r.bottom() * kMmPerPoint, box.get_font_size(), utf8(text), text.size()});
    }
    std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
      if (std::abs(a.top - b.top) > 0.3) return a.top < b.top;
      return a.x0 < b.x0;
    });
    // Words of one baseline that follow each other closely make a line; a
    // wide gap (the next cell across) starts another.
    PdfLine* line = nullptr;
    double lineEnd = 0, advance = 0;
    for (const Word& w : words) {
      double gap = w.x0 - lineEnd;
      bool joins = line != nullptr && std::abs(line->topMm - w.top) <= 0.3 && gap >= -0.1 &&
                   gap < advance * 6;
      if (joins) {
        line->text += std::string(static_cast<size_t>(std::max(1L, std::lround(gap / advance))), ' ');
        line->text += w.text;
      } else {
        out.lines.push_back({p, w.x0, w.top, w.bottom, w.size, w.text});
        line = &out.lines.back();
      }
      advance = (w.x1 - w.x0) / static_cast<double>(std::max<size_t>(w.chars, 1));
      lineEnd = w.x1;
    }
  }
  return out;
}

std::vector<PdfLine> linesIn(const PdfText& text, int page, double xMm, double yMm, double wMm,
                             double hMm) {
  std::vector<PdfLine> found;
  for (const PdfLine& line : text.lines) {
    if (line.page == page && line.xMm >= xMm && line.xMm < xMm + wMm && line.topMm >= yMm &&
        line.topMm < yMm + hMm) {
      found.push_back(line);
    }
  }
  return found;
}

}  // namespace maildeck::testing
