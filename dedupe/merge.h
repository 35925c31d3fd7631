#pragma once

// Merging a group of duplicates into one label.

#include <string>
#include <vector>

#include "data/file_set.h"
#include "data/record.h"

namespace maildeck {

// How many of the label's fields hold something: those of its kind's view
// (name, company, address lines, city, state, ZIP; or the five lines) and
// those of both kinds (phones, dates, associate, comments).
int filledFields(const LabelRecord& label);

// Which label of a group is kept: the one with the most filled fields, on a
// tie the first (the group comes in record order, so the oldest).
size_t keptLabelOf(const std::vector<LabelRecord>& group);

// The kept label with its empty fields filled from the others, in the order
// given: an address label's fields from address labels, and the fields of
// both kinds from any. Its categories are those of all of them; its title,
// kind and lines stay its own.
LabelRecord mergedLabel(const std::vector<LabelRecord>& group, size_t kept);

// The categories flag string ("TFT" padded to the field) of all of them: a
// category is set when any has it, and the string is as long as the longest.
std::string unitedCategoryFlags(const std::vector<LabelRecord>& group);

struct MergeDone {
  RecordNumber kept;
  std::vector<RecordNumber> deleted;
};

// Merges the labels at these record numbers (record order, two or more) in
// the open set: the merged label is written over the kept one and made
// durable before the others are marked deleted, as the review screen deletes
// (their index entries stay, so a restore brings them back), and made durable
// in turn. A cut at any moment leaves each label as it was or merged, and no
// label deleted whose fields are not yet in the kept one. Throws IoError.
MergeDone mergeGroup(FileSet& files, const std::vector<RecordNumber>& records);
// The same with the label kept chosen: the one at records[kept].
MergeDone mergeGroup(FileSet& files, const std::vector<RecordNumber>& records, size_t kept);

}  // namespace maildeck
