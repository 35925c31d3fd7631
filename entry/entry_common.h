#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "data/record.h"
#include "screen/field_editor.h"
#include "screen/flow.h"
#include "platform/ascii.h"
#include "data/label_rules.h"

namespace maildeck {

enum class EntryMode { CreatingAddress, EditingAddress, CreatingFreeStyle, EditingFreeStyle };

inline bool creating(EntryMode mode) {
  return mode == EntryMode::CreatingAddress || mode == EntryMode::CreatingFreeStyle;
}

// Which last-label memory F3 repeats a field from.
enum class RepeatFrom { LastAddressLabel, LastFiledLabel, LastFreeStyleLabel };

// A label field on an entry screen: where it is stored and where it is typed.
struct EntryField {
  FieldSpec stored;
  int row;
  int col;
  int width;
  RepeatFrom repeatFrom;
  bool upperCased = false;

  ActiveField active() const { return {row, col, width}; }
};

// The nine address fields, top to bottom.
std::span<const EntryField> addressFields();
// The seven shared fields A to G.
std::span<const EntryField> sharedFields();
// The five lines of a free-style label.
std::span<const EntryField> freeStyleLines();

inline constexpr int kCategoryRow = 19;
inline constexpr int kCategoryCol = 41;

// The shaded forms, in Text on Background.
void drawAddressForm(Context& ctx);
void drawExtraFieldsForm(Context& ctx);
void drawFreeStyleFrame(Context& ctx);

// Runs editField on one field and stores the result; false on Esc (the label is
// then unchanged).
bool fieldStep(Context& ctx, LabelRecord& label, const EntryField& field, bool armRepeat);

// Clears the F3 legend and runs the category entry. Gives the flag string, or
// nothing when cancelled. A success clears the doubled-category message row; a
// cancel shows the categories the label holds (9 flag characters) again, since
// they are what it keeps.
std::optional<std::string> categoryStep(Context& ctx, std::string_view heldFlags);

// Writes the letters A to H beside the extra fields and asks for a line; gives
// the upper-cased key (0 for an extended key).
int lineChoicePrompt(Context& ctx);

}  // namespace maildeck
