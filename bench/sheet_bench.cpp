// Label sheets: a whole-list run of a full set onto letter-30 (32,766 labels,
// 1,093 pages) as `maildeck print` does it, from the set on disk to the PDF
// file; the sheet back end alone for growing numbers of labels (the time a
// label should not grow with the labels before it); and beside them the floor,
// cairo writing the same strings at the same places with no label logic.
//
//   build/maildeck_bench --benchmark_filter=Sheet
//
// peak_rss_MB is the process's peak so far: run one benchmark at a time
// (--benchmark_filter=BM_PrintCommandFullSet$) for the peak of that one.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <sys/resource.h>

#include <filesystem>
#include <iostream>
#include <sstream>

#include "app/print_command.h"
#include "app/batch.h"
#include "platform/posix_files.h"
#include "platform/streams.h"
#include "printing/label_printing.h"
#include "testing/printing_helpers.h"
#include "printing/sheet_printer.h"
#include "testing/sheet_helpers.h"
#include "testing/harness.h"

namespace maildeck {
namespace {

constexpr double kPointsPerMm = 72 / 25.4;

LabelRecord benchLabel(int n) {
  std::string s = std::to_string(n);
  return testing::addressLabel({.title = "LABEL" + s,
                                .first = "first" + s,
                                .initial = n % 3 == 0 ? " " : "q",
                                .last = "lastname" + s,
                                .company = n % 2 == 0 ? "company " + s : "",
                                .address1 = s + " Long Street",
                                .address2 = n % 5 == 0 ? "suite " + s : "",
                                .city = "springfield",
                                .state = "il",
                                .zip = "62704"});
}

double peakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

// A full set on disk: the header and 32,766 address labels.
const testing::TempDir& fullSetOnDisk() {
  static const testing::TempDir* dir = [] {
    auto* d = new testing::TempDir;
    PosixFileSystem fs(d->path().string());
    std::vector<LabelRecord> labels;
    for (int n = 2; n <= kMaxRecords; ++n) labels.push_back(benchLabel(n));
    testing::writeSet(fs, labels);
    return d;
  }();
  return *dir;
}

void BM_PrintCommandFullSet(benchmark::State& state) {
  const testing::TempDir& dir = fullSetOnDisk();
  const std::string pdf = (dir.path() / "labels.pdf").string();
  PosixFileSystem fs(dir.path().string());
  std::ostringstream out, err;
  for (auto _ : state) {
    BatchEnv env{fs, openByteSource, openByteSink, out, err};
    int status = runBatch({"print", "--sheet", "letter-30", "-o", pdf}, env);
    if (status != kExitOk) {
      state.SkipWithError(err.str().c_str());
      return;
    }
  }
  state.counters["pdf_MB"] = static_cast<double>(std::filesystem::file_size(pdf)) / 1e6;
  state.counters["peak_rss_MB"] = peakRssMb();
  state.SetItemsProcessed(state.iterations() * (kMaxRecords - 1));
  state.SetLabel(err.str().substr(0, err.str().find('\n')));
}
BENCHMARK(BM_PrintCommandFullSet)->Unit(benchmark::kMillisecond)->Iterations(3);

const std::vector<LabelRecord>& benchLabels() {
  static const std::vector<LabelRecord> labels = [] {
    std::vector<LabelRecord> l;
    for (int n = 1; n <= kMaxRecords; ++n) l.push_back(benchLabel(n));
    return l;
  }();
  return labels;
}

// From a thousand labels to 32,767: the time should grow as the labels do.
void growingCounts(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)
      ->Arg(1024)
      ->Arg(4096)
      ->Arg(16384)
      ->Arg(kMaxRecords)
      ->Complexity(benchmark::oN);
}

// Up to 32,767 labels, one a cell, straight into the sheet back end.
void BM_SheetPrinter(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::vector<LabelRecord>& labels = benchLabels();
  size_t bytes = 0;
  int pages = 0;
  for (auto _ : state) {
    SheetPrinter sheet({.templateName = "letter-30"}, 1);
    for (int i = 0; i < count; ++i) printLabelBody(sheet, labels[static_cast<size_t>(i)], "");
    pages = sheet.pages();
    bytes = sheet.finish().size();
  }
  state.counters["pages"] = pages;
  state.counters["pdf_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["peak_rss_MB"] = peakRssMb();
  state.SetItemsProcessed(state.iterations() * count);
  state.SetComplexityN(count);
}
BENCHMARK(BM_SheetPrinter)->Apply(growingCounts);

// A full set with and without Intelligent Mail barcodes (each label's bars
// from zint, drawn as 65 rectangles): with them at most 1.5 times the time
// without. On letter-20, since the cells of letter-30 are narrower than the
// bars and their clear zone.
void BM_SheetBarcodes(benchmark::State& state) {
  const bool barcodes = state.range(0) != 0;
  const std::vector<LabelRecord>& labels = benchLabels();
  SheetOptions options{.templateName = "letter-20"};
  if (barcodes) {
    options.barcode = {.enabled = true, .serviceType = "040", .mailerId = "123456"};
  }
  int withBars = 0;
  for (auto _ : state) {
    SheetPrinter sheet(options, 1);
    for (const LabelRecord& label : labels) printLabelBody(sheet, label, "");
    withBars = sheet.barcodes();
    benchmark::DoNotOptimize(sheet.finish());
  }
  state.counters["barcodes"] = withBars;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(labels.size()));
}
BENCHMARK(BM_SheetBarcodes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same strings at the same places with cairo's own text calls: no
// template, no units, no Pango.
void BM_CairoBaseline(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const SheetTemplate& t = *findSheetTemplate("letter-30");
  const double size = SheetPrinter({.templateName = "letter-30"}, 1).fontSizePt();
  struct Cell {
    std::vector<std::string> lines;
  };
  std::vector<Cell> cells;
  for (int i = 0; i < count; ++i) {
    Cell c;
    for (const std::string& line : labelBodyLines(benchLabels()[static_cast<size_t>(i)], "")) {
      std::string text = sheetLineText(line);
      if (!text.empty()) c.lines.push_back(text);
    }
    cells.push_back(std::move(c));
  }
  size_t bytes = 0;
  for (auto _ : state) {
    std::string pdf;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
        [](void* closure, const unsigned char* data, unsigned int length) {
          static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
          return CAIRO_STATUS_SUCCESS;
        },
        &pdf, t.pageWidthMm * kPointsPerMm, t.pageHeightMm * kPointsPerMm);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_font_extents_t extents;
    cairo_font_extents(cr, &extents);
    for (int i = 0; i < count; ++i) {
      int onPage = i % t.cells();
      if (i > 0 && onPage == 0) cairo_show_page(cr);
      double x = (t.leftMm + (onPage % t.columns) * t.pitchXMm + 3) * kPointsPerMm;
      double y = (t.topMm + (onPage / t.columns) * t.pitchYMm + 3) * kPointsPerMm;
      for (const std::string& line : cells[static_cast<size_t>(i)].lines) {
        cairo_move_to(cr, x, y + extents.ascent);
        cairo_show_text(cr, line.c_str());
        y += extents.height;
      }
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    bytes = pdf.size();
  }
  state.counters["pdf_MB"] = static_cast<double>(bytes) / 1e6;
  state.SetItemsProcessed(state.iterations() * count);
  state.SetComplexityN(count);
}
BENCHMARK(BM_CairoBaseline)->Apply(growingCounts);

}  // namespace
}  // namespace maildeck
