#pragma once

// Rules a label follows wherever it is made: typed on the entry screens or
// filed by an import.

#include <string>

#include "data/record.h"

namespace maildeck {

// The 8 + 3 + 1 title of a new address label.
std::string newAddressTitle(const LabelRecord& label);
// The 7 + 3 + 1 + blank title given when a stored address label is filed again.
std::string refiledAddressTitle(const LabelRecord& label);

// categoryFlags padded to its width, as a label stores a flag string.
std::string storedFlags(const std::string& flagString);

}  // namespace maildeck
