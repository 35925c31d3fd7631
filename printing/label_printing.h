#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "data/record.h"
#include "printing/print_unit.h"
#include "screen/flow.h"

namespace maildeck {

// The lines of one label as the printer gets them. Each builds whole lines; the
// operations further down hand them to a LabelPrinter as units.

// The six lines of a label body: the address form (name with "J. ", company and
// second address line only when not empty, city line, then the empty lines that
// make six) or the five free lines and one empty line. Every line but the
// closing empty ones starts with the margin.
std::vector<std::string> labelBodyLines(const LabelRecord& label, std::string_view margin);

// The five 32-character cells of a label in a Two Across run: the name without a
// full stop after the initial, then company, address lines and city cell with the
// empty ones closed up.
std::array<std::string, 5> twoAcrossCells(const LabelRecord& label);

// Six lines, the label twice: 2 spaces, a 32-character cell, 9 spaces, the cell.
std::vector<std::string> sideBySideLines(const LabelRecord& label);

// Six lines: "Address line n" and dots, with the margin, then an empty line.
std::vector<std::string> testPatternLines(std::string_view margin);

// Printing operations on the current stock.

enum class PrintResult { Printed, Cancelled };

void printLabelBody(LabelPrinter& out, const LabelRecord& label, std::string_view margin);

// One label on the current stock (not Two Across) with the stock's extra lines:
// the Rolodex index and phone lines, the return address of a shipping label. On
// Envelopes it first asks for an envelope to be loaded; Esc there prints nothing
// and gives Cancelled.
PrintResult printOneLabel(Context& ctx, LabelPrinter& out, const LabelRecord& label);

// A Two Across mailing-list run pairs labels into rows.
struct TwoAcrossRun {
  int placed = 0;
  std::array<std::string, 5> held;
  LabelRecord heldLabel;
};

// Places a label; prints a row when it completes a pair.
void addToTwoAcross(LabelPrinter& out, TwoAcrossRun& run, const LabelRecord& label);
// At the end of a run, prints a label left without a partner alone, in the
// one-column form.
void finishTwoAcross(LabelPrinter& out, TwoAcrossRun& run);

// One label twice, for printing a single label on Two Across stock.
void printSideBySide(LabelPrinter& out, const LabelRecord& label);

void printTestPattern(LabelPrinter& out, std::string_view margin);
// The return address, then the pattern: lines up a shipping label.
void printShippingTest(Context& ctx, LabelPrinter& out);
// The alignment print of the current stock: the pattern with the stock's margin,
// a Rolodex card's worth of lines, or the shipping pattern.
void printStockTest(Context& ctx, LabelPrinter& out);

}  // namespace maildeck
