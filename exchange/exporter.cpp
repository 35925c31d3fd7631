#include "exchange/exporter.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "exchange/category_map.h"
#include "exchange/label_convert.h"
#include "exchange/text.h"
#include "exchange/writers.h"

namespace maildeck {

namespace {

// The index is read this many entries at a time: a damaged index file may be
// of any length.
constexpr int kPart = 8192;

}  // namespace

ExportSummary exportSet(FileSet& files, int labelCount, int indexCount, ExportFormat format,
                        ByteSink& out) {
  CategoryMap categories(files.readHeader());
  std::vector<std::string> names = categoryNamesOf(categories);
  // The names as stored, blank where a category has none, for the export's
  // own column or property.
  std::array<std::string, HeaderRecord::kCategories> stored;
  for (int k = 1; k <= HeaderRecord::kCategories; ++k) stored[k - 1] = fromCp437(categories.name(k));
  std::unique_ptr<ContactWriter> writer;
  if (format == ExportFormat::Csv) {
    writer = std::make_unique<CsvWriter>(out, stored);
  } else {
    writer = std::make_unique<VcardWriter>(out, stored);
  }
  ExportSummary summary;
  std::vector<bool> met(static_cast<size_t>(std::max(labelCount, 1)) + 1);
  std::vector<uint8_t> entries;
  for (int first = 2; first <= indexCount; first += kPart) {
    int count = std::min(kPart, indexCount - first + 1);
    entries.resize(static_cast<size_t>(count) * FileSet::kIndexLength);
    files.index().readRecord(first, entries);
    for (int i = 0; i < count; ++i) {
      IndexRecord entry;
      std::copy_n(entries.begin() + static_cast<ptrdiff_t>(i) * FileSet::kIndexLength,
                  FileSet::kIndexLength, entry.bytes.begin());
      std::optional<RecordNumber> number = entry.recordNumber();
      int n = number ? number->value() : 0;
      // Outside the label file, the header, or a label written already.
      if (n < 2 || n > labelCount || met[static_cast<size_t>(n)]) {
        ++summary.badEntries;
        continue;
      }
      met[static_cast<size_t>(n)] = true;
      LabelRecord label = files.readLabel(*number);
      if (label.deleted()) {
        ++summary.deleted;
      } else if (label.labelKind() != LabelRecord::kAddressKind &&
                 label.labelKind() != LabelRecord::kFreeStyleKind) {
        ++summary.badEntries;
      } else {
        writer->write(fromLabel(label, names));
        ++summary.exported;
      }
    }
  }
  writer->finish();
  return summary;
}

}  // namespace maildeck
