#pragma once

#include <cstdint>
#include <optional>

namespace maildeck {

// The Unicode glyph shown for a code page 437 byte. Codes 1-31 and 127 are
// their pictures (a smiley, card suits, arrows, a house), 0 is a blank: no byte
// is ever sent to a terminal as a control code.
char32_t cp437Glyph(uint8_t byte);

// The byte whose glyph is ch (1-255; a space is 32), or nothing when code page
// 437 has no such character.
std::optional<uint8_t> cp437FromUnicode(char32_t ch);

}  // namespace maildeck
