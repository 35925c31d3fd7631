#pragma once

#include <string>

#include "printing/printer_settings.h"
#include "printing/sheet_printer.h"
#include "screen/flow.h"

namespace maildeck {

// Where the crosses of an alignment page are: this far from the page's left
// and top edges, when the printer puts the page where it should.
inline constexpr double kAlignmentMarkMm = 10;

// One page of the template for lining the printer up: every cell's edge (an
// envelope's, the rectangles its text goes in) with the cell's number in it,
// and a cross kAlignmentMarkMm from the page's left and top edges, all moved by
// the options' offsets as labels would be. Printed on plain paper: held against
// a sheet of labels it shows how far the cells are out; and where the cross
// lands from the paper's edges, less kAlignmentMarkMm, is how far the printer
// moves what it prints (the offset to give is the one in force less that).
// The PDF's bytes; throws SheetError as SheetPrinter does.
std::string alignmentPagePdf(const SheetOptions& options, int stock,
                             const CanvasMaker& makeCanvas = {});

// The printer setup's alignment page: the current stock's template, with its
// offsets, as the settings (not yet kept, perhaps) give them, to a new PDF
// file or to the queue, as they say. Gives what to tell the user: where it
// went, or why it was not printed (the line printer prints no pages).
std::string printAlignmentPage(Context& ctx, const PrinterSettings& settings);

}  // namespace maildeck
