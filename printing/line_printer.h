#pragma once

#include <string>
#include <string_view>

#include "printing/print_unit.h"
#include "screen/flow.h"

namespace maildeck {

// Thrown when the user chooses to end the program at the printer-fault prompt.
// The dispatcher catches it and quits as item 7 does; a print run has changed no
// file, so nothing is lost.
struct EndProgram {};

// The widest line a printed label may have.
inline constexpr size_t kMaxPrintedLine = 75;

// A line as it may go to the printer: bytes below 32 (the zero bytes of fields
// never filled, damaged files) and DEL become spaces, so no control byte reaches
// the printer; anything beyond 75 characters is cut.
std::string printableLine(std::string_view line);

// The screen row of the fault prompt for a unit: 21 for the lines of a single
// label, 22 for test patterns, Two Across rows and side-by-side duplicates.
int faultRowFor(UnitKind kind);

// Tells the user the printer did not take a line and waits for a key pressed
// while the prompt is up; keys typed before it came up stay for whoever reads
// the keyboard next. True: try the line again; false: the user pressed Esc to
// end the program. The prompt is off the screen when it returns.
bool printerFaultPrompt(Context& ctx, int row);

// Units to the Printer device, each in one write. A line the printer refuses
// brings up the fault prompt and is sent again with the rest of its unit, as
// often as the user asks; Esc there throws EndProgram.
class LinePrinter : public LabelPrinter {
 public:
  explicit LinePrinter(Context& ctx) : ctx_(ctx) {}
  void print(const PrintUnit& unit) override;

 private:
  Context& ctx_;
};

}  // namespace maildeck
