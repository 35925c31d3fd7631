#include "platform/pages/page_module.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>

namespace maildeck {

namespace {

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

[[noreturn]] void failed(cairo_status_t status) {
  throw PageError(std::string("cannot make the PDF: ") + cairo_status_to_string(status));
}

class CairoCanvas : public PdfCanvas {
 public:
  CairoCanvas(double widthPt, double heightPt, const std::string& fontFamily,
              const std::string& creator)
      : fontFamily_(fontFamily) {
    surface_ = cairo_pdf_surface_create_for_stream(appendToString, &pdf_, widthPt, heightPt);
    cr_ = cairo_create(surface_);
    check();
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, creator.c_str());
    // A font map of the document's own: what it caches goes when the
    // document is done, instead of staying for the life of the program.
    fontMap_ = pango_cairo_font_map_new();
    context_ = pango_font_map_create_context(fontMap_);
    pango_cairo_update_context(cr_, context_);
    // Unhinted metrics and unrounded positions: the lines land where the
    // arithmetic puts them, and sizes measured at one size scale to another.
    cairo_font_options_t* fontOptions = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(fontOptions, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(fontOptions, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context_, fontOptions);
    cairo_font_options_destroy(fontOptions);
    pango_context_set_round_glyph_positions(context_, FALSE);
    layout_ = pango_layout_new(context_);
    cairo_set_source_rgb(cr_, 0, 0, 0);
  }

  ~CairoCanvas() override {
    releaseText();
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
  }

  CairoCanvas(const CairoCanvas&) = delete;
  CairoCanvas& operator=(const CairoCanvas&) = delete;

  // Pango picks the font and measures; the lines are then drawn as glyphs of
  // that font, placed where Pango's layout would place them. The font is
  // monospaced and a label line is code page 437 text, so there is nothing to
  // shape, and drawing a layout (shaping it first) was half of a run's time.
  void setFontSize(double sizePt) override {
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, fontFamily_.c_str());
    pango_font_description_set_absolute_size(description, sizePt * PANGO_SCALE);
    pango_layout_set_font_description(layout_, description);
    PangoFont* font = pango_context_load_font(context_, description);
    pango_font_description_free(description);
    if (!font) throw PageError("no font " + fontFamily_ + " to print with");
    if (scaledFont_) cairo_scaled_font_destroy(scaledFont_);
    scaledFont_ = cairo_scaled_font_reference(pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font)));
    g_object_unref(font);
    if (!scaledFont_) throw PageError("no font " + fontFamily_ + " to print with");
    // Measured last on one line, whose baseline is then the layout's.
    lineHeight_ = measure("M\nM").second - measure("M").second;
    baseline_ = static_cast<double>(pango_layout_get_baseline(layout_)) / PANGO_SCALE;
  }

  std::pair<double, double> measure(std::string_view text) override {
    pango_layout_set_text(layout_, text.data(), static_cast<int>(text.size()));
    int w = 0, h = 0;
    pango_layout_get_size(layout_, &w, &h);
    return {static_cast<double>(w) / PANGO_SCALE, static_cast<double>(h) / PANGO_SCALE};
  }

  void showText(double x, double y, std::string_view text) override {
    cairo_set_scaled_font(cr_, scaledFont_);
    double baseline = y + baseline_;
    for (size_t start = 0; start <= text.size(); baseline += lineHeight_) {
      size_t end = std::min(text.find('\n', start), text.size());
      showLine(x, baseline, text.substr(start, end - start));
      start = end + 1;
    }
  }

  void outline(const std::vector<PageRect>& rects) override {
    cairo_save(cr_);
    cairo_set_line_width(cr_, 0.5);
    cairo_set_source_rgb(cr_, 0.45, 0.45, 0.45);
    for (const PageRect& r : rects) cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
    cairo_stroke(cr_);
    cairo_restore(cr_);
  }

  void nextPage() override { cairo_show_page(cr_); }

  void check() override {
    cairo_status_t status = cairo_status(cr_);
    if (status != CAIRO_STATUS_SUCCESS) failed(status);
  }

  std::string finish() override {
    releaseText();
    cairo_destroy(cr_);
    cr_ = nullptr;
    cairo_surface_finish(surface_);
    cairo_status_t status = cairo_surface_status(surface_);
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    if (status != CAIRO_STATUS_SUCCESS) failed(status);
    return std::move(pdf_);
  }

 private:
  // One line, its baseline at y, kept as text in the PDF (a reader can find
  // and copy it).
  void showLine(double x, double y, std::string_view line) {
    if (line.empty()) return;
    cairo_glyph_t* glyphs = nullptr;
    int glyphCount = 0;
    cairo_text_cluster_t* clusters = nullptr;
    int clusterCount = 0;
    cairo_text_cluster_flags_t flags{};
    cairo_status_t status = cairo_scaled_font_text_to_glyphs(
        scaledFont_, x, y, line.data(), static_cast<int>(line.size()), &glyphs, &glyphCount,
        &clusters, &clusterCount, &flags);
    if (status != CAIRO_STATUS_SUCCESS) failed(status);
    bool missing = false;
    for (int i = 0; i < glyphCount; ++i) missing = missing || glyphs[i].index == 0;
    if (!missing) {
      cairo_show_text_glyphs(cr_, line.data(), static_cast<int>(line.size()), glyphs, glyphCount,
                             clusters, clusterCount, flags);
    }
    cairo_glyph_free(glyphs);
    cairo_text_cluster_free(clusters);
    // A box in place of a letter on a label goes out unnoticed: refused.
    if (missing) {
      throw PageError("the font " + fontFamily_ + " has no letter for a character of \"" +
                      std::string(line) + "\"");
    }
  }

  void releaseText() {
    if (scaledFont_) cairo_scaled_font_destroy(scaledFont_);
    scaledFont_ = nullptr;
    if (layout_) g_object_unref(layout_);
    if (context_) g_object_unref(context_);
    if (fontMap_) g_object_unref(fontMap_);
    layout_ = nullptr;
    context_ = nullptr;
    fontMap_ = nullptr;
  }

  std::string fontFamily_;
  std::string pdf_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  PangoFontMap* fontMap_ = nullptr;
  PangoContext* context_ = nullptr;
  PangoLayout* layout_ = nullptr;
  cairo_scaled_font_t* scaledFont_ = nullptr;
  double baseline_ = 0;    // from a line's top to its baseline
  double lineHeight_ = 0;  // from one line's baseline to the next
};

}  // namespace

std::unique_ptr<PdfCanvas> newCairoCanvas(double widthPt, double heightPt,
                                          const std::string& fontFamily,
                                          const std::string& creator) {
  return std::make_unique<CairoCanvas>(widthPt, heightPt, fontFamily, creator);
}

}  // namespace maildeck
