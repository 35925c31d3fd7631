#include "printing/printer_setup.h"


#include <algorithm>

#include "platform/cp437.h"
#include "platform/print_queue.h"
#include "printing/alignment_page.h"
#include "printing/printer_settings.h"
#include "printing/sheet_printer.h"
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
constexpr int kQueueWidth = 40;
constexpr int kFolderWidth = 54;
constexpr int kSheetCol = 23;
constexpr int kSheetWidth = 19;
constexpr int kRightCol = 43;
constexpr int kDownCol = 54;
constexpr int kOffsetWidth = 7;
// --- Intelligent Mail barcode fields: one row under the stocks ---
constexpr int kBarcodeRow = 17;
constexpr int kImbOnCol = 23;
constexpr int kImbIdCol = 32;
constexpr int kImbServiceCol = 44;
constexpr int kImbMailerCol = 59;
constexpr int kImbPlaceCol = 70;
// --- end of the barcode fields ---
constexpr int kMessageRow = 19;  // three rows: a message
constexpr int kMessageRows = 3;
constexpr int kMessageCol = 4;
constexpr int kMessageWidth = 75;
// A list to choose from: a line of help, then its entries, below the box.
constexpr int kListRow = 20;
constexpr int kListRows = 4;

// The longest PDF folder the field holds, in characters: as long as a path
// the system takes can be. A queue name is at most 127 (plausibleQueueName).
constexpr int kMaxFolder = 4095;
constexpr int kMaxQueue = 127;

// In the order of OutputKind, because the enumerator's number is used as the index here and as the
// offset from key '1'.
const char* const kOutputs[] = {"LINE PRINTER (LPT1)", "PDF FILES", "PRINT QUEUE"};

// A value in `width` cells: as it is when it fits, else with its middle taken
// out so that its start and its end both show.
std::string padded(std::string_view text, int width) {
  std::string shown = middleShortened(text, static_cast<size_t>(width));
  return shown + std::string(static_cast<size_t>(width) - shown.size(), ' ');
}

// An offset field left empty means none.
std::optional<double> offset(std::string_view typed) {
  while (!typed.empty() && typed.front() == ' ') typed.remove_prefix(1);
  // A field of nothing but blanks is empty by now and gives 0. Text that is not a number gives
  // nothing, which the caller must tell apart from 0.
  return typed.empty() ? std::optional<double>(0.0) : readMillimetres(typed);
}

void clearMessage(Context& ctx) {
  // Both ends are inclusive: rows 19 to 21, columns 4 to 78.
  clearBox(ctx.screen(), kMessageRow, kMessageRow + kMessageRows - 1, kMessageCol,
           kMessageCol + kMessageWidth - 1);
}

// A message for the user on the message rows, broken between words. One too
// long for them (a long path in it) loses its middle, not its reason or the
// path's end.
void say(Context& ctx, const std::string& text) {
  clearMessage(ctx);
  const std::string fitted = middleShortened(cp437FromUtf8(text), kMessageRows * kMessageWidth - 24);
  std::string_view rest = fitted;
  for (int row = kMessageRow; row < kMessageRow + kMessageRows && !rest.empty(); ++row) {
    size_t take = rest.size();
    if (take > static_cast<size_t>(kMessageWidth)) {
      take = rest.rfind(' ', kMessageWidth);
      if (take == std::string_view::npos || take < kMessageWidth / 2) take = kMessageWidth;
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
  // Back to the plain colours, so that what the caller prints next is not reversed.
  useText(ctx);
}

void drawOutputs(Context& ctx, const PrinterSettings& s) {
  Screen& screen = ctx.screen();
  // A new choice changes two rows, the old one and the new one, so the three are repainted
  // together.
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
      // Set again because the highlight used for the number replaced the foreground.
      useReverse(ctx);
    } else {
      useText(ctx);
    }
    screen.print(padded("  " + std::string(kOutputs[i]), 23));
    useText(ctx);
  }
}

void drawQueue(Context& ctx, const PrinterSettings& s) {
  printAt(ctx.screen(), kQueueRow, kValueCol, padded(s.queue, kQueueWidth));
}

std::string shownFolder(const PrinterSettings& s) { return cp437FromUtf8(s.pdfFolder); }

void drawFolder(Context& ctx, const PrinterSettings& s) {
  printAt(ctx.screen(), kFolderRow, kValueCol,
          padded(s.pdfFolder.empty() ? "(beside the label set)" : shownFolder(s), kFolderWidth));
}

