#include "platform/pdf_canvas.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <unistd.h>

#include <algorithm>

namespace maildeck {

namespace {

// What cairo, Pango and fontconfig hand out, each released by its own call.
template <typename T, void (*Release)(T*)>
struct Releaser {
  void operator()(T* p) const { Release(p); }
};
template <typename T, void (*Release)(T*)>
using Owned = std::unique_ptr<T, Releaser<T, Release>>;

void unrefObject(void* object) { g_object_unref(object); }
template <typename T>
void unref(T* object) {
  unrefObject(object);
}

using Surface = Owned<cairo_surface_t, cairo_surface_destroy>;
using Cairo = Owned<cairo_t, cairo_destroy>;
using ScaledFont = Owned<cairo_scaled_font_t, cairo_scaled_font_destroy>;
using FontOptions = Owned<cairo_font_options_t, cairo_font_options_destroy>;
using Glyphs = Owned<cairo_glyph_t, cairo_glyph_free>;
using Clusters = Owned<cairo_text_cluster_t, cairo_text_cluster_free>;
using FontMap = Owned<PangoFontMap, unref<PangoFontMap>>;
using PangoCtx = Owned<PangoContext, unref<PangoContext>>;
using Layout = Owned<PangoLayout, unref<PangoLayout>>;
using Font = Owned<PangoFont, unref<PangoFont>>;
using Description = Owned<PangoFontDescription, pango_font_description_free>;
using Pattern = Owned<FcPattern, FcPatternDestroy>;
using FontConfig = Owned<FcConfig, FcConfigDestroy>;

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

[[noreturn]] void failed(cairo_status_t status) {
  throw PageError(std::string("cannot make the PDF: ") + cairo_status_to_string(status));
}

std::string patternText(const FcPattern* pattern, const char* what) {
  FcChar8* text = nullptr;
  if (FcPatternGetString(pattern, what, 0, &text) != FcResultMatch || !text) return "";
  return reinterpret_cast<const char*>(text);
}

// Whether fontconfig's description of a font file is that face of the font.
bool isFace(const FcPattern* pattern, const PageFont& font) {
  return pattern && patternText(pattern, FC_FAMILY) == font.family &&
         patternText(pattern, FC_POSTSCRIPT_NAME) == font.postscriptName;
}

}  // namespace

std::string findFontFile(const PageFont& font) {
  Pattern wanted(FcPatternCreate());
  FcPatternAddString(wanted.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(font.family.c_str()));
  FcConfigSubstitute(nullptr, wanted.get(), FcMatchPattern);
  FcDefaultSubstitute(wanted.get());
  FcResult result = FcResultNoMatch;
  // Fontconfig answers with its nearest font, whatever the family: only that
  // very face will do.
  Pattern match(FcFontMatch(nullptr, wanted.get(), &result));
  if (isFace(match.get(), font)) {
    std::string file = patternText(match.get(), FC_FILE);
    if (!file.empty()) return file;
  }
  if (!font.usualFile.empty() && access(font.usualFile.c_str(), R_OK) == 0) {
    int faces = 0;
    Pattern usual(FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(font.usualFile.c_str()), 0,
                                  nullptr, &faces));
    if (isFace(usual.get(), font)) return font.usualFile;
  }
  throw PageError("the font " + font.family + " is not installed: fontconfig does not have it" +
                  (font.usualFile.empty() ? std::string() : ", nor is it at " + font.usualFile));
}

