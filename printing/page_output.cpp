#include "printing/page_output.h"

#include <cstdio>

#include "platform/paths.h"
#include "platform/print_queue.h"
#include "printing/line_printer.h"
#include "printing/sheet_printer.h"
#include "screen/toolkit.h"

namespace maildeck {

namespace {

// The row of the fault prompt for a document, and the row below it that says
// what went wrong.
constexpr int kFaultRow = 22;
constexpr int kReasonRow = 23;

std::string counted(int n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// A text cut to `width` columns. What follows its first ": " (a path, most
// often) loses its start, so that the counts before it and the file name stay.
std::string fitted(const std::string& text, int width) {
  const size_t w = static_cast<size_t>(width);
  if (text.size() <= w) return text;
  size_t colon = text.find(": ");
  std::string head = colon == std::string::npos || colon + 2 + 8 > w ? "" : text.substr(0, colon + 2);
  return head + "..." + text.substr(text.size() - (w - head.size() - 3));
}

bool taken(FileSystem& fs, const std::string& name) {
  try {
    return fs.readText(name, 0).has_value();
  } catch (const IoError&) {
    return true;  // a folder or something else that cannot be written over
  }
}

}  // namespace

std::unique_ptr<LabelPrinter> openLabelPrinter(Context& ctx) {
  PrinterSettings settings = loadPrinterSettings(ctx).settings;
  if (settings.output == OutputKind::LinePrinter) return std::make_unique<LinePrinter>(ctx);
  return std::make_unique<SheetOutput>(ctx, std::move(settings));
}

std::optional<std::string> nextPdfName(FileSystem& fs, const std::string& folder,
                                       const std::string& baseName) {
  // Beside the set, unless a folder is given; a set in the current folder
  // gives a bare name.
  std::string prefix = folder.empty() ? folderOf(baseName) : folder;
  if (folder.empty() && baseName.find('/') == std::string::npos) {
    prefix.clear();
  } else if (prefix.back() != '/') {
    prefix += '/';
  }
  prefix += fileNameOf(baseName) + "-";
  for (int n = 1; n <= kLastPdfNumber; ++n) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d", n);
    std::string name = prefix + number + ".pdf";
    if (!taken(fs, name)) return name;
  }
  return std::nullopt;
}

SheetOutput::SheetOutput(Context& ctx, PrinterSettings settings, CanvasMaker makeCanvas)
    : ctx_(ctx), settings_(std::move(settings)), makeCanvas_(std::move(makeCanvas)) {}

SheetOutput::~SheetOutput() = default;

void SheetOutput::print(const PrintUnit& unit) {
  // A document that cannot be drawn (the font is missing, say) is a printer
  // fault: a key tries the unit again, Esc ends the program.
  for (;;) {
    std::string fault;
    try {
      if (!sheet_) {
        // The stock may have changed since the last document.
        const int stock = ctx_.state.currentStock;
        const StockSheet& sheet = settings_.sheetFor(stock);
        sheet_ = std::make_unique<SheetPrinter>(
            SheetOptions{sheet.templateName, 1, sheet.offsetXMm, sheet.offsetYMm, false}, stock,
            makeCanvas_);
      }
      sheet_->print(unit);
      return;
    } catch (const SheetError& e) {
      fault = e.what();
    }
    faultPrompt(fault);
  }
}

std::string SheetOutput::finishDocument() {
  if (!sheet_) return "";
  const int labels = sheet_->labels();
  const int pages = sheet_->pages();
  std::unique_ptr<SheetPrinter> sheet = std::move(sheet_);
  std::string pdf;
  try {
    pdf = sheet->finish();
  } catch (const SheetError& e) {
    // Nothing is left to try again: the document is lost, and said so.
    return counted(labels, "label") + " not printed: " + e.what();
  }
  return counted(labels, "label") + " on " + counted(pages, "page") + ": " + deliver(pdf);
}

void SheetOutput::faultPrompt(const std::string& fault) {
  Screen& screen = ctx_.screen();
  printAt(screen, kReasonRow, 26, fitted(fault, 51));
  bool again = printerFaultPrompt(ctx_, kFaultRow);
  repeatAt(screen, kReasonRow, 26, ' ', 51);
  if (!again) throw EndProgram{};
}

std::string SheetOutput::deliver(const std::string& pdf) {
  for (;;) {
    std::string fault;
    try {
      if (settings_.output == OutputKind::Queue) {
        int job = ctx_.spooler.submitPdf(settings_.queue, fileNameOf(ctx_.state.baseName) + " labels",
                                         pdf);
        return "queue " + settings_.queue + ", job " + std::to_string(job);
      }
      if (std::optional<std::string> name =
              nextPdfName(ctx_.fs, settings_.pdfFolder, ctx_.state.baseName)) {
        refuseFileOfSet(ctx_, *name);
        ctx_.fs.replaceFile(*name, pdf);
        return *name;
      }
      // Every number is taken: an earlier document is never written over.
      const std::string base = fileNameOf(ctx_.state.baseName);
      fault = "folder full: " + base + "-001.pdf to " + base + "-" +
              std::to_string(kLastPdfNumber) + ".pdf taken";
    } catch (const IoError& e) {
      fault = describe(e);
    } catch (const PrintQueueError& e) {
      fault = e.what();
    }
    faultPrompt(fault);
  }
}

bool showDocumentEnd(Context& ctx, LabelPrinter& out, int row, int col, int width) {
  std::string said = out.finishDocument();
  if (said.empty()) return false;
  Screen& screen = ctx.screen();
  repeatAt(screen, row, col, ' ', width);
  printAt(screen, row, col, fitted(said, width));
  return true;
}

}  // namespace maildeck
