#pragma once

#include <span>
#include <string_view>

#include "data/record.h"
#include "screen/flow.h"

namespace maildeck {

// A field the search can look in: one field, two fields looked at alike, or the
// five text lines, all of one width.
struct SearchField {
  char letter;
  int row;  // its row in the search field menu
  std::string_view item;
  int width;
  int fieldCount;
  FieldSpec fields[5];
  // Whether the label number counts along during the walk.
  bool countsAlong() const { return fieldCount > 1; }
};

// The twelve searchable fields, in menu order.
std::span<const SearchField> searchFields();
// The field of a search letter, or null.
const SearchField* searchFieldOf(int letter);

// True when the label record's bytes hold `text` (in capitals, as
// cp437UpperCase leaves it) at some start position inside one of the field's
// fields, each byte of the record taken as its capital.
bool recordMatches(const uint8_t* record, const SearchField& field, std::string_view text);

// The first index position from `from` to indexCount whose label is live and
// matches, or 0 when none does. The walk ends at an index entry below 1; entries
// past the end of the label file are stepped over. The label and index files are
// read in blocks. With `countAlong`, the label number at row 3 counts along.
int findMatch(Context& ctx, const SearchField& field, std::string_view text, int from,
              bool countAlong);

// The Search command: the field menu, the text to find, the walk.
Destination searchCommand(Context& ctx);
// The Continue command: the last search again from after its last match.
Destination continueCommand(Context& ctx);

}  // namespace maildeck
