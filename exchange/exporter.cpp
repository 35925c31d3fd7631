#include "exchange/exporter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "exchange/category_map.h"
#include "exchange/label_convert.h"
#include "exchange/writers.h"

namespace maildeck {

ExportSummary exportSet(FileSet& files, int labelCount, int indexCount, ExportFormat format,
                        ByteSink& out) {
  ExportSummary summary;
  CategoryMap categories(files.readHeader());
  static_assert(sizeof(LabelRecord) == FileSet::kLabelLength);
  // The whole label file in one block; reading fills every byte (past the
  // file's end with zeros), so it is not cleared first.
  auto file = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(labelCount) *
                                                       FileSet::kLabelLength);
  uint8_t* bytes = file.get();
  constexpr int kRead = 4096;
  for (int first = 1; first <= labelCount; first += kRead) {
    size_t count = static_cast<size_t>(std::min(kRead, labelCount - first + 1));
    files.labels().readRecord(
        first, std::span<uint8_t>(bytes + static_cast<size_t>(first - 1) * FileSet::kLabelLength,
                                  count * FileSet::kLabelLength));
  }
  std::vector<uint8_t> index(static_cast<size_t>(std::max(indexCount, 0)) * FileSet::kIndexLength);
  if (!index.empty()) files.index().readRecord(1, index);

  TextBuffer buffer;
  if (format == ExportFormat::Csv) buffer.append(csvHeader());
  constexpr size_t kFlushAt = 1 << 20;
  std::vector<bool> seen(static_cast<size_t>(labelCount) + 1);
  std::vector<std::string> names = categoryNamesOf(categories);
  for (int position = 2; position <= indexCount; ++position) {
    IndexRecord entry;
    std::copy_n(index.begin() + static_cast<ptrdiff_t>(position - 1) * FileSet::kIndexLength,
                FileSet::kIndexLength, entry.bytes.begin());
    std::optional<RecordNumber> number = entry.recordNumber();
    int n = number ? number->value() : 0;
    if (n < 2 || n > labelCount || seen[n]) {
      ++summary.badEntries;
      continue;
    }
    seen[n] = true;
    LabelRecord label;
    std::memcpy(label.bytes.data(), bytes + static_cast<size_t>(n - 1) * FileSet::kLabelLength,
                FileSet::kLabelLength);
    if (label.deleted()) {
      ++summary.deleted;
      continue;
    }
    char kind = label.labelKind();
    if (kind != LabelRecord::kAddressKind && kind != LabelRecord::kFreeStyleKind) {
      ++summary.badEntries;
      continue;
    }
    if (format == ExportFormat::Csv) {
      appendCsvRow(buffer, label, names);
    } else {
      appendVcard(buffer, label, names);
    }
    ++summary.exported;
    if (buffer.size() >= kFlushAt) {
      out.write(buffer.view());
      buffer.clear();
    }
  }
  out.write(buffer.view());
  return summary;
}

}  // namespace maildeck
