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

// The set name for what was typed at the prompt: the base name upper-cased,
// any folder before it kept as typed (folder names are case-sensitive here).
std::string setNameOf(std::string_view typed);

// What the listing shows in a print zone for a base name: padded to 8, or cut
// short with "~" where it would run into the next zone.
std::string zoneText(std::string_view baseName);

}  // namespace maildeck
