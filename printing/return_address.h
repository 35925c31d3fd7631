#pragma once

#include "data/record.h"
#include "screen/flow.h"

namespace maildeck {

// The return address printed on shipping labels: the run state's copy of the
// set's settings record, read from the file when the copy is not of the open set.
const SettingsRecord& returnAddressCopy(Context& ctx);

enum class EntryResult { Confirmed, Abandoned };

// Shows the four stored return-address lines at rows 20-23 and lets the user
// confirm or change them one by one; Esc steps back a line. When line 4 is
// confirmed the record is written back whole. Esc on line 1 gives Abandoned and
// writes nothing. A settings file that cannot be read abandons the entry with a
// message; one that cannot be written keeps the typed lines on screen and offers
// to try again.
EntryResult returnAddressEntry(Context& ctx);

}  // namespace maildeck
