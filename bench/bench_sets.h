#pragma once
// Full label file sets for the benchmarks, made the same way by each.

#include <functional>
#include <string>
#include <vector>

#include "data/file_set.h"
#include "data/record.h"

namespace maildeck::bench {

// The labels of a full set, records 2 to 32,767, each as `label` makes it
// from its record number.
inline std::vector<LabelRecord> fullSetLabels(const std::function<LabelRecord(int n)>& label) {
  std::vector<LabelRecord> labels;
  labels.reserve(kMaxRecords - 1);
  for (int n = 2; n <= kMaxRecords; ++n) labels.push_back(label(n));
  return labels;
}

// Lays the set DECK of `fs` (made as an opening makes it) with these labels
// from record 2, and an index holding one entry for each, in the order of
// `order` (record numbers; the labels' own order when empty), each written
// in one write. The set is left closed.
inline void layFullSet(FileSystem& fs, const std::vector<LabelRecord>& labels,
                       const std::vector<int>& order = {}) {
  FileSet files;
  RunState state;
  openFileSet(fs, files, state);
  std::vector<uint8_t> bytes;
  bytes.reserve(labels.size() * FileSet::kLabelLength);
  for (const LabelRecord& l : labels) bytes.insert(bytes.end(), l.bytes.begin(), l.bytes.end());
  if (!bytes.empty()) files.labels().writeRecord(2, bytes);
  std::vector<uint8_t> index;
  index.reserve(labels.size() * FileSet::kIndexLength);
  auto add = [&](int n) {
    IndexRecord e = indexEntryFor(labels[static_cast<size_t>(n - 2)], RecordNumber(n));
    index.insert(index.end(), e.bytes.begin(), e.bytes.end());
  };
  if (order.empty()) {
    for (int n = 2; n < 2 + static_cast<int>(labels.size()); ++n) add(n);
  } else {
    for (int n : order) add(n);
  }
  if (!index.empty()) files.index().writeRecord(2, index);
  files.flush();
}

}  // namespace maildeck::bench
