#pragma once

#include "screen/flow.h"

namespace maildeck {

// The Color Change screen, drawn over the review screen: the keys 1 to 4 wheel
// Text, Background, Emphasis and Highlight through their choices, shown only in
// the swatches, and 0 gives them their default values; Enter keeps the new
// values, Esc puts the old ones back. Leaves the colours set to Text on
// Background.
void colorChange(Context& ctx);

// Replaces the set's number file with the five entries of the scheme. False
// when the file could not be written; nothing is shown either way.
bool saveColourScheme(Context& ctx);

// F2 on the review screen: the Color Change screen, then the scheme saved. The
// review screen is redrawn whole in the colours now in force, or, when they
// could not be saved, left for the front menu; the colours stay either way.
Destination colorChangeCommand(Context& ctx);

}  // namespace maildeck
