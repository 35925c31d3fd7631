#pragma once

#include <string>

#include "data/record.h"
#include "printing/print_unit.h"
#include "screen/flow.h"

namespace maildeck {

// Which labels a mailing-list run prints.
// All: like Any, but a label must be in every category the choice names (the
// batch command's --all; Both is its case of a pair).
enum class SelectionMode { WholeList, Any, Both, All };

struct Selection {
  SelectionMode mode = SelectionMode::WholeList;
  // Any, All: a flag string from the category entry (may be empty: then no
  // label).
  std::string categoryChoice;
  // Both: two different categories 1-9.
  int first = 0;
  int second = 0;
};

bool selects(const Selection& selection, const LabelRecord& label);

enum class RunEnd { Finished, Cancelled };

// Walks the index from position 2, reading the index in blocks and each label
// it names, skips deleted labels and prints the selected ones on the current
// stock. A key pressed after a label, or Esc at an envelope prompt, cancels.
// The review position follows the run: the label being handled when
// cancelled, position 1 after a finished run.
RunEnd printMailingList(Context& ctx, LabelPrinter& out, const Selection& selection);

// The printing option screen and everything behind it. Leaving without printing
// goes back to where the screen was entered from; a run, finished or cancelled,
// ends at the front menu.
Destination runMailingList(Context& ctx, Origin from);

}  // namespace maildeck
