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
  Path,         // code page 437 and "~", the home folder in a path
};

// The stretch of one screen row that editField edits in place.
struct ActiveField {
  int row = 1;
  int col = 1;
  int width = 1;
  FieldCharacters characters = FieldCharacters::CodePage437;
  // The most characters the field holds; 0: as many as it has cells. A field
  // holding more scrolls its text through its cells to keep the cursor in
  // view, and is edited with editFieldText.
  int length = 0;
  int lastCol() const { return col + width - 1; }
  int capacity() const { return length > width ? length : width; }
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

// The same editor on a text of up to the field's capacity, which it shows in
// the field's cells first (as much as fits, from its start); Enter and Down
// give the whole text with trailing blanks removed, Esc and Up kEscResult.
std::string editFieldText(Context& ctx, const ActiveField& field, std::string_view text);

}  // namespace maildeck
