#pragma once

#include "screen/flow.h"

namespace maildeck {

// The delete menu: D deletes the label on show, R walks the deleted labels to
// restore them, Esc goes back to the command bar.
Destination deleteMenu(Context& ctx);

// A deleted label the restore walk offers to bring back (never the header).
bool isRestorable(const LabelRecord& label);

// The restore walk: after a first key (Esc there goes to the review screen's
// step `escStep`), each deleted label in index order, brought back with "/";
// Esc ends the walk. Ends with the review screen entered afresh.
Destination restoreWalk(Context& ctx, char escStep);

// Gives the free-style label on show a new title, unique among the labels.
Destination renameCommand(Context& ctx);

}  // namespace maildeck