void drawSheetName(Context& ctx, int stock, const std::string& name) {
  printAt(ctx.screen(), kFirstStockRow + stock - 1, kSheetCol,
          padded(cp437FromUtf8(name), kSheetWidth));
}

void drawStock(Context& ctx, const PrinterSettings& s, int stock) {
  const int row = kFirstStockRow + stock - 1;
  const StockSheet& sheet = s.sheetFor(stock);
  drawSheetName(ctx, stock, sheet.templateName);
  printAt(ctx.screen(), row, kRightCol, padded(millimetreText(sheet.offsetXMm), kOffsetWidth));
  printAt(ctx.screen(), row, kDownCol, padded(millimetreText(sheet.offsetYMm), kOffsetWidth));
}

// --- The run's order and group breaks -------------------------------------

constexpr int kOrderRow = 10;  // between the folder and the stocks
constexpr int kBreakCol = 43;
constexpr int kBreakValueCol = 54;

void drawOrder(Context& ctx, const PrinterSettings& s) {
  printAt(ctx.screen(), kOrderRow, kValueCol,
          padded(s.order == PrintOrder::Zip ? "ZIP CODE" : "INDEX", kSheetWidth));
  const std::string breaks =
      s.order != PrintOrder::Zip || s.breakDigits == 0
          ? "NONE"
          : "NEW SHEET: " + std::to_string(s.breakDigits) + " DIGITS";
  printAt(ctx.screen(), kOrderRow, kBreakValueCol, padded(breaks, 79 - kBreakValueCol));
}

void drawOrderFields(Context& ctx, const PrinterSettings& s) {
  printHotPieces(ctx, kOrderRow, 6, {"O", "  Order:"});
  printHotPieces(ctx, kOrderRow, kBreakCol, {"G", "  Groups:"});
  drawOrder(ctx, s);
}

// O: index order, ZIP order, index order... Index order has no groups.
void nextOrder(Context& ctx, PrinterSettings& s) {
  s.order = s.order == PrintOrder::Zip ? PrintOrder::Index : PrintOrder::Zip;
  if (s.order == PrintOrder::Index) s.breakDigits = 0;
  drawOrder(ctx, s);
}

// G: no breaks, a new sheet for each 3-digit ZIP area, for each ZIP, none...
// only in ZIP order.
void nextBreak(Context& ctx, PrinterSettings& s) {
  if (s.order != PrintOrder::Zip) {
    complain(ctx, "Groups of ZIP codes go with ZIP order: press O first.");
    return;
  }
  s.breakDigits = s.breakDigits == 0 ? 3 : s.breakDigits == 3 ? 5 : 0;
  clearMessage(ctx);
  drawOrder(ctx, s);
}

// ---------------------------------------------------------------------------
// --- Intelligent Mail barcode fields ---
void drawBarcode(Context& ctx, const PrinterSettings& s) {
  Screen& screen = ctx.screen();
  printAt(screen, kBarcodeRow, kImbOnCol, padded(s.imb ? "ON" : "OFF", 3));
  printAt(screen, kBarcodeRow, kImbIdCol, padded(s.imbBarcodeId, 2));
  printAt(screen, kBarcodeRow, kImbServiceCol, padded(s.imbService, 3));
  printAt(screen, kBarcodeRow, kImbMailerCol, padded(s.imbMailerId, 9));
  printAt(screen, kBarcodeRow, kImbPlaceCol, padded(s.imbAbove ? "ABOVE" : "BELOW", 5));
}

void drawBarcodeTitles(Context& ctx) {
  printHotPieces(ctx, kBarcodeRow, 6, {"I", "  Barcode:"});
  printAt(ctx.screen(), kBarcodeRow, kImbIdCol - 3, "ID");
  printAt(ctx.screen(), kBarcodeRow, kImbServiceCol - 8, "Service");
  printAt(ctx.screen(), kBarcodeRow, kImbMailerCol - 10, "Mailer ID");
}
// --- end of the barcode fields ---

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
  drawOrderFields(ctx, s);
  drawBarcodeTitles(ctx);
  drawBarcode(ctx, s);
  legend(ctx, 28, "  Enter   ", "   Keep   ");
  legend(ctx, 40, "   Esc    ", "  Leave   ");
  legend(ctx, 52, "    L     ", "Alignment ");
}

