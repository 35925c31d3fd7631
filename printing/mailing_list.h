#pragma once

#include <string>
#include <vector>

#include "data/file_set.h"
#include "data/record.h"
#include "printing/print_unit.h"
#include "printing/zip_order.h"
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

// The order of a run, and in ZIP order its group breaks: each group of labels
// sharing the first `breakDigits` ZIP digits (3 or 5; 0: no breaks) starts a
// new sheet (PrintUnit::newSheet).
struct RunOrder {
  PrintOrder order = PrintOrder::Index;
  int breakDigits = 0;
};

// Walks the index from position 2, reading the index in blocks and each label
// it names, and gives the live labels the selection takes, in index order or
// in ZIP order (putInZipOrder). Reads the files and changes none of them.
std::vector<RunLabel> runLabels(FileSet& files, const Selection& selection, PrintOrder order);

// Prints the labels runLabels gives on the current stock. A key pressed after
// a label, or Esc at an envelope prompt, cancels. The review position follows
// the run: the label being handled when cancelled, position 1 after a
// finished run.
RunEnd printMailingList(Context& ctx, LabelPrinter& out, const Selection& selection,
                        const RunOrder& order = {});

// The printing option screen and everything behind it. Leaving without printing
// goes back to where the screen was entered from; a run, finished or cancelled,
// ends at the front menu.
Destination runMailingList(Context& ctx, Origin from);

}  // namespace maildeck
