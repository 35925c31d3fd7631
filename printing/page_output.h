#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "printing/print_unit.h"
#include "printing/printer_settings.h"
#include "printing/sheet_printer.h"
#include "screen/flow.h"

namespace maildeck {

// The printer the printing flows use, as the printer settings say: the line
// printer, or sheets that each document delivers as a PDF file or to a print
// queue.
std::unique_ptr<LabelPrinter> openLabelPrinter(Context& ctx);

// Labels laid out on the sheet each stock uses; a document (whatever was printed
// since the last finishDocument) becomes one PDF. It goes to a new file each
// time (BASE-NNN.pdf, the first number not taken, in the PDF folder or beside
// the label set), written beside that name and renamed into place once whole,
// or to the print queue. A document that cannot be drawn, a file that cannot
// be written or a queue that refuses the job brings up the printer-fault
// prompt, with the reason below it: a key tries again, S goes to the printer
// setup and then tries again with the settings it leaves, and Esc gives the
// document up (the rest of it is not drawn, and its end says it was not
// printed), so that the flow goes on as after a run. While a queue is waited
// for, Esc gives the wait up and the job is cancelled. `makeCanvas` is as
// SheetPrinter's.
class SheetOutput : public LabelPrinter {
 public:
  SheetOutput(Context& ctx, PrinterSettings settings, CanvasMaker makeCanvas = {});
  ~SheetOutput() override;
  void print(const PrintUnit& unit) override;
  // "12 labels on 1 page: DECK-001.pdf", "1 label on 1 page: queue office, job 7",
  // "30 labels on 1 page, 28 with barcodes (2 without: no 5- or 9-digit ZIP): ...";
  // nothing when nothing was printed.
  // A document that could not be completed says so instead: "3 labels not
  // printed: ...".
  std::string finishDocument() override;
  bool feedsEnvelopesByHand() const override { return false; }

 private:
  // Keeps the next free barcode serial number in the settings file; what went
  // wrong, to add to the closing line, or nothing.
  std::string keepSerials();
  // Where the document went; nothing, with the reason in `why`, when it was
  // given up.
  std::optional<std::string> deliver(const std::string& pdf, std::string& why);
  std::string sendToQueue(const std::string& pdf);
  // The fault prompt with the reason; false when the user gave the document up
  // with Esc.
  bool faultPrompt(const std::string& fault);

  Context& ctx_;
  PrinterSettings settings_;
  CanvasMaker makeCanvas_;
  std::unique_ptr<SheetPrinter> sheet_;
  // Why the document being printed was given up, and how many labels it held.
  std::optional<std::string> givenUp_;
  int givenUpLabels_ = 0;
};

// The name the next PDF of the set gets: BASE-001.pdf, or the first number
// after it not taken, in `folder` (empty: the set's own folder); nothing when
// every number up to kLastPdfNumber is taken.
inline constexpr int kLastPdfNumber = 99999;
std::optional<std::string> nextPdfName(FileSystem& fs, const std::string& folder,
                                       const std::string& baseName);

// Ends the document on `out` and, when it went somewhere, says where at (row,
// col) in at most `width` columns. False when there was no document (the line
// printer).
bool showDocumentEnd(Context& ctx, LabelPrinter& out, int row, int col, int width);

// For a print queue's wait (PrintSpooler::submitPdf's stopAsked): true once
// Esc is pressed; any other key is kept in `typed`, for whoever reads the
// keyboard next (Console::giveBack).
std::function<bool()> escGivesUp(Context& ctx, std::vector<Key>& typed);

}  // namespace maildeck
