#pragma once

#include "data/record.h"
#include "screen/flow.h"

namespace maildeck {

// Types a new address label and files it; the caller has cleared the screen.
// The origin decides where the flow goes back to.
Destination createAddressLabel(Context& ctx, Origin origin);

// Types a new free-style label and files it under a unique title.
Destination createFreeStyleLabel(Context& ctx, Origin origin);

// What became of a stored label edited from the review screen.
enum class StoredEdit {
  Filed,       // written back in place
  FiledAsNew,  // written as a new label; the stored one is unchanged
  Dropped,     // the edits were dropped; the label shows as stored
  Escaped,     // left with Esc, nothing written
};

// Edits a stored label already loaded, with currentRecord and currentPosition
// set, and offers to file it again.
StoredEdit editAddressLabel(Context& ctx, const LabelRecord& stored);
StoredEdit editFreeStyleLabel(Context& ctx, const LabelRecord& stored);

// The review screen's box that starts either kind of new label.
Destination newLabelChoice(Context& ctx);

}  // namespace maildeck
