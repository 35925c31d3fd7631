#pragma once

#include "screen/flow.h"

namespace maildeck {

// The delete menu: D deletes the label on show, R walks the deleted labels to
// restore them, Esc goes back to the command bar.
Destination deleteMenu(Context& ctx);

// Gives the free-style label on show a new title, unique among the labels.
Destination renameCommand(Context& ctx);

}  // namespace maildeck
