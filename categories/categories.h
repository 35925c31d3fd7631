#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "screen/flow.h"

namespace maildeck {

// The nine category names from label-file record 1, in a frame at rows 15-25,
// columns 1-22.
void drawCategoryBox(Context& ctx);

// The flag string for typed category digits: one "T" or "F" per category up to
// the highest digit 1-9 found; everything else is ignored. Nothing when a digit
// occurs twice.
std::optional<std::string> flagStringOf(std::string_view typed);

// Draws the category box and lets the user type category digits at row 19,
// column 41 (width 9), starting from what is shown there. Gives the flag string,
// or nothing when the user cancelled with Esc (or Up).
std::optional<std::string> categoryEntry(Context& ctx);

// Check marks at column 21 of rows 16-24 and the category digits at row 19 from
// column 41, for a 9-character categoryFlags value.
void showLabelCategories(Context& ctx, std::string_view flags);

}  // namespace maildeck
