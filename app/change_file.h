#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "screen/flow.h"

namespace maildeck {

// Where the change of label file was started from.
enum class ChangeFrom {
  FrontMenu,  // item 6: the current set is open
  StartUp,    // the launch could not open its set: no set is open
};

// Lists the label file sets of the current folder, asks for the name of a set,
// opens (or creates) and locks the one named, with the disk-error recovery in
// force, and only then closes the current one. Ends at the front menu, or quits. Started at
// start-up, Esc at the name prompt quits, since there is no set to go back to.
Destination changeLabelFile(Context& ctx, ChangeFrom from = ChangeFrom::FrontMenu);

// What the listing shows in a print zone for a base name: its characters in
// code page 437 ('?' for one the code page lacks or a byte that is not UTF-8),
// padded to 8, or cut short with "~" where it would run into the next zone.
std::string zoneText(std::string_view baseName);

}  // namespace maildeck
