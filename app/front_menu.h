#pragma once

#include "screen/flow.h"

namespace maildeck {

void drawTitleScreen(Context& ctx);

// The front menu with the given item (1-7) highlighted; hands back the flow the
// user chose.
Destination runFrontMenu(Context& ctx, int item);

// Draws the seven items with the given one highlighted.
void drawMenuItems(Context& ctx, int item);

}  // namespace maildeck
