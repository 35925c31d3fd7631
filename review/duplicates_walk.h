#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "screen/flow.h"

namespace maildeck {

// Pairs of label record numbers (the smaller first) found alike but marked
// as different people, so that the walk does not offer them again.
using DifferentPairs = std::set<std::pair<int, int>>;

// The pairs a set's state file holds: one "first second" a line; a line that
// is not such a pair is passed over.
DifferentPairs differentPairsOf(std::string_view text);
// The text that holds them, in order.
std::string differentPairsText(const DifferentPairs& pairs);

// The duplicates walk (U on the review screen): every duplicate pair of live
// labels the finder gives, best first, except those marked as different
// people, shown side by side. 1 keeps the left label and 2 the right one, the
// other merged into it; B marks the pair as different people in the set's
// state file; N goes on without deciding; Esc ends the walk. Without a pair
// to show it says so on the review screen and goes back to its command loop;
// otherwise it ends with the review screen entered afresh. A label file that
// cannot be written ends the program as any such error does (IoError).
Destination duplicatesWalk(Context& ctx);

}  // namespace maildeck
