#pragma once

#include <string>

#include "exchange/commands.h"
#include "platform/state_file.h"

namespace maildeck {

// What "maildeck duplicates" was given on its command line.
struct DuplicatesRequest {
  bool household = false;  // by address alone, any name
  bool csv = false;        // the listing as CSV, one row a label
  bool merge = false;      // merge every group instead of listing them
  // Where the duplicates walk keeps the pairs marked as two people (B), which
  // are then neither grouped nor merged; none, when null.
  SetStateFiles* marks = nullptr;
};

// "maildeck duplicates": the groups of duplicate labels of the set `base`,
// the most certain first, or with merge each group merged into one label
// and the others deleted. A listing writes nothing. Gives the exit status.
int runDuplicates(BatchEnv& env, const std::string& base, const DuplicatesRequest& request);

}  // namespace maildeck
