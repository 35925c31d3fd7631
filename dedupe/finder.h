#pragma once

// The duplicate finder: which labels are one person (or one household).
//
// Two labels are compared field by field, each field's agreement adding
// weight for and its disagreement weight against; an empty field is no
// evidence either way. A pair whose sum reaches kDuplicateThreshold is a
// duplicate. Labels are compared only with those that share a blocking key (a
// sound code of a name with the ZIP, the house number or the city; the house
// number with the street's first letters and the ZIP), so the work grows with
// the labels, not with their pairs.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/file_set.h"
#include "dedupe/label_form.h"

namespace maildeck {

// A pair scoring this much or more is a duplicate.
inline constexpr double kDuplicateThreshold = 8.0;

// A key shared by more labels than this tells them too little apart to be
// worth comparing them all (a whole town's ZIP for a common name): it is left
// out, and the other keys still bring true duplicates together.
inline constexpr int kMaxBlock = 100;

enum class MatchKind {
  Person,     // the same person at the same address
  Household,  // the same address, any name
};

// The weight of the evidence that two labels are one person: names (either
// way round, for a first and last name swapped), company, address, phone. A
// free-style label is compared with any other as text.
double personScore(const LabelForm& a, const LabelForm& b);

// The same for one household: the street line, the second address line, the
// city, state and ZIP. Labels without a house number and street never match.
double householdScore(const LabelForm& a, const LabelForm& b);

double scoreOf(MatchKind kind, const LabelForm& a, const LabelForm& b);

struct DuplicatePair {
  int first = 0;  // places in the index, first < second
  int second = 0;
  double score = 0;
  friend bool operator==(const DuplicatePair&, const DuplicatePair&) = default;
};

struct Match {
  int place = 0;
  double score = 0;
};

// The labels to find duplicates among, added one at a time, each given the
// next place (0, 1, ...). An import asks whether a new record would be grouped
// with one already added (matchesOf) before adding it; a listing adds them all
// and takes every pair.
class DuplicateIndex {
 public:
  explicit DuplicateIndex(MatchKind kind = MatchKind::Person) : kind_(kind) {}

  MatchKind kind() const { return kind_; }
  int add(LabelForm form);
  int size() const { return static_cast<int>(forms_.size()); }
  const LabelForm& form(int place) const { return forms_[static_cast<size_t>(place)]; }

  // The labels added that `form` is a duplicate of, best first.
  std::vector<Match> matchesOf(const LabelForm& form) const;
  // Whether there is any (matchesOf would not be empty), found without
  // weighing the others once one is.
  bool hasMatch(const LabelForm& form) const;
  // Every duplicate pair among the labels added, best first (on a tie, by
  // their places).
  std::vector<DuplicatePair> pairs() const;

 private:
  // The places sharing a key with `form` (below `below`), each once, in order,
  // into `out`.
  std::vector<int32_t> candidates(const LabelForm& form, int below) const;

  MatchKind kind_;
  std::vector<LabelForm> forms_;
  // The labels under one blocking key: a chain through links_, the last
  // added first.
  struct Block {
    int32_t last = -1;  // in links_
    int32_t size = 0;
  };
  struct Link {
    int32_t place;
    int32_t before;  // the link added before this one under its key, or -1
  };
  // Each blocking key, hashed, to its labels. One small record a key and one
  // a label under it: most keys have a label or two.
  std::unordered_map<uint64_t, Block> blocks_;
  std::vector<Link> links_;
};

// The blocking keys of a label, hashed (distinct keys may share a hash; that
// only costs a comparison).
std::vector<uint64_t> blockingKeys(MatchKind kind, const LabelForm& form);

struct DuplicateGroup {
  std::vector<int> members;  // places, in order
  // Its weakest link: the lowest score of the pairs that joined it into one.
  double score = 0;
};

// Pairs that chain (A with B, B with C) joined into groups, the most certain
// (highest score) first, then by their first member. `pairs` are the index's,
// best first, as DuplicateIndex::pairs gives them. Two groups are not joined
// where a label of one plainly disagrees with a label of the other (scores
// below zero): a label like both a father and his son joins the one it is
// most like.
std::vector<DuplicateGroup> groupPairs(const DuplicateIndex& index,
                                       const std::vector<DuplicatePair>& pairs);

// The set's labels the finder compares (live address and free-style labels),
// in record order, each with its record number; read a block at a time.
void forEachLiveLabel(FileSet& files, int labelCount,
                      const std::function<void(RecordNumber, const LabelRecord&)>& each);

}  // namespace maildeck
