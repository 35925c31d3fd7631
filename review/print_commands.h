#pragma once

#include <optional>
#include <string_view>

#include "screen/flow.h"

namespace maildeck {

// The copy count typed at the print prompt: the decimal number the text starts
// with (after blanks; 0 when it starts with none), rounded to the nearest whole
// number with halves going to the even one. Nothing when the count does not fit
// a signed 16-bit number.
std::optional<int> copyCount(std::string_view typed);

// Review command Test: the label on show once on the current stock (twice side
// by side on Two Across). Goes back to the review screen's command loop (Destination::review('F')),
// or to the front menu when the user gave up at the envelope prompt.
Destination reviewTest(Context& ctx);

// Review command Print: asks how many copies of the label on show to print, or
// "M" for the printing option screen. Goes back to the review screen with the command
// bar redrawn (Destination::review('E')).
Destination reviewPrint(Context& ctx);

}  // namespace maildeck
