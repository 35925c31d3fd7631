#include "printing/page_output.h"

#include <cstdio>
#include <set>

#include "platform/paths.h"
#include "platform/print_queue.h"
#include "printing/line_printer.h"
#include "printing/printer_setup.h"
#include "printing/sheet_printer.h"
#include "screen/toolkit.h"

namespace maildeck {

namespace {

// The row of the fault prompt for a document, and the row below it that says
// what went wrong.
constexpr int kFaultRow = 22;
constexpr int kReasonRow = 23;

// The fault prompt of a page printer: a key tries again, S goes to the printer
// setup first, Esc gives the document up.
const char kSheetFaultPrompt[] = "Printer fault: fix, hit a key. <S> setup <Esc> menu";

std::string counted(int n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

bool taken(FileSystem& fs, const std::string& name) {
  try {
    return fs.readText(name, 0).has_value();
  } catch (const IoError&) {
    return true;  // a folder or something else that cannot be written over
  }
}

// Whether the name is a file that can be read (a folder cannot).
bool isPlainFile(FileSystem& fs, const std::string& name) {
  if (name.empty()) return false;
  try {
    return fs.readText(name, 0).has_value();
  } catch (const IoError&) {
    return false;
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
  // The folder's entries, a link that leads nowhere among them: a name taken
  // in any way is passed over (writing through such a link would fail on
  // every try). A folder that cannot be listed leaves the writing to say why.
  const std::string folderPart = prefix;
  std::set<std::string> entries;
  try {
    for (std::string& e : fs.listBaseNames(".pdf", folderPart)) entries.insert(std::move(e));
  } catch (const IoError&) {
  }
  const std::string stem = fileNameOf(baseName) + "-";
  prefix += stem;
  for (int n = 1; n <= kLastPdfNumber; ++n) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d", n);
    std::string name = prefix + number + ".pdf";
    if (!entries.contains(stem + number) && !taken(fs, name)) return name;
  }
  return std::nullopt;
}

SheetOutput::SheetOutput(Context& ctx, PrinterSettings settings, CanvasMaker makeCanvas)
    : ctx_(ctx), settings_(std::move(settings)), makeCanvas_(std::move(makeCanvas)) {}

// Defined here, where SheetPrinter is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
SheetOutput::~SheetOutput() = default;

void SheetOutput::print(const PrintUnit& unit) {
  // The rest of a document given up at the fault prompt is not drawn: it is
  // counted, so that the end of the document can say what was not printed.
  if (givenUp_) {
    givenUpLabels_ += static_cast<int>(unit.labels.size());
    return;
  }
  // A document that cannot be drawn (the font is missing, say) is a printer
  // fault: a key tries the unit again, Esc gives the document up.
  for (;;) {
    std::string fault;
    try {
      if (!sheet_) {
        // The stock may have changed since the last document.
        const int stock = ctx_.state.currentStock;
        const StockSheet& sheet = settings_.sheetFor(stock);
        SheetOptions options{sheet.templateName, 1, sheet.offsetXMm, sheet.offsetYMm, false};
        // Barcodes go on label sheets, numbered on from the settings.
        const SheetTemplate* t = findSheetTemplate(sheet.templateName);
        if (settings_.imb && t && !t->envelope) options.barcode = barcodeOptionsOf(settings_);
        sheet_ = std::make_unique<SheetPrinter>(options, stock, makeCanvas_);
      }
      sheet_->print(unit);
      settings_.imbNextSerial = sheet_->nextSerial();
      return;
    } catch (const SheetError& e) {
      fault = e.what();
    }
    // The numbers the labels drawn so far took stay taken.
    if (sheet_) settings_.imbNextSerial = sheet_->nextSerial();
    if (!faultPrompt(fault)) {
      givenUp_ = fault;
      givenUpLabels_ = (sheet_ ? sheet_->labels() : 0) + static_cast<int>(unit.labels.size());
      sheet_.reset();
      return;
    }
  }
}

std::string SheetOutput::finishDocument() {
  const std::string serialsNotKept = keepSerials();
  if (givenUp_) {
    const std::string said = counted(givenUpLabels_, "label") + " not printed: " + *givenUp_ + serialsNotKept;
    givenUp_.reset();
    givenUpLabels_ = 0;
    return said;
  }
  if (!sheet_) return "";
  const int labels = sheet_->labels();
  const int pages = sheet_->pages();
  std::unique_ptr<SheetPrinter> sheet = std::move(sheet_);
  std::string pdf;
  try {
    pdf = sheet->finish();
  } catch (const SheetError& e) {
    // Nothing is left to try again: the document is lost, and said so.
    return counted(labels, "label") + " not printed: " + e.what() + serialsNotKept;
  }
  std::string why;
  if (std::optional<std::string> where = deliver(pdf, why)) {
    std::string barcodes;
    if (settings_.imb && sheet->barcodes() + sheet->withoutBarcode() > 0) {
      barcodes = ", " + std::to_string(sheet->barcodes()) + " with barcodes";
      if (sheet->withoutBarcode() > 0) {
        barcodes += " (" + std::to_string(sheet->withoutBarcode()) + " without: no 5- or 9-digit ZIP)";
      }
    }
    return counted(labels, "label") + " on " + counted(pages, "page") + barcodes + ": " + *where +
           serialsNotKept;
  }
  return counted(labels, "label") + " not printed: " + why + serialsNotKept;
}

std::string SheetOutput::keepSerials() {
  // The next free serial number goes into the settings file after every
  // document, a failed one too, so that no two barcodes share one.
  if (!settings_.imb) return "";
  try {
    LoadedSettings now = loadPrinterSettings(ctx_);
    if (now.text && !now.keepLines) return "; serial numbers not kept: " + now.notice;
    if (now.settings.imbNextSerial >= settings_.imbNextSerial) return "";
    now.settings.imbNextSerial = settings_.imbNextSerial;
    savePrinterSettings(ctx_, now.settings, now.keepLines ? now.text : std::nullopt);
    return "";
  } catch (const std::exception& e) {
    return "; serial numbers not kept: " + std::string(e.what());
  }
}

bool SheetOutput::faultPrompt(const std::string& fault) {
  Screen& screen = ctx_.screen();
  for (;;) {
    // As at the line printer's prompt, keys typed before it is up do not
    // answer it; they are given back afterwards.
    const std::vector<Key> typedBefore = ctx_.console.takeTypeAhead();
    printAt(screen, kReasonRow, 26, middleShortened(fault, 51));
    screen.setForeground(colour::kBlinkingWhite);
    printAt(screen, kFaultRow, 26, kSheetFaultPrompt);
    setForegroundText(ctx_);
    const Key key = ctx_.console.waitKey();
    repeatAt(screen, kFaultRow, 26, ' ', 51);
    repeatAt(screen, kReasonRow, 26, ' ', 51);
    ctx_.console.present();
    if (upperKey(key) == 'S') {
      // The setup screen draws over the whole screen; the one it was called
      // from comes back as it was, with the settings it leaves in force.
      const Screen before = screen;
      runPrinterSetup(ctx_);
      screen = before;
      ctx_.console.present();
      ctx_.console.giveBack(typedBefore);
      PrinterSettings now = loadPrinterSettings(ctx_).settings;
      if (now.output == OutputKind::LinePrinter) {
        // A page made for sheets does not go to the line printer: the prompt
        // stays, for a queue or a folder.
        settings_.queue = now.queue;
        settings_.pdfFolder = now.pdfFolder;
        printAt(screen, kReasonRow, 26,
                middleShortened("a page goes to a queue or a PDF file, not LPT1", 51));
        continue;
      }
      settings_ = std::move(now);
      return true;
    }
    ctx_.console.giveBack(typedBefore);
    return !(key == kEsc);
  }
}

std::optional<std::string> SheetOutput::deliver(const std::string& pdf, std::string& why) {
  for (;;) {
    std::string fault;
    try {
      if (settings_.output == OutputKind::Queue) return sendToQueue(pdf);
      // A folder that names a file would otherwise be reported by the last
      // name tried.
      if (isPlainFile(ctx_.fs, settings_.pdfFolder)) {
        fault = "the PDF folder is a file: " + settings_.pdfFolder;
        if (!faultPrompt(fault)) {
          why = fault;
          return std::nullopt;
        }
        continue;
      }
      if (std::optional<std::string> name =
              nextPdfName(ctx_.fs, settings_.pdfFolder, ctx_.state.baseName)) {
        refuseFileOfSet(ctx_, *name);
        try {
          ctx_.fs.replaceFile(*name, pdf);
        } catch (const FolderNotFlushed&) {
          // The document is there whole; trying again would make a second copy.
          return *name + " (written; its folder could not be flushed)";
        }
        return *name;
      }
      // Every number is taken: an earlier document is never written over.
      const std::string base = fileNameOf(ctx_.state.baseName);
      fault = "folder full: " + base + "-001.pdf to " + base + "-" +
              std::to_string(kLastPdfNumber) + ".pdf taken";
    } catch (const IoError& e) {
      fault = describe(e);
    } catch (const PrintQueueCancelled& e) {
      // The user gave the wait up: that is the answer, no prompt asks again.
      why = e.what();
      return std::nullopt;
    } catch (const PrintQueueError& e) {
      fault = e.what();
    }
    if (!faultPrompt(fault)) {
      why = fault;
      return std::nullopt;
    }
  }
}

std::function<bool()> escGivesUp(Context& ctx, std::vector<Key>& typed) {
  return [&ctx, &typed] {
    while (std::optional<Key> key = ctx.console.pollKey()) {
      if (*key == kEsc) return true;
      typed.push_back(*key);
    }
    return false;
  };
}

std::string SheetOutput::sendToQueue(const std::string& pdf) {
  Screen& screen = ctx_.screen();
  printAt(screen, kFaultRow, 26,
          middleShortened("Sending to queue " + settings_.queue + "; <Esc> cancels", 51));
  ctx_.console.present();
  std::vector<Key> typed;
  auto escPressed = escGivesUp(ctx_, typed);
  struct Cleared {
    SheetOutput& out;
    std::vector<Key>& typed;
    ~Cleared() {
      repeatAt(out.ctx_.screen(), kFaultRow, 26, ' ', 51);
      out.ctx_.console.giveBack(typed);
    }
  } cleared{*this, typed};
  const int job = ctx_.spooler.submitPdf(
      settings_.queue, fileNameOf(ctx_.state.baseName) + " labels", pdf, escPressed);
  return "queue " + settings_.queue + ", job " + std::to_string(job);
}

bool showDocumentEnd(Context& ctx, LabelPrinter& out, int row, int col, int width) {
  std::string said = out.finishDocument();
  if (said.empty()) return false;
  Screen& screen = ctx.screen();
  repeatAt(screen, row, col, ' ', width);
  printAt(screen, row, col, middleShortened(said, width));
  return true;
}

}  // namespace maildeck
