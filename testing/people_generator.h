#pragma once

// A made-up mailing list for measuring the duplicate finder: realistic people
// at realistic addresses (families sharing one, common names meeting in one
// town), some of them on the list more than once, each copy with the errors
// lists gather (typing errors, letters misread, names spelt as they sound,
// fields left empty, first and last name swapped, abbreviations, case,
// accents, punctuation). It keeps who each label is, so what the finder
// groups can be scored against the truth.

#include <cstdint>
#include <string>
#include <vector>

#include "data/record.h"

namespace maildeck::testing {

struct GeneratedList {
  std::vector<LabelRecord> labels;  // address labels, copies among the originals
  std::vector<int> personOf;        // for each label, the person it is for
};

// `labels` address labels from the seed (the same seed, the same list). About
// one person in seven is on it two to six times.
GeneratedList generatePeople(int labels, uint32_t seed);

// One copy of a label with `changes` of the errors above picked at random.
LabelRecord corruptedCopy(const LabelRecord& label, int changes, uint32_t seed);

// Pairwise quality of a grouping: the pairs of labels put in one group, set
// against the pairs that are one person.
struct PairQuality {
  int64_t truePairs = 0;   // pairs of labels for one person
  int64_t foundPairs = 0;  // pairs of labels grouped together
  int64_t rightPairs = 0;  // both
  double precision() const { return foundPairs == 0 ? 1 : static_cast<double>(rightPairs) / foundPairs; }
  double recall() const { return truePairs == 0 ? 1 : static_cast<double>(rightPairs) / truePairs; }
};

// `groups` holds label positions (into personOf), each label in one group at
// most.
PairQuality pairQuality(const std::vector<std::vector<int>>& groups, const std::vector<int>& personOf);

}  // namespace maildeck::testing
