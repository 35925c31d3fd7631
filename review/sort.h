#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "screen/flow.h"

namespace maildeck {

// Orders index entries (16 bytes each, the header entry first) by title with
// the shrinking-gap exchange sort the index has always been ordered by. Titles
// are compared by a key made of them once, byte by byte as unsigned values:
// a-z upper-cased, a code page 437 letter with an accent as its plain capital
// (Å, ä, á as A; Ö, ó as O; ñ as N), æ as A E and ß as S S, the key filled out
// with blanks; every other byte is itself, so ASCII titles keep the order they
// always had. Equal keys are never exchanged, so titles that differ only in
// case or accents stay where that sort leaves them. The header entry counts
// as smaller than every title, so it stays first even when a damaged title
// holds bytes below a blank. Only the first 32,767 entries, as many as an
// index can use, are sorted.
void sortIndexEntries(std::span<uint8_t> entries);

// The index rebuilt from the label file, in memory: entry r points to label
// record r for r = 1..labelCount, with that record's title and kind; the byte
// no reader uses keeps what the old entry held. An old index longer than the
// label file keeps its further entries (up to the most a set can hold).
std::vector<uint8_t> rebuiltIndex(FileSet& files, int labelCount);

// The sOrt command: asks first when the set has more than 50 records, rebuilds
// the index, sorts it by title and puts it in place of the old one so that a
// crash or a full disk leaves either the old index or the new one, whole.
// Returns the review screen's step to go on at: 'D' (the first live label in
// title order shown) or 'E' (declined, or the new index could not be written;
// the old one stays in force and the user is told).
Destination sortCommand(Context& ctx);

}  // namespace maildeck