// Shows the text in the field's cells and lets the user edit it; the result,
// or nothing after Esc.
std::optional<std::string> editAt(Context& ctx, const ActiveField& field, const std::string& text) {
  std::string typed = editFieldText(ctx, field, text);
  if (isEsc(typed)) return std::nullopt;
  return typed;
}

std::optional<std::string> editOffset(Context& ctx, int row, int col, const std::string& text) {
  return editAt(ctx, ActiveField{row, col, kOffsetWidth, FieldCharacters::Ascii}, text);
}

// One entry of a list to choose from.
struct Choice {
  std::string value;   // what is kept
  std::string shown;   // its row in the list, code page 437
  std::string search;  // in small letters: what typing finds it by
};

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A choice from the list, made below the box: what is typed (shown in the
// field's cells) keeps only the entries it is part of, the arrows, PgUp, PgDn,
// Home and End move the bar, Enter takes the entry under it. Nothing after Esc.
// `note`, when given, stands in the help line (what was refused before).
std::optional<std::string> choose(Context& ctx, const ActiveField& field,
                                  const std::vector<Choice>& choices, const std::string& current,
                                  const std::string& note) {
  Screen& screen = ctx.screen();
  std::string typed;
  std::vector<size_t> shown;  // indexes into choices, those the typed text finds
  size_t bar = 0, top = 0;
  auto narrow = [&] {
    const std::string lookFor = lowered(typed);
    std::string keep = bar < shown.size() ? choices[shown[bar]].value : current;
    shown.clear();
    bar = 0;
    for (size_t i = 0; i < choices.size(); ++i) {
      if (choices[i].search.find(lookFor) == std::string::npos) continue;
      if (choices[i].value == keep) bar = shown.size();
      shown.push_back(i);
    }
  };
  narrow();
  clearBox(screen, kMessageRow, kListRow + kListRows - 1, kMessageCol, kMessageCol + kMessageWidth - 1);
  say(ctx, note.empty() ? "Type to narrow the list; \u2191 \u2193 PgUp PgDn move, Enter takes, Esc leaves."
                        : note);
  std::optional<std::string> chosen;
  for (;;) {
    if (bar < top) top = bar;
    if (bar >= top + kListRows) top = bar - kListRows + 1;
    for (int i = 0; i < kListRows; ++i) {
      const size_t at = top + static_cast<size_t>(i);
      if (at == bar && at < shown.size()) {
        useReverse(ctx);
      } else {
        useText(ctx);
      }
      std::string row = at < shown.size() ? choices[shown[at]].shown
                        : i == 0 && shown.empty() ? "(none has \"" + cp437FromUtf8(typed) + "\" in it)"
                                                  : "";
      printAt(screen, kListRow + i, kMessageCol, padded(row, kMessageWidth));
    }
    useText(ctx);
    printAt(screen, field.row, field.col,
            padded(typed.empty() && bar < shown.size() ? cp437FromUtf8(choices[shown[bar]].value) : typed,
                   field.width));
    screen.locate(field.row, field.col + std::min<int>(static_cast<int>(typed.size()), field.width - 1));
    screen.setCursorVisible(true);
    Key key = ctx.console.waitKey();
    const size_t last = shown.empty() ? 0 : shown.size() - 1;
    if (key == kEsc) break;
    if (key == kEnter) {
      if (shown.empty()) {
        errorTone(ctx);
        continue;
      }
      chosen = choices[shown[bar]].value;
      break;
    }
    if (key == kUp) {
      bar > 0 ? --bar : (errorTone(ctx), bar);
    } else if (key == kDown) {
      bar < last ? ++bar : (errorTone(ctx), bar);
    } else if (key == kPgUp) {
      bar = bar > kListRows ? bar - kListRows : 0;
    } else if (key == kPgDn) {
      bar = std::min(last, bar + kListRows);
    } else if (key == kHome) {
      bar = 0;
    } else if (key == kEnd) {
      bar = last;
    } else if (key == kBackspace) {
      if (typed.empty()) {
        errorTone(ctx);
      } else {
        typed.pop_back();
        narrow();
      }
    } else if (!key.extended && key.code >= 32 && key.code != 127 && key.code <= 255 &&
               typed.size() < 60) {
      typed += static_cast<char>(key.code);
      narrow();
    } else {
      errorTone(ctx);
    }
  }
  screen.setCursorVisible(false);
  clearBox(screen, kMessageRow, kListRow + kListRows - 1, kMessageCol, kMessageCol + kMessageWidth - 1);
  return chosen;
}

std::vector<Choice> templateChoices() {
  std::vector<Choice> choices;
  for (const SheetTemplate& t : sheetTemplates()) {
    std::string search = lowered(t.name);
    for (const std::string& alias : t.aliases) search += " " + lowered(alias);
    std::string name = cp437FromUtf8(t.name);
    std::string row = (name.size() < 24 ? name + std::string(24 - name.size(), ' ') : name + "  ") +
                      cp437FromUtf8(t.description);
    choices.push_back(Choice{t.name, row, search});
  }
  return choices;
}

// Edits one stock's line: the template from the list, then the two offsets.
// What cannot be used is said, and its own field is edited again.
void editStock(Context& ctx, PrinterSettings& s, int stock) {
  const int row = kFirstStockRow + stock - 1;
  const StockSheet was = s.sheetFor(stock);
  std::string right = millimetreText(was.offsetXMm), down = millimetreText(was.offsetYMm);
  std::string name = was.templateName;
  enum class Step { Sheet, Right, Down, Check } step = Step::Sheet;
  const std::vector<Choice> choices = templateChoices();
  std::string refused;  // said in the list's help line when the sheet is chosen again
  for (;;) {
    if (step == Step::Sheet) {
      std::optional<std::string> n =
          choose(ctx, ActiveField{row, kSheetCol, kSheetWidth}, choices, name, refused);
      if (!n) break;
      name = *n;
      drawSheetName(ctx, stock, name);
      step = Step::Right;
    }
    if (step == Step::Right) {
      std::optional<std::string> r = editOffset(ctx, row, kRightCol, right);
      if (!r) break;
      right = *r;
      if (!offset(right)) {
        complain(ctx, "An offset is a number of millimetres, such as 1.5 or -2.");
        continue;
      }
      step = Step::Down;
    }
    if (step == Step::Down) {
      std::optional<std::string> d = editOffset(ctx, row, kDownCol, down);
      if (!d) break;
      down = *d;
      if (!offset(down)) {
        complain(ctx, "An offset is a number of millimetres, such as 1.5 or -2.");
        continue;
      }
    }
    // Whether the sheet itself cannot take the stock, or only the offsets put
    // its labels off the page, tells which field to go back to.
    if (std::optional<std::string> problem = sheetProblem(StockSheet{name}, stock)) {
      errorTone(ctx);
      refused = *problem;
      step = Step::Sheet;
      continue;
    }
    StockSheet candidate{name, *offset(right), *offset(down)};
    if (std::optional<std::string> problem = sheetProblem(candidate, stock)) {
      complain(ctx, *problem);
      step = Step::Right;
      continue;
    }
    s.sheetFor(stock) = candidate;
    break;
  }
  drawStock(ctx, s, stock);
  clearMessage(ctx);
}

// --- Intelligent Mail barcode fields ---

// The sheets the barcodes are printed on that cannot hold them beside the
// address, or nothing. Envelopes are printed without them.
std::optional<std::string> barcodeSheetProblem(const PrinterSettings& s) {
  for (int stock = 1; stock <= stock::kCount; ++stock) {
    const StockSheet& sheet = s.sheetFor(stock);
    const SheetTemplate* t = findSheetTemplate(sheet.templateName);
    if (!t || t->envelope) continue;
    SheetOptions options{sheet.templateName, 1, sheet.offsetXMm, sheet.offsetYMm, false,
                         barcodeOptionsOf(s)};
    try {
      layOutSheet(options, stock);
    } catch (const SheetError& e) {
      return std::string(e.what()) + " (" + static_cast<char>('A' + stock - 1) +
             " changes the sheet).";
    }
  }
  return std::nullopt;
}

// The barcode's row, field by field: on or off, then (when on) the barcode
// ID, the service type, the Mailer ID and above or below. A field that cannot
// be used is said and edited again; Esc leaves the row as it was.
void editBarcode(Context& ctx, PrinterSettings& kept) {
  PrinterSettings s = kept;
  enum class Step { On, Id, Service, Mailer, Place, Check } step = Step::On;
  say(ctx, "ON or OFF: an Intelligent Mail barcode above or below the address on sheet labels.");
  auto field = [&](int col, int width, const std::string& text) {
    return editAt(ctx, ActiveField{kBarcodeRow, col, width, FieldCharacters::Ascii}, text);
  };
  auto digits = [](const std::string& t, size_t a, size_t b) {
    return (t.size() == a || t.size() == b) &&
           std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  for (;;) {
    std::optional<std::string> typed;
    if (step == Step::On) {
      if (!(typed = field(kImbOnCol, 3, s.imb ? "ON" : "OFF"))) break;
      const std::string v = lowered(*typed);
      if (v != "on" && v != "off") {
        complain(ctx, "Type ON or OFF.");
        continue;
      }
      s.imb = v == "on";
      if (!s.imb) {
        kept = s;
        break;
      }
      step = Step::Id;
    }
    if (step == Step::Id) {
      if (!(typed = field(kImbIdCol, 2, s.imbBarcodeId))) break;
      if (!digits(*typed, 2, 2) || (*typed)[1] > '4') {
        complain(ctx, "The barcode ID is 2 digits, the second 0 to 4 (00 for most mail).");
        continue;
      }
      s.imbBarcodeId = *typed;
      step = Step::Service;
    }
    if (step == Step::Service) {
      if (!(typed = field(kImbServiceCol, 3, s.imbService))) break;
      if (!digits(*typed, 3, 3)) {
        complain(ctx, "The service type ID is 3 digits.");
        continue;
      }
      s.imbService = *typed;
      step = Step::Mailer;
    }
    if (step == Step::Mailer) {
      if (!(typed = field(kImbMailerCol, 9, s.imbMailerId))) break;
      if (!digits(*typed, 6, 9)) {
        complain(ctx, "The Mailer ID is 6 or 9 digits.");
        continue;
      }
      s.imbMailerId = *typed;
      if (std::optional<std::string> problem = barcodeProblem(barcodeOptionsOf(s))) {
        complain(ctx, "The " + problem->substr(4) + ".");
        continue;
      }
      step = Step::Place;
    }
    if (step == Step::Place) {
      if (!(typed = field(kImbPlaceCol, 5, s.imbAbove ? "ABOVE" : "BELOW"))) break;
      const std::string v = lowered(*typed);
      if (v != "above" && v != "below") {
        complain(ctx, "Type ABOVE or BELOW: where the barcode goes beside the address.");
        continue;
      }
      s.imbAbove = v == "above";
    }
    if (std::optional<std::string> problem = barcodeSheetProblem(s)) {
      complain(ctx, *problem);
      step = Step::On;
      continue;
    }
    kept = s;
    break;
  }
  drawBarcode(ctx, kept);
  clearMessage(ctx);
}
// --- end of the barcode fields ---

// The queues the print service lists; none when it cannot be reached or does
// not answer, and the name is then typed and kept as it is.
PrintQueues listedQueues(Context& ctx) {
  try {
    return ctx.spooler.queues();
  } catch (const PrintQueueError&) {
    return {};
  }
}

// The queue from the print service's list, the default marked; typed in
// full where the service lists none.
void editQueue(Context& ctx, PrinterSettings& s) {
  PrintQueues queues = listedQueues(ctx);
  if (!queues.names.empty()) {
    std::vector<Choice> choices;
    for (const std::string& q : queues.names) {
      std::string row = q == queues.defaultName ? q + "  (default)" : q;
      choices.push_back(Choice{q, cp437FromUtf8(row), lowered(q)});
    }
    const bool listed =
        std::find(queues.names.begin(), queues.names.end(), s.queue) != queues.names.end();
    if (std::optional<std::string> q = choose(ctx, ActiveField{kQueueRow, kValueCol, kQueueWidth},
                                              choices, listed ? s.queue : queues.defaultName, "")) {
      s.queue = *q;
    }
    drawQueue(ctx, s);
    return;
  }
  say(ctx, "The print service lists no queues now: type the queue's name (lpstat -e lists them).");
  std::string name = s.queue;
  for (;;) {
    std::optional<std::string> typed =
        editAt(ctx, ActiveField{kQueueRow, kValueCol, kQueueWidth, FieldCharacters::Ascii, kMaxQueue},
               name);
    if (!typed) break;
    if (!typed->empty() && !plausibleQueueName(*typed)) {
      name = *typed;
      complain(ctx, "A queue name has no blanks and none of / \\ # ? ' \" (lpstat -e lists them).");
      continue;
    }
    s.queue = *typed;
    break;
  }
  clearMessage(ctx);
  drawQueue(ctx, s);
}

// The folder in full, scrolling through its cells; "~" is the home folder.
// A folder the screen cannot show whole (a letter code page 437 lacks) stays
// as it was unless it is changed.
void editFolder(Context& ctx, PrinterSettings& s) {
  say(ctx, "The folder for PDF files (~ is your home folder); empty: the label set's own folder.");
  const std::string shown = shownFolder(s);
  if (std::optional<std::string> typed =
          editAt(ctx, ActiveField{kFolderRow, kValueCol, kFolderWidth, FieldCharacters::Path, kMaxFolder},
                 shown)) {
    if (*typed != shown) s.pdfFolder = expandHome(utf8FromCp437(*typed), ctx.printerSettingsFile.homeFolder());
  }
  drawFolder(ctx, s);
  clearMessage(ctx);
}

// What keeps the settings from being saved as they are, or nothing.
std::optional<std::string> unsaveable(Context& ctx, const PrinterSettings& s) {
  if (ctx.files.isFileOfSet(ctx.fs, ctx.printerSettingsFile.path())) {
    return "Not kept: " + ctx.printerSettingsFile.path() + " is a file of the label set " +
           ctx.state.baseName + " (linked to it): nothing written.";
  }
  if (s.output != OutputKind::Queue) return std::nullopt;
  if (s.queue.empty()) return "Name the print queue first (Q).";
  PrintQueues queues = listedQueues(ctx);
  // A service that lists nothing cannot be asked; the name is kept as typed.
  if (queues.names.empty() ||
      std::find(queues.names.begin(), queues.names.end(), s.queue) != queues.names.end()) {
    return std::nullopt;
  }
  return "The print service has no queue " + s.queue + " (Q lists those it has).";
}

}  // namespace

void runPrinterSetup(Context& ctx) {
  LoadedSettings loaded = loadPrinterSettings(ctx);
  PrinterSettings s = loaded.settings;
  drawScreen(ctx, s);
  if (!loaded.notice.empty()) say(ctx, loaded.notice + " (" + loaded.problem + ")");
  // Set once the user has been told that another program changed the file;
  // the next Enter writes over it.
  bool askedOverChange = false;
  for (;;) {
    Key key = ctx.console.waitKey();
    if (key == kEsc) return;
    const bool confirming = askedOverChange;
    askedOverChange = false;
    if (key == kEnter) {
      if (std::optional<std::string> why = unsaveable(ctx, s)) {
        complain(ctx, *why);
        continue;
      }
      std::optional<std::string> now = loaded.text;
      try {
        now = ctx.printerSettingsFile.read();
      } catch (const IoError&) {
        // Unreadable now: the write says what is wrong.
      }
      if (now != loaded.text && !confirming) {
        askedOverChange = true;
        complain(ctx, "Another program has changed " + ctx.printerSettingsFile.path() +
                          " since this screen read it. Enter: write these settings over it;"
                          " Esc: leave it as that program left it.");
        continue;
      }
      // A serial number given out since the screen read the file (a batch
      // run's) is never handed out again.
      if (now) {
        s.imbNextSerial = std::max(
            s.imbNextSerial, parsePrinterSettings(*now, false, ctx.printerSettingsFile.homeFolder())
                                 .settings.imbNextSerial);
      }
      try {
        // Over the file as it is now, so that the other program's lines stay.
        const bool changed = now != loaded.text;
        savePrinterSettings(ctx, s, changed ? now : loaded.keepLines ? loaded.text : std::nullopt);
        return;
      } catch (const IoError& e) {
        complain(ctx, "Not kept: " + describe(e));
      } catch (const SettingsFileOfSet& e) {
        complain(ctx, std::string("Not kept: ") + e.what());
      }
      continue;
    }
    if (confirming) clearMessage(ctx);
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
    } else if (k == 'O') {
      nextOrder(ctx, s);
    } else if (k == 'G') {
      nextBreak(ctx, s);
    } else if (k == 'I') {
      editBarcode(ctx, s);
    } else if (k == 'L') {
      say(ctx, printAlignmentPage(ctx, s));
    } else {
      errorTone(ctx);
    }
  }
}

}  // namespace maildeck
