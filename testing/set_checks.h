#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "testing/memory_files.h"

namespace maildeck::testing {

// Lays the four files of the set DECK in `fs` from any bytes: two bytes give
// each of the label, index and settings file's length (0 to 15 records, give
// or take a byte), then come its bytes (made up with zero bytes, as a sparse
// file gives, where the input ends); the rest is the number file.
void laySetFrom(MemoryFileSystem& fs, const uint8_t* data, size_t size);

// Opens the set DECK of `fs` as a launch does and checks what any opening must
// leave, whatever the files held: the header and its index entry, at least as
// many index entries as labels (and an entry for every label when the index
// was the shorter file), only drawable colours, a walk of the index
// that stays inside the label file, a second program kept out without a write,
// and a reopening that changes no byte. The first property broken, or "".
std::string openAndCheckSet(MemoryFileSystem& fs);

}  // namespace maildeck::testing
