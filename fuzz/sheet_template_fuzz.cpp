// Feeds the template file reader arbitrary bytes, as a template file and as a
// paper-sizes file. Whatever it takes must be printable on; whatever it
// refuses is one line; chains of equivalents, loops among them included, end.
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "printing/sheet_templates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view xml(reinterpret_cast<const char*>(data), size);
  std::vector<maildeck::PaperSize> papers = maildeck::readPaperSizes(xml);
  for (const maildeck::PaperSize& p : papers) {
    if (!std::isfinite(p.widthMm) || !std::isfinite(p.heightMm)) std::abort();
  }
  papers.push_back({"A4", 210, 297});
  maildeck::TemplateFile file = maildeck::readTemplateFile(xml, papers, "fuzz.xml");
  for (const maildeck::SheetTemplate& t : file.templates) {
    if (maildeck::sheetTemplateProblem(t)) std::abort();
    if (t.name.empty() || t.cells() < 1 || t.cells() > 10000) std::abort();
  }
  for (const std::string& why : file.refused) {
    if (why.empty() || why.find('\n') != std::string::npos) std::abort();
  }
  for (const maildeck::EquivalentTemplate& e : file.equivalents) {
    if (e.name.empty() || e.of.empty()) std::abort();
  }
  if (file.elsewhere.size() > file.equivalents.size()) std::abort();
  return 0;
}