namespace {

class CairoCanvas : public PdfCanvas {
 public:
  CairoCanvas(double widthPt, double heightPt, const PageFont& font, const std::string& creator)
      : fontFamily_(font.family),
        surface_(cairo_pdf_surface_create_for_stream(appendToString, &pdf_, widthPt, heightPt)),
        cr_(cairo_create(surface_.get())) {
    check();
    cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_CREATOR, creator.c_str());
    // A font map of the document's own that knows the one font file alone:
    // Pango can pick no other font, and what it caches goes when the document
    // is done instead of staying for the life of the program.
    const std::string file = findFontFile(font);
    FontConfig config(FcConfigCreate());
    if (!config ||
        !FcConfigAppFontAddFile(config.get(), reinterpret_cast<const FcChar8*>(file.c_str()))) {
      throw PageError("cannot load the font file " + file);
    }
    fontMap_.reset(pango_cairo_font_map_new());
    if (!PANGO_IS_FC_FONT_MAP(fontMap_.get())) {
      throw PageError("Pango draws with no fontconfig here, so " + file + " cannot be used");
    }
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap_.get()), config.get());
    context_.reset(pango_font_map_create_context(fontMap_.get()));
    pango_cairo_update_context(cr_.get(), context_.get());
    // Unhinted metrics and unrounded positions: the lines land where the
    // arithmetic puts them, and sizes measured at one size scale to another.
    FontOptions fontOptions(cairo_font_options_create());
    cairo_font_options_set_hint_metrics(fontOptions.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(fontOptions.get(), CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context_.get(), fontOptions.get());
    pango_context_set_round_glyph_positions(context_.get(), FALSE);
    layout_.reset(pango_layout_new(context_.get()));
    cairo_set_source_rgb(cr_.get(), 0, 0, 0);
  }

  // Pango picks the font and measures; the lines are then drawn as glyphs of
  // that font, placed where Pango's layout would place them. The font is
  // monospaced and a label line is code page 437 text, so there is nothing to
  // shape, and drawing a layout (shaping it first) was half of a run's time.
  void setFontSize(double sizePt) override {
    Description description(pango_font_description_new());
    pango_font_description_set_family(description.get(), fontFamily_.c_str());
    pango_font_description_set_absolute_size(description.get(), sizePt * PANGO_SCALE);
    pango_layout_set_font_description(layout_.get(), description.get());
    Font font(pango_context_load_font(context_.get(), description.get()));
    if (!font) throw PageError("no font " + fontFamily_ + " to print with");
    scaledFont_.reset(
        cairo_scaled_font_reference(pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font.get()))));
    if (!scaledFont_) throw PageError("no font " + fontFamily_ + " to print with");
    // Measured last on one line, whose baseline is then the layout's.
    lineHeight_ = measure("M\nM").second - measure("M").second;
    baseline_ = static_cast<double>(pango_layout_get_baseline(layout_.get())) / PANGO_SCALE;
  }

  std::pair<double, double> measure(std::string_view text) override {
    pango_layout_set_text(layout_.get(), text.data(), static_cast<int>(text.size()));
    int w = 0, h = 0;
    pango_layout_get_size(layout_.get(), &w, &h);
    return {static_cast<double>(w) / PANGO_SCALE, static_cast<double>(h) / PANGO_SCALE};
  }

  void showText(double x, double y, std::string_view text) override {
    cairo_set_scaled_font(cr_.get(), scaledFont_.get());
    double baseline = y + baseline_;
    for (size_t start = 0; start <= text.size(); baseline += lineHeight_) {
      size_t end = std::min(text.find('\n', start), text.size());
      showLine(x, baseline, text.substr(start, end - start));
      start = end + 1;
    }
  }

  void outline(const std::vector<PageRect>& rects) override {
    cairo_t* cr = cr_.get();
    cairo_save(cr);
    cairo_set_line_width(cr, 0.5);
    cairo_set_source_rgb(cr, 0.45, 0.45, 0.45);
    for (const PageRect& r : rects) cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    cairo_stroke(cr);
    cairo_restore(cr);
  }

  void bars(const std::vector<PageRect>& rects) override {
    cairo_t* cr = cr_.get();
    for (const PageRect& r : rects) cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    cairo_fill(cr);
  }

  void nextPage() override { cairo_show_page(cr_.get()); }

  void check() override {
    cairo_status_t status = cairo_status(cr_.get());
    if (status != CAIRO_STATUS_SUCCESS) failed(status);
  }

  std::string finish() override {
    scaledFont_.reset();
    layout_.reset();
    context_.reset();
    fontMap_.reset();
    cr_.reset();
    cairo_surface_finish(surface_.get());
    cairo_status_t status = cairo_surface_status(surface_.get());
    surface_.reset();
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
        scaledFont_.get(), x, y, line.data(), static_cast<int>(line.size()), &glyphs, &glyphCount,
        &clusters, &clusterCount, &flags);
    Glyphs ownedGlyphs(glyphs);
    Clusters ownedClusters(clusters);
    if (status != CAIRO_STATUS_SUCCESS) failed(status);
    // A box in place of a letter on a label goes out unnoticed: refused.
    for (int i = 0; i < glyphCount; ++i) {
      if (glyphs[i].index == 0) {
        throw PageError("the font " + fontFamily_ + " has no letter for a character of \"" +
                        std::string(line) + "\"");
      }
    }
    cairo_show_text_glyphs(cr_.get(), line.data(), static_cast<int>(line.size()), glyphs,
                           glyphCount, clusters, clusterCount, flags);
  }

  std::string fontFamily_;
  // Declared before the surface, which writes into it until it is destroyed;
  // each member below goes before the ones above it.
  std::string pdf_;
  Surface surface_;
  Cairo cr_;
  FontMap fontMap_;
  PangoCtx context_;
  Layout layout_;
  ScaledFont scaledFont_;
  double baseline_ = 0;    // from a line's top to its baseline
  double lineHeight_ = 0;  // from one line's baseline to the next
};

}  // namespace

std::unique_ptr<PdfCanvas> newPdfCanvas(double widthPt, double heightPt, const PageFont& font,
                                        const std::string& creator) {
  return std::make_unique<CairoCanvas>(widthPt, heightPt, font, creator);
}

}  // namespace maildeck
