#pragma once

#include "screen/flow.h"

namespace maildeck {

// Front-menu item 5: the user names the nine categories of the open set. The
// names typed are kept in a working copy of label-file record 1, taken from the
// file on entry, and written only when the user saves them on the DONE screen;
// leaving without saving drops them. Ends at the front menu.
Destination editCategoryNames(Context& ctx);

}  // namespace maildeck
