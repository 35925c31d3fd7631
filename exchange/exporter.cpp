#include "exchange/exporter.h"

#include <algorithm>
#include <memory>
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
  std::vector<int> numbers;         // the record numbers, in index order
  std::vector<LabelRecord> labels;  // their records, in the same order
  std::vector<int> placeOf;         // by record number: its place in the part, or -1
  std::vector<uint8_t> block;
};

// The records of the part's labels, read in record order.
void readLabelsOf(FileSet& files, int labelCount, Part& part) {
  part.placeOf.assign(static_cast<size_t>(labelCount) + 1, -1);
  for (size_t i = 0; i < part.numbers.size(); ++i)
    part.placeOf[static_cast<size_t>(part.numbers[i])] = static_cast<int>(i);
  part.labels.resize(part.numbers.size());
  int blockFirst = 0, blockCount = 0;
  for (int n = 2; n <= labelCount; ++n) {
    int place = part.placeOf[static_cast<size_t>(n)];
    if (place < 0) continue;
    if (n >= blockFirst + blockCount) {
      blockFirst = n;
      blockCount = std::min(kBlock, labelCount - n + 1);
      part.block.resize(static_cast<size_t>(blockCount) * FileSet::kLabelLength);
      files.labels().readRecord(blockFirst, part.block);
    }
    std::copy_n(part.block.begin() + static_cast<ptrdiff_t>(n - blockFirst) * FileSet::kLabelLength,
                FileSet::kLabelLength, part.labels[static_cast<size_t>(place)].bytes.begin());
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
  // Room for a whole part from the start: a part with more labels than the
  // one before (bad entries thin out the first) would otherwise grow the
  // records to twice their size, beside the old ones while they move.
  part.labels.reserve(static_cast<size_t>(std::clamp(indexCount - 1, 0, kPart)));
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
    for (const LabelRecord& label : part.labels) {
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
