// Loading the label designer's template files: a folder of generated files
// (1,000 templates a file) holding 10,000 and 100,000 templates, a quarter of
// them equivalents, some of a sheet in the file before. The time a template
// takes should not grow with the templates before it.
//
//   build/maildeck_bench --benchmark_filter=TemplateFiles
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "printing/sheet_templates.h"
#include "testing/harness.h"

namespace maildeck {
namespace {

constexpr int kPerFile = 1000;

std::string sheet(int n) {
  return "<Template brand=\"Bench\" part=\"S" + std::to_string(n) +
         "\" size=\"A4\" _description=\"Address labels\"><Meta category=\"label\"/>"
         "<Label-rectangle id=\"0\" width=\"63.5mm\" height=\"38.1mm\" round=\"2mm\">"
         "<Markup-margin size=\"1.5mm\"/><Layout nx=\"3\" ny=\"7\" x0=\"7.2mm\" y0=\"15.1mm\" "
         "dx=\"66mm\" dy=\"38.1mm\"/></Label-rectangle></Template>\n";
}

std::string equiv(int n, int of) {
  return "<Template brand=\"Bench\" part=\"S" + std::to_string(n) + "\" equiv=\"S" +
         std::to_string(of) + "\"/>\n";
}

// A folder of template files holding `count` templates, made once a count.
const testing::TempDir& templateFolder(int count) {
  static std::map<int, testing::TempDir> folders;
  auto [at, made] = folders.try_emplace(count);
  if (!made) return at->second;
  for (int first = 0; first < count; first += kPerFile) {
    std::string xml = "<?xml version=\"1.0\"?>\n<Glabels-templates>\n";
    for (int n = first; n < first + kPerFile && n < count; ++n) {
      if (n % 4 != 3) {
        xml += sheet(n);
      } else if (n % kPerFile == 3 && first > 0) {
        xml += equiv(n, n - kPerFile - 1);  // a sheet of the file before
      } else {
        xml += equiv(n, n - 1);
      }
    }
    xml += "</Glabels-templates>\n";
    char name[32];
    std::snprintf(name, sizeof name, "bench%04d-templates.xml", first / kPerFile);
    at->second.write(name, xml);
  }
  return at->second;
}

void BM_LoadTemplateFiles(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string folder = templateFolder(count).path().string();
  size_t loaded = 0;
  for (auto _ : state) {
    std::vector<std::string> refused;
    std::vector<SheetTemplate> all = loadSheetTemplates({folder}, &refused);
    loaded = all.size() - builtInSheetTemplates().size();
    if (!refused.empty()) state.SkipWithError(refused.front().c_str());
    benchmark::DoNotOptimize(all.data());
  }
  state.counters["templates"] = static_cast<double>(loaded);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_LoadTemplateFiles)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace maildeck
