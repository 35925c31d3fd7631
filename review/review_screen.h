#pragma once

#include <optional>
#include <string>

#include "screen/flow.h"

namespace maildeck {

// The review screen's commands, in command bar order.
enum class Command {
  Next,
  Last,
  Search,
  Sort,
  Continue,
  Print,
  Test,
  Edit,
  Rename,
  Delete,
  New,
  Quit,
  // Off the bar, which has no row left: U, shown beside the F2 legend.
  Duplicates
};

// Runs the review screen, drawing it from `step` ('A' full entry with the counts
// taken from the files, 'B' cleared and redrawn, 'C' as 'B', 'D' the label shown
// again, 'E' the command bar and message area redrawn, 'F' the category box and
// legend, 'G' straight to the command loop). Commands resume drawing at the step
// they return, in this same loop, so the call stack stays flat; the screen ends
// with the Destination of the first command that leaves it.
Destination runReviewScreen(Context& ctx, char step);

// Shows the label at currentPosition, stepping over deleted labels and index
// entries that point nowhere in the direction given, with wrap-around; sets
// currentRecord, and gives nothing. When there is no label to show (one turn
// through the index found none) it says "No records to edit" and waits for a
// key; with deleted labels in the set, R there starts the restore walk. It then
// gives where the caller goes next: the front menu with item 3 highlighted, or
// the review screen's entry step the walk ended with.
std::optional<Destination> showCurrentLabel(Context& ctx, SkipDirection direction);

// The label view of label record n: text at rows 5-9, title and label number
// (currentPosition - 1) at row 3, extra fields and categories.
void showLabel(Context& ctx, RecordNumber recordNumber);

// The command bar's row of a command: Next on row 2 down to Quit on row 13.
int commandRow(Command command);

// Redraws the command bar's edges and items with the command highlighted,
// stores its row as the command bar highlight and leaves the colours Text on
// Background.
void highlightCommand(Context& ctx, Command command);

// The header line: file name and label stock.
void showReviewHeader(Context& ctx);
// The short name of a label stock, 9 characters (8 blanks for an unknown one).
std::string stockText(int stock);

// A label record number that can hold a label: 2 up to labelCount.
bool isLabelRecord(const RunState& state, int recordNumber);
inline bool isLabelRecord(const RunState& state, RecordNumber n) {
  return isLabelRecord(state, n.value());
}

// Index position n, or position 1 when n is not a record number.
inline RecordNumber positionAt(int n) { return RecordNumber::of(n).value_or(kHeaderRecord); }

}  // namespace maildeck
