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

  // The bars are the glyphs of a font of their own, drawn as rectangles (a
  // PDF Type 3 font, outlines and no bitmap): a barcode is then one run of
  // glyphs in the page, where 65 rectangles of their own would be 65 paths,
  // which made a run with barcodes many times as long as one without.
  void fourStateBars(double x, double y, std::string_view bars,
                     const FourStateBarSize& size) override {
    if (!barFont_ || !(barSize_ == size)) {
      drawPendingBars();
      makeBarFont(size);
    }
    // Each glyph is a run of up to kBarsPerGlyph bars: glyph n * 256 + v
    // holds n bars, their states the base-4 digits of v, the first the
    // highest. Fewer glyphs a barcode is less for the PDF to say.
    for (size_t first = 0; first < bars.size(); first += kBarsPerGlyph) {
      const size_t n = std::min(kBarsPerGlyph, bars.size() - first);
      unsigned long value = 0;
      for (size_t i = first; i < first + n; ++i) {
        const size_t state = std::string_view(kBarStates).find(bars[i]);
        if (state == std::string_view::npos) {
          throw PageError("no bar state " + std::string(1, bars[i]));
        }
        value = value * 4 + state;
      }
      pendingBars_.push_back(
          {n * 256 + value, x + static_cast<double>(first) * size.pitch, y + size.full});
      pendingClusters_.push_back({static_cast<int>(n), 1});
    }
    // The bars' letters are the text a reader of the PDF finds there.
    pendingText_ += bars;
  }

  void nextPage() override {
    drawPendingBars();
    cairo_show_page(cr_.get());
  }

  void check() override {
    cairo_status_t status = cairo_status(cr_.get());
    if (status != CAIRO_STATUS_SUCCESS) failed(status);
  }

  std::string finish() override {
    drawPendingBars();
    barFont_.reset();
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
  static constexpr const char* kBarStates = "FADT";  // base-4 digits 0 to 3
  static constexpr size_t kBarsPerGlyph = 4;

  // The bars' font, its unit one point: each glyph a few bars side by side,
  // its baseline at the full bars' foot.
  static cairo_status_t drawBar(cairo_scaled_font_t* font, unsigned long glyph, cairo_t* cr,
                                cairo_text_extents_t* extents) {
    const auto* size = static_cast<const FourStateBarSize*>(
        cairo_font_face_get_user_data(cairo_scaled_font_get_font_face(font), &barSizeKey));
    const unsigned long n = glyph / 256, value = glyph % 256;
    if (!size || n < 1 || n > kBarsPerGlyph) return CAIRO_STATUS_USER_FONT_ERROR;
    const double trackerTop = -(size->full + size->tracker) / 2;
    const double trackerFoot = -(size->full - size->tracker) / 2;
    for (unsigned long i = 0; i < n; ++i) {
      const char state = kBarStates[(value >> (2 * (n - 1 - i))) & 3];
      const double top = state == 'F' || state == 'A' ? -size->full : trackerTop;
      const double foot = state == 'F' || state == 'D' ? 0 : trackerFoot;
      cairo_rectangle(cr, static_cast<double>(i) * size->pitch, top, size->width, foot - top);
    }
    cairo_fill(cr);
    extents->x_advance = static_cast<double>(n) * size->pitch;
    return CAIRO_STATUS_SUCCESS;
  }

  // A page's bars are drawn together when it ends: one change of font a
  // page rather than two a label.
  void drawPendingBars() {
    if (pendingBars_.empty()) return;
    cairo_set_scaled_font(cr_.get(), barFont_.get());
    cairo_show_text_glyphs(cr_.get(), pendingText_.data(), static_cast<int>(pendingText_.size()),
                           pendingBars_.data(), static_cast<int>(pendingBars_.size()),
                           pendingClusters_.data(), static_cast<int>(pendingClusters_.size()),
                           cairo_text_cluster_flags_t{});
    pendingBars_.clear();
    pendingClusters_.clear();
    pendingText_.clear();
    if (scaledFont_) cairo_set_scaled_font(cr_.get(), scaledFont_.get());
  }

  void makeBarFont(const FourStateBarSize& size) {
    barSize_ = size;
    cairo_font_face_t* face = cairo_user_font_face_create();
    cairo_user_font_face_set_render_glyph_func(face, drawBar);
    // The font's box holds the bars: a reader clips each glyph to it.
    cairo_user_font_face_set_init_func(
        face, [](cairo_scaled_font_t* font, cairo_t*, cairo_font_extents_t* extents) {
          const auto* size = static_cast<const FourStateBarSize*>(
              cairo_font_face_get_user_data(cairo_scaled_font_get_font_face(font), &barSizeKey));
          if (!size) return CAIRO_STATUS_USER_FONT_ERROR;
          extents->ascent = size->full;
          extents->descent = 0;
          extents->height = size->full;
          extents->max_x_advance = static_cast<double>(kBarsPerGlyph) * size->pitch;
          return CAIRO_STATUS_SUCCESS;
        });
    auto* kept = new FourStateBarSize(size);
    cairo_font_face_set_user_data(face, &barSizeKey, kept,
                                  [](void* p) { delete static_cast<FourStateBarSize*>(p); });
    cairo_matrix_t unit, identity;
    cairo_matrix_init_identity(&unit);
    cairo_matrix_init_identity(&identity);
    FontOptions options(cairo_font_options_create());
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    barFont_.reset(cairo_scaled_font_create(face, &unit, &identity, options.get()));
    cairo_font_face_destroy(face);  // the scaled font holds it
    if (cairo_scaled_font_status(barFont_.get()) != CAIRO_STATUS_SUCCESS) {
      failed(cairo_scaled_font_status(barFont_.get()));
    }
  }

  static inline cairo_user_data_key_t barSizeKey;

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
  ScaledFont barFont_;
  FourStateBarSize barSize_;
  // The open page's bars, drawn when it ends: glyphs, their letters, and
  // which letters each glyph stands for.
  std::vector<cairo_glyph_t> pendingBars_;
  std::string pendingText_;
  std::vector<cairo_text_cluster_t> pendingClusters_;
  double baseline_ = 0;    // from a line's top to its baseline
  double lineHeight_ = 0;  // from one line's baseline to the next
};

}  // namespace

std::unique_ptr<PdfCanvas> newPdfCanvas(double widthPt, double heightPt, const PageFont& font,
                                        const std::string& creator) {
  return std::make_unique<CairoCanvas>(widthPt, heightPt, font, creator);
}

}  // namespace maildeck
