#include "review/review_screen.h"

#include <array>
#include <optional>

#include "categories/categories.h"
#include "entry/entry_common.h"
#include "entry/label_entry.h"
#include "printing/stocks.h"
#include "review/duplicates_walk.h"
#include "review/maintenance.h"
#include "review/print_commands.h"
#include "review/search.h"
#include "review/sort.h"
#include "screen/color_change.h"
#include "screen/highlight_bar.h"
#include "screen/toolkit.h"

namespace maildeck {

namespace {

// The command bar's items and their letters, in the order of Command.
constexpr std::array<std::string_view, 12> kCommandItems = {
    "    Next       ", "    Last       ", "    Search     ", "    sOrt       ",
    "    Continue   ", "    Print      ", "    Test       ", "    Edit       ",
    "    Rename     ", "    Delete     ", "    neW        ", "    Quit       ",
};
constexpr HighlightBar kCommandBar{2, 7, kCommandItems};

constexpr std::string_view kCommandLetters = "NLSOCPTERDWQU";

// The command of a letter (upper case), if it is one.
std::optional<Command> commandOfLetter(int letter) {
  if (letter <= 0 || letter > 127) return std::nullopt;
  size_t i = kCommandLetters.find(static_cast<char>(letter));
  if (i == std::string_view::npos) return std::nullopt;
  return static_cast<Command>(i);
}

// The command on a row of the bar; Next for a row outside it.
Command commandOnRow(int row) {
  if (row < kCommandBar.firstRow || row > kCommandBar.lastRow()) return Command::Next;
  return static_cast<Command>(row - kCommandBar.firstRow);
}

void highlightRow(Context& ctx, int row) {
  Screen& s = ctx.screen();
  useText(ctx);
  for (int edge : {1, 14}) {
    s.locate(edge, 6);
    s.put(edge == 1 ? 201 : 200);
    s.repeat(205, 15);
    s.put(edge == 1 ? 187 : 188);
  }
  kCommandBar.draw(ctx, row);
  ctx.screenState.commandBarHighlight = row;
}

// The label's text inside the frame. A full city line is 33 characters and
// reaches column 60.
void clearLabelText(Screen& s) { clearBox(s, 5, 9, 28, 60); }

void stepPosition(RunState& st, SkipDirection direction) {
  int p = st.currentPosition.value();
  if (direction == SkipDirection::Backwards) {
    p = p > 1 ? p - 1 : st.indexCount;
  } else {
    p = p < st.indexCount ? p + 1 : 1;
  }
  st.currentPosition = positionAt(p);
}

// The drawing sequence from `step` up to the command loop. Gives a Destination
// only when there is no label to show.
std::optional<Destination> drawFrom(Context& ctx, char step) {
  RunState& st = ctx.state;
  Screen& s = ctx.screen();
  if (step < 'A' || step > 'G') step = 'A';
  if (step == 'A') {
    st.labelCount = ctx.files.labelRecordCount();
    st.indexCount = ctx.files.indexRecordCount();
  }
  if (step <= 'C') {
    // The flow that handed over leaves its own screen behind.
    useText(ctx);
    s.clear();
    drawFreeStyleFrame(ctx);
    drawExtraFieldsForm(ctx);
  }
  if (step <= 'D') {
    if (std::optional<Destination> left = showCurrentLabel(ctx, ctx.screenState.reviewDirection))
      return left;
  }
  if (step <= 'E') {
    useText(ctx);
    drawDoubleBox(s, 1, 14, 6, 22);
    clearBox(s, 21, 25, 25, 79);
    highlightCommand(ctx, Command::Next);
    showReviewHeader(ctx);
  }
  if (step <= 'F') {
    useText(ctx);
    drawCategoryBox(ctx);
    showF2Legend(ctx);
    useReverse(ctx);
    printAt(s, 24, 40, "    U     ");
    printAt(s, 25, 40, "Duplicates");
    useText(ctx);
  }
  return std::nullopt;
}

// No label to show. When deleted labels can be brought back, the line under
// the message offers the restore walk, with the rest of the screen drawn
// around it as on the walk from the delete menu; any other key leaves.
Destination noRecordsToEdit(Context& ctx, bool restorable) {
  Screen& s = ctx.screen();
  useText(ctx);
  // The label on show may have just been deleted: its lines would run
  // through the message.
  clearLabelText(s);
  printAt(s, 8, 32, "No records to edit");
  printAt(s, 9, 32, "Press a key.......");
  if (restorable) {
    printAt(s, 21, 32, "Press R to restore deleted labels");
    useEmphasis(ctx);
    printAt(s, 21, 38, "R");
    setForegroundText(ctx);
  }
  Key key = ctx.console.waitKey();
  if (!restorable || upperKey(key) != 'R') return Destination::frontMenu(3);
  drawFrom(ctx, 'E');
  // Esc at the walk's first prompt comes back to this message.
  return restoreWalk(ctx, 'A');
}

// Next and Last: one step, then the label found that way.
Destination move(Context& ctx, SkipDirection direction) {
  stepPosition(ctx.state, direction);
  if (std::optional<Destination> left = showCurrentLabel(ctx, direction)) return *left;
  repeatAt(ctx.screen(), 21, 26, ' ', 50);
  return Destination::review('F');
}

// Up and Down go nowhere while a stored label is edited, in the field editor
// too; they come back however the edit ends.
class UpDownOff {
 public:
  explicit UpDownOff(Console& console) : console_(console) { console_.setUpDownOff(true); }
  ~UpDownOff() { console_.setUpDownOff(false); }
  UpDownOff(const UpDownOff&) = delete;
  UpDownOff& operator=(const UpDownOff&) = delete;

