#include "printing/mailing_list.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "categories/categories.h"
#include "printing/label_printing.h"
#include "printing/line_printer.h"
#include "printing/page_output.h"
#include "printing/printer_settings.h"
#include "printing/printer_setup.h"
#include "printing/return_address.h"
#include "printing/stocks.h"
#include "screen/field_editor.h"
#include "screen/toolkit.h"

namespace maildeck {

namespace {

// Where each screen of the flow goes next.
enum class Step { Options, Leave, Prepare, FrontMenu };

// --- The run ----------------------------------------------------------------

bool hasCategory(const LabelRecord& label, int category) {
  // Categories count from 1, so category 1 is the byte at the field's own offset and category 9
  // the eighth after it. Any byte other than 'T' counts as not set.
  return label.byteAt(LabelRecord::kCategoryFlags.offset + category - 1) == 'T';
}

// Index entries read at a time: a full index in a hundred-odd reads.
constexpr int kIndexBlock = 256;

// Entry i starts i * kIndexLength bytes into the block, counted from the block's first entry and
// not from the start of the index. The caller keeps i below the number of entries the block holds.
IndexRecord entryAt(const std::vector<uint8_t>& block, int i) {
  IndexRecord entry;
  std::copy_n(block.begin() + static_cast<ptrdiff_t>(i) * FileSet::kIndexLength, entry.bytes.size(),
              entry.bytes.begin());
  return entry;
}

// Hands the units on to `out`, the first marked for the cell the run starts
// in (the first free one of a partly used sheet), and counts their labels.
class StartingAtCell : public LabelPrinter {
 public:
  StartingAtCell(LabelPrinter& out, int cell) : out_(out), cell_(cell) {}
  int labels() const { return labels_; }
  void print(const PrintUnit& unit) override {
    labels_ += static_cast<int>(unit.labels.size());
    if (cell_ <= 1) return out_.print(unit);
    PrintUnit first = unit;
    first.firstCell = cell_;
    out_.print(first);
    cell_ = 1;
  }
  std::string finishDocument() override { return out_.finishDocument(); }
  bool feedsEnvelopesByHand() const override { return out_.feedsEnvelopesByHand(); }

 private:
  LabelPrinter& out_;
  int cell_;
  int labels_ = 0;
};

// Hands the units on to `out`, the first after markNext() marked as the
// start of a new sheet.
class MarkingNewSheets : public LabelPrinter {
 public:
  explicit MarkingNewSheets(LabelPrinter& out) : out_(out) {}
  void markNext() { mark_ = true; }
  void print(const PrintUnit& unit) override {
    if (!mark_) return out_.print(unit);
    PrintUnit first = unit;
    first.newSheet = true;
    mark_ = false;
    out_.print(first);
  }
  std::string finishDocument() override { return out_.finishDocument(); }
  bool feedsEnvelopesByHand() const override { return out_.feedsEnvelopesByHand(); }

