#include "printing/printer_setup.h"


#include "platform/print_queue.h"
#include "printing/alignment_page.h"
#include "printing/printer_settings.h"
#include "printing/sheet_templates.h"
#include "printing/stocks.h"
#include "screen/field_editor.h"
#include "screen/toolkit.h"

namespace maildeck {

namespace {

// Where things are on the screen.
constexpr int kOutputRow = 4;  // the three outputs, one a row
constexpr int kQueueRow = 8;
constexpr int kFolderRow = 9;
constexpr int kFirstStockRow = 12;
constexpr int kValueCol = 23;
constexpr int kSheetCol = 23;
constexpr int kSheetWidth = 16;
constexpr int kRightCol = 43;
constexpr int kDownCol = 54;
constexpr int kOffsetWidth = 7;
constexpr int kMessageRow = 19;  // three rows: a message, or the templates
constexpr int kMessageRows = 3;
constexpr int kMessageCol = 4;
constexpr int kMessageWidth = 75;

const char* const kOutputs[] = {"LINE PRINTER (LPT1)", "PDF FILES", "PRINT QUEUE"};

std::string padded(std::string text, int width) {
  if (static_cast<int>(text.size()) > width) text.resize(static_cast<size_t>(width));
  return text + std::string(static_cast<size_t>(width) - text.size(), ' ');
}

// An offset field left empty means none.
std::optional<double> offset(std::string_view typed) {
  while (!typed.empty() && typed.front() == ' ') typed.remove_prefix(1);
  return typed.empty() ? std::optional<double>(0.0) : readMillimetres(typed);
}

void clearMessage(Context& ctx) {
  clearBox(ctx.screen(), kMessageRow, kMessageRow + kMessageRows - 1, kMessageCol,
           kMessageCol + kMessageWidth - 1);
}

// A message for the user on the message rows, broken between words.
void say(Context& ctx, const std::string& text) {
  clearMessage(ctx);
  std::string_view rest = text;
  for (int row = kMessageRow; row < kMessageRow + kMessageRows && !rest.empty(); ++row) {
    size_t take = rest.size();
    if (take > static_cast<size_t>(kMessageWidth)) {
      take = rest.rfind(' ', kMessageWidth);
      if (take == std::string_view::npos || take == 0) take = kMessageWidth;
    }
    printAt(ctx.screen(), row, kMessageCol, rest.substr(0, take));
    rest.remove_prefix(take);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
}

void complain(Context& ctx, const std::string& text) {
  errorTone(ctx);
  say(ctx, text);
}

// A two-row key legend at the foot of the screen, as the function-key legends are.
void legend(Context& ctx, int col, std::string_view top, std::string_view bottom) {
  useReverse(ctx);
  printAt(ctx.screen(), 24, col, top);
  printAt(ctx.screen(), 25, col, bottom);
  useText(ctx);
}

void drawOutputs(Context& ctx, const PrinterSettings& s) {
  Screen& screen = ctx.screen();
  for (int i = 0; i < 3; ++i) {
    const int row = kOutputRow + i;
    const bool chosen = static_cast<int>(s.output) == i;
    screen.locate(row, 18);
    if (chosen) {
      useReverse(ctx);
      screen.setForeground(ctx.state.scheme.highlight());
    } else {
      useEmphasis(ctx);
    }
    screen.print(" " + std::to_string(i + 1));
    if (chosen) {
      useReverse(ctx);
    } else {
      useText(ctx);
    }
    screen.print(padded("  " + std::string(kOutputs[i]), 23));
    useText(ctx);
  }
}

void drawQueue(Context& ctx, const PrinterSettings& s) {
  printAt(ctx.screen(), kQueueRow, kValueCol, padded(s.queue, 40));
}

void drawFolder(Context& ctx, const PrinterSettings& s) {
  printAt(ctx.screen(), kFolderRow, kValueCol,
          padded(s.pdfFolder.empty() ? "(beside the label set)" : s.pdfFolder, 54));
}

void drawStock(Context& ctx, const PrinterSettings& s, int stock) {
  const int row = kFirstStockRow + stock - 1;
  const StockSheet& sheet = s.sheetFor(stock);
  printAt(ctx.screen(), row, kSheetCol, padded(sheet.templateName, kSheetWidth));
  printAt(ctx.screen(), row, kRightCol, padded(millimetreText(sheet.offsetXMm), kOffsetWidth));
  printAt(ctx.screen(), row, kDownCol, padded(millimetreText(sheet.offsetYMm), kOffsetWidth));
}

void drawScreen(Context& ctx, const PrinterSettings& s) {
  Screen& screen = ctx.screen();
  useText(ctx);
  screen.clear();
  drawDoubleBox(screen, 1, 18, 2, 79);
  printAt(screen, 2, 6, "PRINTER SETUP");
  printAt(screen, kOutputRow, 6, "Print to:");
  drawOutputs(ctx, s);
  printHotPieces(ctx, kQueueRow, 6, {"Q", "  Print queue:"});
  drawQueue(ctx, s);
  printHotPieces(ctx, kFolderRow, 6, {"F", "  PDF folder:"});
  drawFolder(ctx, s);
  printAt(screen, kFirstStockRow - 1, 9, "Stock");
  printAt(screen, kFirstStockRow - 1, kSheetCol, "Sheet");
  printAt(screen, kFirstStockRow - 1, kRightCol, "Right mm");
  printAt(screen, kFirstStockRow - 1, kDownCol, "Down mm");
  for (int stock = 1; stock <= stock::kCount; ++stock) {
    const int row = kFirstStockRow + stock - 1;
    std::string letter(1, static_cast<char>('A' + stock - 1));
    std::string title = "  " + std::string(stockInfo(stock).title);
    printHotPieces(ctx, row, 6, {letter, title});
    drawStock(ctx, s, stock);
  }
  legend(ctx, 28, "  Enter   ", "   Keep   ");
  legend(ctx, 40, "   Esc    ", "  Leave   ");
  legend(ctx, 52, "    L     ", "Alignment ");
}

// Shows the text in the field's cells and lets the user edit it; the result,
// or nothing after Esc.
std::optional<std::string> editAt(Context& ctx, int row, int col, int width,
                                  const std::string& text) {
  printAt(ctx.screen(), row, col, padded(text, width));
  std::string typed = editField(ctx, ActiveField{row, col, width, FieldCharacters::Ascii});
  if (isEsc(typed)) return std::nullopt;
  return typed;
}

void listTemplates(Context& ctx) {
  std::string names = "Sheets:";
  for (const SheetTemplate& t : builtInSheetTemplates()) names += " " + t.name;
  say(ctx, names + "; or a maker's code (5160, L7160); maildeck sheets lists them all.");
}

// Edits one stock's line: the template, then the two offsets. Goes back to
// the template while what was typed cannot be used.
void editStock(Context& ctx, PrinterSettings& s, int stock) {
  const int row = kFirstStockRow + stock - 1;
  StockSheet typed = s.sheetFor(stock);
  std::string right = millimetreText(typed.offsetXMm), down = millimetreText(typed.offsetYMm);
  std::string name = typed.templateName;
  listTemplates(ctx);
  for (;;) {
    std::optional<std::string> n = editAt(ctx, row, kSheetCol, kSheetWidth, name);
    if (!n) break;
    name = *n;
    std::optional<std::string> r = editAt(ctx, row, kRightCol, kOffsetWidth, right);
    if (!r) break;
    right = *r;
    std::optional<std::string> d = editAt(ctx, row, kDownCol, kOffsetWidth, down);
    if (!d) break;
    down = *d;
    const SheetTemplate* sheet = findSheetTemplate(name);
    std::optional<double> x = offset(right), y = offset(down);
    if (!sheet) {
      complain(ctx, "No sheet template " + name + " (maildeck sheets lists them).");
      continue;
    }
    if (!x || !y) {
      complain(ctx, "An offset is a number of millimetres, such as 1.5 or -2.");
      continue;
    }
    StockSheet candidate{sheet->name, *x, *y};
    if (std::optional<std::string> problem = sheetProblem(candidate, stock)) {
      complain(ctx, *problem);
      continue;
    }
    s.sheetFor(stock) = candidate;
    clearMessage(ctx);
    break;
  }
  drawStock(ctx, s, stock);
  clearMessage(ctx);
}

void editQueue(Context& ctx, PrinterSettings& s) {
  std::string name = s.queue;
  for (;;) {
    std::optional<std::string> typed = editAt(ctx, kQueueRow, kValueCol, 40, name);
    if (!typed) break;
    if (!typed->empty() && !plausibleQueueName(*typed)) {
      name = *typed;
      complain(ctx, "A queue name has no blanks and none of / \\ # ? ' \" (lpstat -e lists them).");
      continue;
    }
    s.queue = *typed;
    clearMessage(ctx);
    break;
  }
  drawQueue(ctx, s);
}

void editFolder(Context& ctx, PrinterSettings& s) {
  say(ctx, "The folder for PDF files; empty: the label set's own folder.");
  if (std::optional<std::string> typed = editAt(ctx, kFolderRow, kValueCol, 54, s.pdfFolder)) {
    s.pdfFolder = *typed;
  }
  drawFolder(ctx, s);
  clearMessage(ctx);
}

}  // namespace

void runPrinterSetup(Context& ctx) {
  LoadedSettings loaded = loadPrinterSettings(ctx);
  PrinterSettings s = loaded.settings;
  drawScreen(ctx, s);
  if (!loaded.notice.empty()) say(ctx, loaded.notice + " (" + loaded.problem + ")");
  for (;;) {
    Key key = ctx.console.waitKey();
    if (key == kEsc) return;
    if (key == kEnter) {
      if (s.output == OutputKind::Queue && s.queue.empty()) {
        complain(ctx, "Name the print queue first (Q).");
        continue;
      }
      try {
        savePrinterSettings(ctx, s);
        return;
      } catch (const IoError& e) {
        complain(ctx, "Not kept: " + describe(e));
      }
      continue;
    }
    const int k = upperKey(key);
    if (k >= '1' && k <= '3') {
      s.output = static_cast<OutputKind>(k - '1');
      drawOutputs(ctx, s);
      if (s.output == OutputKind::Queue && s.queue.empty()) editQueue(ctx, s);
    } else if (k == 'Q') {
      editQueue(ctx, s);
    } else if (k == 'F') {
      editFolder(ctx, s);
    } else if (k >= 'A' && k < 'A' + stock::kCount) {
      editStock(ctx, s, k - 'A' + 1);
    } else if (k == 'L') {
      say(ctx, printAlignmentPage(ctx, s));
    } else {
      errorTone(ctx);
    }
  }
}

}  // namespace maildeck
