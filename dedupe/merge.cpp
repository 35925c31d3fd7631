/*
 * Joins a group of duplicate labels into one: the group is read from the files, the label to keep
 * is picked by its count of filled fields or by the caller, its gaps are filled from the others,
 * and the others are marked deleted. The record numbers and the labels read from them run in
 * parallel, so one index names both a label and its place in the files. Picking and merging work
 * on labels in memory; the reading, writing and flushing happen behind mergeGroup.
 */
#include "dedupe/merge.h"

#include <algorithm>

#include "data/label_rules.h"

namespace maildeck {

namespace {

using L = LabelRecord;

constexpr FieldSpec kAddressFields[] = {L::kFirstName, L::kInitial,  L::kLastName,
                                        L::kCompany,   L::kAddress1, L::kAddress2,
                                        L::kCity,      L::kState,    L::kZipCode};
constexpr FieldSpec kCommonFields[] = {L::kPhone1,    L::kPhone2,   L::kDate1,   L::kDate2,
                                       L::kAssociate, L::kComment1, L::kComment2};

// A field is empty when its bytes are all blanks or zeros, so padding alone does not count as
// content.
bool filled(const LabelRecord& label, FieldSpec f) {
  for (int i = 0; i < f.width; ++i) {
    const uint8_t b = label.byteAt(f.offset + i);
    if (b != ' ' && b != 0) return true;
  }
  return false;
}

}  // namespace

int filledFields(const LabelRecord& label) {
  int n = 0;
  if (label.labelKind() == L::kFreeStyleKind) {
    for (int line = 1; line <= 5; ++line) n += filled(label, L::textLine(line));
  } else {
    for (FieldSpec f : kAddressFields) n += filled(label, f);
  }
  for (FieldSpec f : kCommonFields) n += filled(label, f);
  return n;
}

size_t keptLabelOf(const std::vector<LabelRecord>& group) {
  size_t kept = 0;
  for (size_t i = 1; i < group.size(); ++i) {
    // Strictly more, so a tie keeps the earlier label: counts of 2, 4 and 4 give index 1. An empty
    // group gives 0.
    if (filledFields(group[i]) > filledFields(group[kept])) kept = i;
  }
  return kept;
}

std::string unitedCategoryFlags(const std::vector<LabelRecord>& group) {
  std::string flags;
  for (const LabelRecord& label : group) {
    const std::string own = rtrim(label.get(L::kCategoryFlags));
    // Grown with F so that index i below stays inside flags: TF followed by FFFT becomes TFFF,
    // then TFFT.
    if (own.size() > flags.size()) flags.resize(own.size(), 'F');
    for (size_t i = 0; i < own.size(); ++i) {
      if (own[i] == 'T') flags[i] = 'T';
    }
  }
  return storedFlags(flags);
}

LabelRecord mergedLabel(const std::vector<LabelRecord>& group, size_t kept) {
  LabelRecord merged = group[kept];
  const bool address = merged.labelKind() == L::kAddressKind;
  for (size_t i = 0; i < group.size(); ++i) {
    if (i == kept) continue;
    const LabelRecord& other = group[i];
    if (address && other.labelKind() == L::kAddressKind) {
      for (FieldSpec f : kAddressFields) {
        // The test is on merged, not on the kept label as read, so the first label to fill a field
        // wins and later ones find it taken.
        if (!filled(merged, f) && filled(other, f)) merged.set(f, other.get(f));
      }
    }
    for (FieldSpec f : kCommonFields) {
      if (!filled(merged, f) && filled(other, f)) merged.set(f, other.get(f));
    }
  }
  merged.set(L::kCategoryFlags, unitedCategoryFlags(group));
  return merged;
}

namespace {

std::vector<LabelRecord> readGroup(FileSet& files, const std::vector<RecordNumber>& records) {
  std::vector<LabelRecord> group;
  group.reserve(records.size());
  for (RecordNumber n : records) group.push_back(files.readLabel(n));
  return group;
}

MergeDone mergeRead(FileSet& files, const std::vector<RecordNumber>& records,
                    const std::vector<LabelRecord>& group, size_t kept) {
  MergeDone done{records[kept], {}};
  // The kept label holds everything before any other goes: a cut between the
  // two leaves duplicates, never a loss.
  files.writeLabel(records[kept], mergedLabel(group, kept));
  files.flush();
  for (size_t i = 0; i < group.size(); ++i) {
    if (i == kept) continue;
    // Only the mark is changed in the copy, so the deleted record keeps its own fields.
    LabelRecord gone = group[i];
    gone.setByte(L::kDeleteMark.offset, L::kDeleted);
    files.writeLabel(records[i], gone);
    done.deleted.push_back(records[i]);
  }
  files.flush();
  return done;
}

}  // namespace

MergeDone mergeGroup(FileSet& files, const std::vector<RecordNumber>& records) {
  const std::vector<LabelRecord> group = readGroup(files, records);
  return mergeRead(files, records, group, keptLabelOf(group));
}

// kept must be less than records.size(), as it indexes both the record numbers and the labels
// read.
MergeDone mergeGroup(FileSet& files, const std::vector<RecordNumber>& records, size_t kept) {
  return mergeRead(files, records, readGroup(files, records), kept);
}

}  // namespace maildeck
