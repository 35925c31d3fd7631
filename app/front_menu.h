#pragma once

#include "screen/flow.h"

namespace maildeck {

// The title screen stays up this long after launch before the front menu comes.
inline constexpr double kTitleWait = 1.5;

void drawTitleScreen(Context& ctx);

// The front menu with the given item (1-7) highlighted; hands back the flow the
// user chose.
Destination runFrontMenu(Context& ctx, int item);

// Draws the seven items with the given one highlighted.
void drawMenuItems(Context& ctx, int item);

}  // namespace maildeck