 private:
  Console& console_;
};

// Whatever the edit ended with, the label is read again from the file and
// shown: filed, filed as a new label (which is then current), dropped, or left
// with Esc (when the screen still shows edits that were not filed).
Destination edit(Context& ctx) {
  RunState& st = ctx.state;
  clearBox(ctx.screen(), 21, 24, 26, 72);
  if (!isLabelRecord(st, st.currentRecord)) return Destination::review('D');
  LabelRecord label = ctx.files.readLabel(st.currentRecord);
  {
    UpDownOff off(ctx.console);
    if (label.labelKind() == LabelRecord::kAddressKind) {
      editAddressLabel(ctx, label);
    } else {
      editFreeStyleLabel(ctx, label);
    }
  }
  st.labelCount = ctx.files.labelRecordCount();
  st.indexCount = ctx.files.indexRecordCount();
  useText(ctx);
  drawFreeStyleFrame(ctx);
  return Destination::review('D');
}

Destination runCommand(Context& ctx, Command command) {
  switch (command) {
    case Command::Next:
      return move(ctx, SkipDirection::Forwards);
    case Command::Last:
      return move(ctx, SkipDirection::Backwards);
    case Command::Search:
      return searchCommand(ctx);
    case Command::Sort:
      return sortCommand(ctx);
    case Command::Continue:
      return continueCommand(ctx);
    case Command::Print:
      return reviewPrint(ctx);
    case Command::Test:
      return reviewTest(ctx);
    case Command::Edit:
      return edit(ctx);
    case Command::Rename:
      return renameCommand(ctx);
    case Command::Delete:
      return deleteMenu(ctx);
    case Command::New:
      return newLabelChoice(ctx);
    case Command::Duplicates:
      return duplicatesWalk(ctx);
    case Command::Quit:
      break;
  }
  return Destination::frontMenu(7);
}

// Every command sets the way deleted labels are stepped over next: backwards
// after Last only. Quit counts too, so that a Last before it does not turn
// the next entry's walk backwards.
void started(Context& ctx, Command command) {
  ctx.screenState.reviewDirection =
      command == Command::Last ? SkipDirection::Backwards : SkipDirection::Forwards;
}

// The command loop: waits for keys until a command names where drawing goes on.
Destination commandLoop(Context& ctx) {
  ScreenState& shown = ctx.screenState;
  for (;;) {
    Key key = ctx.console.waitKey();
    int current = shown.commandBarHighlight;
    if (key.extended) {
      if (std::optional<int> row = kCommandBar.moved(current, key)) {
        highlightRow(ctx, *row);
        // An arrow forgets a Last, so that the next label shown steps
        // forwards; Home and End only move the highlight.
        if (key != kHome && key != kEnd) shown.reviewDirection = SkipDirection::Forwards;
      } else if (key == kF2) {
        shown.reviewDirection = SkipDirection::Forwards;
        return colorChangeCommand(ctx);
      } else {
        errorFlash(ctx, 21, 0.2);
      }
      continue;
    }
    int k = upperKey(key);
    Command command = Command::Quit;
    if (key == kEsc) {
      started(ctx, Command::Quit);
      return Destination::frontMenu(7);
    } else if (key == kEnter) {
      command = commandOnRow(current);
      started(ctx, command);
    } else if (k == '.') {
      continue;
    } else if (std::optional<Command> typed = commandOfLetter(k)) {
      command = *typed;
      started(ctx, command);
      if (command == Command::Quit) return Destination::frontMenu(7);
      if (command != Command::Duplicates) highlightCommand(ctx, command);
    } else {
      errorFlash(ctx, 21, 0.2);
      continue;
    }
    // The last Test or Print's result line goes with the next command.
    repeatAt(ctx.screen(), 23, 23, ' ', 58);
    Destination next = runCommand(ctx, command);
    if (!(next == Destination::review('G'))) return next;
  }
}

}  // namespace

bool isLabelRecord(const RunState& state, int recordNumber) {
  return recordNumber >= 2 && recordNumber <= state.labelCount;
}

std::optional<Destination> showCurrentLabel(Context& ctx, SkipDirection direction) {
  RunState& st = ctx.state;
  // One turn through the index at most: every label may be deleted. A turn
  // that finds no live label has seen every entry, the deleted ones too.
  bool restorable = false;
  for (int tried = 0; st.indexCount > 1 && tried < st.indexCount; ++tried) {
    if (st.currentPosition > st.indexCount) st.currentPosition = kHeaderRecord;
    std::optional<RecordNumber> record = ctx.files.readIndex(st.currentPosition).recordNumber();
    if (record && isLabelRecord(st, *record)) {
      LabelRecord label = ctx.files.readLabel(*record);
      if (!label.deleted()) {
        st.currentRecord = *record;
        showLabel(ctx, *record);
        return std::nullopt;
      }
      restorable = restorable || isRestorable(label);
    }
    stepPosition(st, direction);
  }
  return noRecordsToEdit(ctx, restorable);
}

void showLabel(Context& ctx, RecordNumber recordNumber) {
  using L = LabelRecord;
  Screen& s = ctx.screen();
  LabelRecord label =
      isLabelRecord(ctx.state, recordNumber) ? ctx.files.readLabel(recordNumber) : L::blank();
  useText(ctx);
  clearLabelText(s);
  if (label.labelKind() == L::kAddressKind) {
    int row = 5;
    auto line = [&](const std::string& text) { printAt(s, row++, 28, text); };
    std::string name = rtrim(label.get(L::kFirstName)) + " ";
    if (label.byteAt(L::kInitial.offset) > 32) name += label.get(L::kInitial) + " ";
    line(name + label.get(L::kLastName));
    if (!rtrim(label.get(L::kCompany)).empty()) line(label.get(L::kCompany));
    line(label.get(L::kAddress1));
    if (label.byteAt(L::kAddress2.offset) > 32) line(label.get(L::kAddress2));
    line(rtrim(label.get(L::kCity)) + ", " + label.get(L::kState) + "  " + label.get(L::kZipCode));
  } else {
    for (int i = 1; i <= 5; ++i) printAt(s, 4 + i, 28, label.get(L::textLine(i)));
  }
  printAt(s, 3, 46, label.get(L::kTitle));
  printAt(s, 3, 41, "     ");
  printAt(s, 3, 27, " Label Number ");
  // The number keeps to the five cleared cells, so a long one never covers
  // the title: a blank on each side while there is room for it.
  std::string number = std::to_string(ctx.state.currentPosition.value() - 1);
  if (number.size() <= 4) number = " " + number;
  if (number.size() <= 4) number += " ";
  s.print(number);
  // Each extra field only in its own cells: a comment's 30th character would
  // land on the form's edge.
  for (const EntryField& f : sharedFields()) {
    printAt(s, f.row, f.col, label.get(f.stored).substr(0, static_cast<size_t>(f.width)));
  }
  showLabelCategories(ctx, label.get(L::kCategoryFlags));
}

int commandRow(Command command) { return kCommandBar.firstRow + static_cast<int>(command); }

void highlightCommand(Context& ctx, Command command) { highlightRow(ctx, commandRow(command)); }

std::string stockText(int stock) { return stockShortName(stock); }

void showReviewHeader(Context& ctx) {
  useText(ctx);
  printAt(ctx.screen(), 2, 28,
          "File: " + ctx.state.baseName + "   Type: " + stockText(ctx.state.currentStock));
}

Destination runReviewScreen(Context& ctx, char step) {
  for (;;) {
    Destination next = Destination::review('G');
    if (std::optional<Destination> left = drawFrom(ctx, step)) {
      next = *left;
    } else {
      next = commandLoop(ctx);
    }
    if (next.kind != Destination::Kind::Review) return next;
    step = next.step;
  }
}

}  // namespace maildeck
