#include "exchange/exporter.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "exchange/category_map.h"
#include "exchange/label_convert.h"
#include "exchange/writers.h"

namespace maildeck {

namespace {

// The index is taken this many entries at a time, and the labels they lead
// to are read in record order, a block of records at a time: an index in
// another order than the label file (as after a sort) then costs no read for
// each label, and only one part's labels are held.
constexpr int kPart = 8192;
constexpr int kBlock = 64;

struct Part {
  std::vector<int> numbers;     // the record numbers, in index order
  std::vector<uint8_t> labels;  // their records, in the same order
};

// The records of the part's labels, read in record order.
void readLabelsOf(FileSet& files, int labelCount, Part& part) {
  std::vector<size_t> byRecord(part.numbers.size());
  std::iota(byRecord.begin(), byRecord.end(), 0);
  std::sort(byRecord.begin(), byRecord.end(),
            [&](size_t a, size_t b) { return part.numbers[a] < part.numbers[b]; });
  part.labels.resize(part.numbers.size() * FileSet::kLabelLength);
  std::vector<uint8_t> block;
  int blockFirst = 0, blockCount = 0;
  for (size_t i : byRecord) {
    int n = part.numbers[i];
    if (n >= blockFirst + blockCount) {
      blockFirst = n;
      blockCount = std::min(kBlock, labelCount - n + 1);
      block.resize(static_cast<size_t>(blockCount) * FileSet::kLabelLength);
      files.labels().readRecord(blockFirst, block);
    }
    std::copy_n(block.begin() + static_cast<ptrdiff_t>(n - blockFirst) * FileSet::kLabelLength,
                FileSet::kLabelLength,
                part.labels.begin() + static_cast<ptrdiff_t>(i) * FileSet::kLabelLength);
  }
}

}  // namespace

ExportSummary exportSet(FileSet& files, int labelCount, int indexCount, ExportFormat format,
                        ByteSink& out) {
  std::vector<std::string> names = categoryNamesOf(CategoryMap(files.readHeader()));
  std::unique_ptr<ContactWriter> writer;
  if (format == ExportFormat::Csv) {
    writer = std::make_unique<CsvWriter>(out);
  } else {
    writer = std::make_unique<VcardWriter>(out);
  }
  ExportSummary summary;
  std::vector<bool> met(static_cast<size_t>(std::max(labelCount, 1)) + 1);
  std::vector<uint8_t> entries;
  Part part;
  Contact contact;
  for (int first = 2; first <= indexCount; first += kPart) {
    int count = std::min(kPart, indexCount - first + 1);
    entries.resize(static_cast<size_t>(count) * FileSet::kIndexLength);
    files.index().readRecord(first, entries);
    part.numbers.clear();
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
      part.numbers.push_back(n);
    }
    readLabelsOf(files, labelCount, part);
    for (size_t i = 0; i < part.numbers.size(); ++i) {
      LabelRecord label;
      std::copy_n(part.labels.begin() + static_cast<ptrdiff_t>(i) * FileSet::kLabelLength,
                  FileSet::kLabelLength, label.bytes.begin());
      if (label.deleted()) {
        ++summary.deleted;
      } else if (label.labelKind() != LabelRecord::kAddressKind &&
                 label.labelKind() != LabelRecord::kFreeStyleKind) {
        ++summary.badEntries;
      } else {
        fromLabel(label, names, contact);
        writer->write(contact);
        ++summary.exported;
      }
    }
  }
  writer->finish();
  return summary;
}

}  // namespace maildeck
