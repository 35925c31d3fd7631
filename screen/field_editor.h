#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "screen/flow.h"

namespace maildeck {

// What may be typed into a field besides the ASCII characters.
enum class FieldCharacters {
  CodePage437,  // the letters and signs of code page 437 too (é, Ä, ß, ½ ...)
  Ascii,        // nothing more: names stored where only ASCII is kept
};

// The stretch of one screen row that editField edits in place.
struct ActiveField {
  int row = 1;
  int col = 1;
  int width = 1;
  FieldCharacters characters = FieldCharacters::CodePage437;
  int lastCol() const { return col + width - 1; }
};

// What editField gives back for Esc (and Up): the one-character text ESC, which
// no field can hold since code 27 cannot be typed into one.
inline const std::string kEscResult = "\x1b";
inline bool isEsc(const std::string& result) { return result == kEscResult; }

// The single-line editor used for every typed text. The caller has shown the
// field's current content in its cells. Enter and Down give the field's text
// read back from the cells with trailing blanks removed; Esc and Up give
// kEscResult. When a repeat value is given, F3 ("Rept last") writes it into the
// field until the first key that is not an editing action.
std::string editField(Context& ctx, const ActiveField& field,
                      std::optional<std::string_view> repeat = std::nullopt);

}  // namespace maildeck
