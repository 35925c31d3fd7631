#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "printing/print_unit.h"
#include "printing/sheet_templates.h"

namespace maildeck {

struct SheetOptions {
  std::string templateName;
  int firstCell = 1;  // the first free cell of a partly used sheet, from 1
  double offsetXMm = 0, offsetYMm = 0;  // shifts every cell: the printer's calibration
  bool outline = false;                 // draws the cells' edges
};

class SheetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// No sheet can be drawn at all: the page module will not load. Not a fault of
// the options.
class SheetsUnavailable : public SheetError {
 public:
  using SheetError::SheetError;
};

// Lays the units it is given into the template's cells (left to right, top to
// bottom, page after page) and renders a PDF in memory. `stock` is 1..5 as
// RunState::currentStock; the units must be printed for that stock.
//
// Each cell holds one label's lines, set top-left inside a padding, in DejaVu
// Sans Mono (embedded in the PDF), code page 437 turned into Unicode. On an
// envelope the address goes where an envelope's address goes and a return
// address into the top-left corner. One type size serves the whole run: the
// largest (up to 12 pt) at which the longest lines the stock can print fit
// every cell.
class SheetPrinter : public LabelPrinter {
 public:
  // Throws SheetError with a one-line message: unknown template, first cell
  // outside the sheet, offsets that push a cell off the page, template too
  // small for the stock's longest line; SheetsUnavailable when the page module
  // will not load.
  SheetPrinter(const SheetOptions& options, int stock);
  ~SheetPrinter() override;
  SheetPrinter(const SheetPrinter&) = delete;
  SheetPrinter& operator=(const SheetPrinter&) = delete;

  // Throws SheetError for a label with more or longer lines than its stock
  // has room for (a unit of another stock), rather than cut it.
  void print(const PrintUnit& unit) override;
  // Completes the document: the PDF's bytes. Nothing can be printed after it.
  std::string finish();

  // Cells filled, and pages begun, so far.
  int labels() const;
  int pages() const;

  const SheetTemplate& sheet() const;
  // The type size of the run, in points.
  double fontSizePt() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The name of a stock in messages: "One Across", ..., "Shipping".
std::string stockTitle(int stock);

// A printed line as a page shows it: what the line printer would send (control
// bytes as spaces, at most 75 characters) in UTF-8, trailing blanks removed.
std::string sheetLineText(std::string_view cp437Line);

}  // namespace maildeck