 private:
  LabelPrinter& out_;
  bool mark_ = false;
};

// --- Screens ----------------------------------------------------------------

// Where the first cell of the next run is shown and typed, on sheets.
constexpr int kFirstCellRow = 3;
constexpr int kFirstCellCol = 6;
constexpr int kFirstCellValueCol = kFirstCellCol + 17;
constexpr int kFirstCellWidth = 4;

// The cells of a sheet of the current stock's template, as the settings give it.
int cellsOfSheet(Context& ctx) {
  const PrinterSettings settings = loadPrinterSettings(ctx).settings;
  const SheetTemplate* t =
      findSheetTemplate(settings.sheetFor(ctx.state.currentStock).templateName);
  return t ? t->cells() : 1;
}

bool printsOnSheets(Context& ctx) {
  return loadPrinterSettings(ctx).settings.output != OutputKind::LinePrinter;
}

void drawFirstCell(Context& ctx, int firstCell) {
  if (!printsOnSheets(ctx)) return;
  printHotPieces(ctx, kFirstCellRow, kFirstCellCol, {"C", "  START ON CELL"});
  printAt(ctx.screen(), kFirstCellRow, kFirstCellValueCol,
          (std::to_string(firstCell) + " OF " + std::to_string(cellsOfSheet(ctx)) + "     ")
              .substr(0, 12));
}

// C: the first free cell of a partly used sheet, for the next run, typed
// into an empty field. Esc, or Enter with nothing typed, keeps the one there
// was; a number that is no cell of the sheet is refused.
int askFirstCell(Context& ctx, int firstCell) {
  const int cells = cellsOfSheet(ctx);
  Screen& screen = ctx.screen();
  for (;;) {
    repeatAt(screen, kFirstCellRow, kFirstCellValueCol, ' ', 12);
    std::string typed = editField(ctx, ActiveField{kFirstCellRow, kFirstCellValueCol,
                                                   kFirstCellWidth, FieldCharacters::Ascii});
    const std::string digits = isEsc(typed) ? "" : rtrim(typed);
    if (digits.empty()) return firstCell;
    int n = 0;
    bool number = !digits.empty() && digits.size() <= 4;
    for (char c : digits) {
      number = number && c >= '0' && c <= '9';
      n = n * 10 + (c - '0');
    }
    if (number && n >= 1 && n <= cells) return n;
    errorTone(ctx);
  }
}

void drawOptionScreen(Context& ctx) {
  Screen& screen = ctx.screen();
  useText(ctx);
  screen.clear();
  drawCategoryBox(ctx);
  useText(ctx);
  drawDoubleBox(screen, 1, 8, 2, 48);
  printAt(screen, 2, 6, "Select a PRINTING OPTION by number");
  printAt(screen, 4, 6, "1  PRINT THE WHOLE LIST");
  printAt(screen, 5, 6, "2  PRINT A LIST BY CATEGORIES");
  printAt(screen, 7, 6, "Use arrow keys to change type of label");
  // Where the labels go, and why not elsewhere when the settings are damaged.
  LoadedSettings printer = loadPrinterSettings(ctx);
  // Cut to 42 characters: from column 6 the text ends at column 47, just short of the box's right
  // edge at 48.
  printAt(screen, 6, 6, ("P  PRINTER SETUP: " + outputTitle(printer.settings)).substr(0, 42));
  if (!printer.notice.empty()) {
    printAt(screen, 13, 3, printer.notice);
    printAt(screen, 14, 3, printer.problem.substr(0, 46));
  }
}

// Where a test print went, on the message row; the line printer says nothing.
void showTestEnd(Context& ctx, LabelPrinter& out) { showDocumentEnd(ctx, out, 23, 28, 51); }

// A document that went to a file or a queue says where before the front menu
// covers it, and a run in ZIP order says so, on any printer.
void showRunEnd(Context& ctx, LabelPrinter& out, const RunOrder& order, int labels) {
  const bool inZipOrder = order.order == PrintOrder::Zip;
  if (inZipOrder) {
    printAt(ctx.screen(), 22, 28,
            std::to_string(labels) + (labels == 1 ? " label" : " labels") + " in ZIP order");
  }
  if (!showDocumentEnd(ctx, out, 23, 28, 51) && !inZipOrder) return;
  printAt(ctx.screen(), 24, 28, "Press any key to go on              ");
  waitAnyKey(ctx);
}

void drawStatementBox(Context& ctx) {
  Screen& screen = ctx.screen();
  // The option box reaches from column 2 to 48, wider than the box drawn next, so its edges would
  // stick out on both sides if it were not cleared first.
  clearBox(screen, 1, 8, 1, 48);
  drawSingleBox(screen, 1, 13, 3, 44);
  printAt(screen, 2, 5, "Which statement fits best?....");
  printAt(screen, 4, 5, "1. I want the label to print if any");
  printAt(screen, 5, 5, "   one of the chosen categories is");
  printAt(screen, 6, 5, "   true for that label.");
  printAt(screen, 8, 5, "2. I want the label to print only if");
  printAt(screen, 9, 5, "   both of a chosen pair of");
  printAt(screen, 10, 5, "   categories is true for that label.");
  printAt(screen, 12, 5, "Select 1 or 2.");
}

// The extended test comes first because an extended key's code is not a character, even where its
// number falls between '1' and '9'.
bool isCategoryDigit(const Key& key) { return !key.extended && key.code >= '1' && key.code <= '9'; }

// Reads one key with the cursor shown at (row, col).
Key keyAtCursor(Context& ctx, int row, int col) {
  ctx.screen().locate(row, col);
  ctx.screen().setCursorVisible(true);
  Key key = ctx.console.waitKey();
  ctx.screen().setCursorVisible(false);
  return key;
}

// Asks for the two categories of mode both. False when the user pressed Esc at
// the first question.
bool askPair(Context& ctx, Selection& selection) {
  // The outer loop asks for the first category and the inner one for the second. Esc at the second
  // question leaves just the inner loop, so the first is asked again from a cleared row. The digit
  // character becomes a number by subtracting '0': '3' gives 3.
  Screen& screen = ctx.screen();
  for (;;) {
    clearBox(screen, 17, 18, 28, 50);
    printAt(screen, 17, 28, "First category: ");
    Key first = keyAtCursor(ctx, 17, 44);
    if (first == kEsc) {
      clearBox(screen, 17, 18, 28, 50);
      return false;
    }
    if (!isCategoryDigit(first)) {
      errorTone(ctx);
      continue;
    }
    printAt(screen, 17, 44, std::string(1, static_cast<char>(first.code)));
    selection.first = first.code - '0';
    for (;;) {
      clearBox(screen, 18, 19, 28, 50);
      printAt(screen, 18, 28, "Second category: ");
      Key second = keyAtCursor(ctx, 18, 45);
      if (second == kEsc) break;
      // The same digit twice is refused, as a pair of one category would select by that category
      // alone.
      if (!isCategoryDigit(second) || second == first) {
        errorTone(ctx);
        continue;
      }
      printAt(screen, 18, 45, std::string(1, static_cast<char>(second.code)));
      selection.second = second.code - '0';
      return true;
    }
  }
}

// Esc means different things by depth: in the category entry it returns to the option screen, at
// the pair's first question it comes back to this 1-or-2 choice, whose box is still up, and here
// it leaves the option screen altogether.
Step byCategories(Context& ctx, Selection& selection) {
  drawStatementBox(ctx);
  for (;;) {
    Key key = ctx.console.waitKey();
    if (key.isChar('1')) {
      selection.mode = SelectionMode::Any;
      printAt(ctx.screen(), 19, 28, "Categories:");
      std::optional<std::string> choice = categoryEntry(ctx);
      if (!choice) return Step::Options;
      selection.categoryChoice = *choice;
      return Step::Prepare;
    }
    if (key.isChar('2')) {
      selection.mode = SelectionMode::Both;
      if (askPair(ctx, selection)) return Step::Prepare;
      continue;
    }
    if (key == kEsc) return Step::Leave;
    errorTone(ctx);
  }
}

Step wholeList(Context& ctx, LabelPrinter& out, Selection& selection) {
  selection.mode = SelectionMode::WholeList;
  // Shipping labels skip this box because confirmRun offers the test and the start later, once the
  // return address is known.
  if (ctx.state.currentStock == stock::kShipping) return Step::Prepare;
  Screen& screen = ctx.screen();
  for (;;) {
    drawDoubleBox(screen, 9, 12, 4, 46);
    printAt(screen, 10, 7, "Press <Enter> to print the whole list");
    printAt(screen, 11, 7, "Press <T> to test");
    Key key = ctx.console.waitKey();
    // Cleared after every key, so a test print's message or the next screen does not share the
    // display with the box; the loop draws it again.
    clearBox(screen, 9, 12, 4, 46);
    if (key == kEsc) return Step::Options;
    if (key == kEnter) return Step::Prepare;
    if (upperKey(key) == 'T') {
      printTestPattern(out, ctx.state.leftMargin);
      showTestEnd(ctx, out);
    }
  }
}

// The question before a run; false when the user went back with Esc.
bool confirmRun(Context& ctx, LabelPrinter& out, const Selection& selection) {
  int st = ctx.state.currentStock;
  if (st == stock::kEnvelopes) return true;
  // For these stocks wholeList has already offered the test and taken Enter, so a second question
  // would only repeat it. By categories, they are still asked.
  if (selection.mode == SelectionMode::WholeList &&
      (st == stock::kOneAcross || st == stock::kTwoAcross || st == stock::kRolodex)) {
    return true;
  }
  for (;;) {
    printAt(ctx.screen(), 24, 28, "Press <T> to test; <Enter> to start               ");
    Key key = ctx.console.waitKey();
    if (key == kEnter) return true;
    if (key == kEsc) return false;
    if (upperKey(key) == 'T') {
      printStockTest(ctx, out);
      showTestEnd(ctx, out);
    }
  }
}

// Return address and confirmation; Step::FrontMenu once a run has been printed.
Step prepareAndRun(Context& ctx, LabelPrinter& out, const Selection& selection, int firstCell) {
  Screen& screen = ctx.screen();
  for (;;) {
    clearBox(screen, 19, 19, 28, 58);
    clearBox(screen, 24, 24, 28, 62);
    ctx.state.currentPosition = RecordNumber{2};
    bool shipping = ctx.state.currentStock == stock::kShipping;
    if (shipping && returnAddressEntry(ctx) == EntryResult::Abandoned) return Step::Options;
    if (!confirmRun(ctx, out, selection)) {
      if (shipping) continue;
      return Step::Options;
    }
    break;
  }
  screen.locate(24, 28);
  useText(ctx);
  screen.print("Press ");
  useEmphasis(ctx);
  screen.print("Esc ");
  useText(ctx);
  screen.print("to cancel printing...          ");
  // Cancelled or not, what was printed is one document.
  StartingAtCell fromCell(out, firstCell);
  const PrinterSettings settings = loadPrinterSettings(ctx).settings;
  const RunOrder order{settings.order, settings.order == PrintOrder::Zip ? settings.breakDigits : 0};
  printMailingList(ctx, fromCell, selection, order);
  showRunEnd(ctx, out, order, fromCell.labels());
  return Step::FrontMenu;
}

}  // namespace

// Character i of categoryChoice stands for category i + 1, and characters past the ninth are
// ignored. With "FTT", Any takes a label in category 2 or 3, while All takes it only if it is in
// both.
bool selects(const Selection& selection, const LabelRecord& label) {
  switch (selection.mode) {
    case SelectionMode::WholeList:
      return true;
    case SelectionMode::Any:
      for (size_t i = 0; i < selection.categoryChoice.size() && i < 9; ++i) {
        if (selection.categoryChoice[i] == 'T' && hasCategory(label, static_cast<int>(i) + 1)) {
          return true;
        }
      }
      return false;
    case SelectionMode::Both:
      return hasCategory(label, selection.first) && hasCategory(label, selection.second);
    case SelectionMode::All: {
      // Records that at least one category was asked for; without it a choice with no 'T' would
      // pass every label.
      bool any = false;
      for (size_t i = 0; i < selection.categoryChoice.size() && i < 9; ++i) {
        if (selection.categoryChoice[i] != 'T') continue;
        if (!hasCategory(label, static_cast<int>(i) + 1)) return false;
        any = true;
      }
      return any;
    }
  }
  return false;
}

std::vector<RunLabel> runLabels(FileSet& files, const Selection& selection, PrintOrder order) {
  const int indexCount = files.indexRecordCount();
  const int labelCount = files.labelRecordCount();
  std::vector<RunLabel> labels;
  std::vector<uint8_t> block;
  for (int first = 2; first <= indexCount; first += kIndexBlock) {
    const int count = std::min(kIndexBlock, indexCount - first + 1);
    block.resize(static_cast<size_t>(count) * FileSet::kIndexLength);
    files.index().readRecord(first, block);
    for (int i = 0; i < count; ++i) {
      // An index entry naming no record of the label file has no label to print.
      std::optional<RecordNumber> n = entryAt(block, i).recordNumber();
      if (!n || n->value() > labelCount) continue;
      const LabelRecord label = files.readLabel(*n);
      if (label.deleted() || !selects(selection, label)) continue;
      labels.push_back(RunLabel{first + i, *n, label, labelZip(label)});
    }
  }
  if (order == PrintOrder::Zip) putInZipOrder(labels);
  return labels;
}

RunEnd printMailingList(Context& ctx, LabelPrinter& out, const Selection& selection,
                        const RunOrder& order) {
  const std::vector<RunLabel> labels = runLabels(ctx.files, selection, order.order);
  const bool breaks = order.order == PrintOrder::Zip && order.breakDigits > 0;
  MarkingNewSheets marked(out);
  TwoAcrossRun pairs;
  const bool twoAcross = ctx.state.currentStock == stock::kTwoAcross;
  for (size_t i = 0; i < labels.size(); ++i) {
    const RunLabel& at = labels[i];
    if (breaks && i > 0 &&
        zipGroup(at.zip, order.breakDigits) != zipGroup(labels[i - 1].zip, order.breakDigits)) {
      // The group before ends whole, a label left without a partner alone.
      if (twoAcross) finishTwoAcross(marked, pairs);
      marked.markNext();
    }
    ctx.state.currentPosition = RecordNumber{at.position};
    ctx.state.currentRecord = at.record;
    if (twoAcross) {
      addToTwoAcross(marked, pairs, at.label);
    } else if (printOneLabel(ctx, marked, at.label) == PrintResult::Cancelled) {
      return RunEnd::Cancelled;
    }
    if (ctx.console.pollKey()) return RunEnd::Cancelled;
  }
  if (twoAcross) finishTwoAcross(marked, pairs);
  ctx.state.currentPosition = kHeaderRecord;
  return RunEnd::Finished;
}

Destination runMailingList(Context& ctx, Origin from) {
  const Destination origin =
      from == Origin::MainMenu ? Destination::review('B') : Destination::frontMenu(3);
  std::unique_ptr<LabelPrinter> out = openLabelPrinter(ctx);
  int firstCell = 1;  // of the next run
  for (;;) {
    drawOptionScreen(ctx);
    if (firstCell > cellsOfSheet(ctx)) firstCell = 1;
    drawFirstCell(ctx, firstCell);
    Step step = Step::Options;
    while (step == Step::Options) {
      drawStockList(ctx);
      Key key = ctx.console.waitKey();
      Selection selection;
      if (key.isChar('1')) {
        step = wholeList(ctx, *out, selection);
      } else if (key.isChar('2')) {
        step = byCategories(ctx, selection);
      } else if (key == kEnter) {
        if (ctx.state.currentStock == stock::kShipping &&
            returnAddressEntry(ctx) == EntryResult::Abandoned) {
          break;
        }
        return origin;
      } else if (key == kEsc) {
        return origin;
      } else if (upperKey(key) == 'P') {
        runPrinterSetup(ctx);
        out = openLabelPrinter(ctx);
        break;
      } else if (upperKey(key) == 'C' && printsOnSheets(ctx)) {
        firstCell = askFirstCell(ctx, firstCell);
        drawFirstCell(ctx, firstCell);
        continue;
      } else if (key.extended) {
        // Another stock has another sheet: its run starts on its first cell.
        if (applyStockKey(ctx, key)) firstCell = 1;
        drawFirstCell(ctx, firstCell);
        continue;
      } else {
        errorTone(ctx);
        continue;
      }
      if (step == Step::Prepare) step = prepareAndRun(ctx, *out, selection, firstCell);
      if (step == Step::Leave) return origin;
      if (step == Step::FrontMenu) return Destination::frontMenu(3);
      // Step::Options: the whole screen is shown again.
      break;
    }
  }
}

}  // namespace maildeck
