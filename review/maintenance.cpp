#include "review/maintenance.h"

#include "entry/filing.h"
#include "review/review_screen.h"
#include "screen/field_editor.h"
#include "screen/toolkit.h"

namespace maildeck {

namespace {

using L = LabelRecord;

// Writes a changed label back whole at its own record number and makes it
// durable. The record is changed only in memory before this one write.
void writeBack(Context& ctx, RecordNumber recordNumber, const LabelRecord& label) {
  ctx.files.writeLabel(recordNumber, label);
  ctx.files.flush();
}

void drawDeleteMenu(Context& ctx) {
  Screen& s = ctx.screen();
  useText(ctx);
  drawDoubleBox(s, 21, 24, 27, 67);
  printAt(s, 22, 29, "Press D to delete the displayed label ");
  printAt(s, 23, 29, "Press R to restore deleted labels     ");
  useEmphasis(ctx);
  printAt(s, 22, 35, "D");
  printAt(s, 23, 35, "R");
  setForegroundText(ctx);
}

Destination deleteLabel(Context& ctx) {
  RunState& st = ctx.state;
  clearBox(ctx.screen(), 21, 24, 25, 79);
  if (isLabelRecord(st, st.currentRecord)) {
    LabelRecord label = ctx.files.readLabel(st.currentRecord);
    label.setByte(L::kDeleteMark.offset, L::kDeleted);
    writeBack(ctx, st.currentRecord, label);
  }
  st.currentPosition =
      positionAt(st.currentPosition < st.indexCount ? st.currentPosition.value() + 1 : 1);
  if (std::optional<Destination> left = showCurrentLabel(ctx, SkipDirection::Forwards)) {
    return *left;
  }
  return Destination::review('F');
}

}  // namespace

bool isRestorable(const LabelRecord& label) {
  return label.deleted() && label.labelKind() != L::kHeaderKind;
}

Destination restoreWalk(Context& ctx, char escStep) {
  RunState& st = ctx.state;
  Screen& s = ctx.screen();
  useText(ctx);
  clearBox(s, 21, 24, 27, 72);
  drawDoubleBox(s, 21, 25, 27, 67);
  printAt(s, 22, 29, "Press a key to view deleted records");
  printAt(s, 23, 29, "Press the / key to recover the record");
  printAt(s, 24, 29, "Press any other key to skip record");
  // On the frame's bottom edge: with thousands of deleted labels the walk
  // must be easy to stop.
  printAt(s, 25, 29, " Press Esc to stop ");
  if (ctx.console.waitKey() == kEsc) return Destination::review(escStep);
  bool anyDeleted = false;
  bool stopped = false;
  for (int p = 1; p <= st.indexCount && !stopped; ++p) {
    st.currentPosition = RecordNumber(p);
    std::optional<RecordNumber> record = ctx.files.readIndex(st.currentPosition).recordNumber();
    if (!record || !isLabelRecord(st, *record)) continue;
    st.currentRecord = *record;
    LabelRecord label = ctx.files.readLabel(st.currentRecord);
    if (!isRestorable(label)) continue;
    anyDeleted = true;
    showLabel(ctx, st.currentRecord);
    Key key = ctx.console.waitKey();
    if (key.isChar('/')) {
      label.setByte(L::kDeleteMark.offset, ' ');
      writeBack(ctx, st.currentRecord, label);
    }
    // Esc leaves this label deleted and ends the walk; what was restored
    // stays restored.
    stopped = key == kEsc;
  }
  useText(ctx);
  if (!anyDeleted) {
    clearBox(s, 21, 25, 25, 72);
    printAt(s, 22, 25, "No deleted records. Strike a key");
    waitAnyKey(ctx);
  }
  clearBox(s, 21, 23, 25, 63);
  st.currentPosition = kHeaderRecord;
  return Destination::review('A');
}

Destination deleteMenu(Context& ctx) {
  for (;;) {
    drawDeleteMenu(ctx);
    Key key = ctx.console.waitKey();
    int k = upperKey(key);
    if (k == 'D') return deleteLabel(ctx);
    if (k == 'R') return restoreWalk(ctx, 'E');
    if (key == kEsc) return Destination::review('E');
    // The flash covers the box's edge and the start of a line, which are drawn
    // again before the next key.
    errorFlash(ctx, 23, 0.2);
  }
}

Destination renameCommand(Context& ctx) {
  RunState& st = ctx.state;
  Screen& s = ctx.screen();
  if (!isLabelRecord(st, st.currentRecord)) return Destination::review('D');
  useText(ctx);
  if (ctx.files.readLabel(st.currentRecord).labelKind() == L::kAddressKind) {
    printAt(s, 21, 27, "Address labels can't be renamed");
    printAt(s, 22, 27, "Hit a key...");
    waitAnyKey(ctx);
    clearBox(s, 21, 24, 25, 79);
    return Destination::review('F');
  }
  for (;;) {
    printAt(s, 21, 28, "Enter New Name: ");
    printAt(s, 21, 45, "            <");
    std::string title = rtrim(editField(ctx, ActiveField{21, 45, 12}));
    repeatAt(s, 21, 28, ' ', 50);
    if (title.empty() || isEsc(title)) return Destination::review('E');
    // Titles stay unique, as filing keeps them; the label's own title does
    // not count, so a change of case alone is taken.
    if (titleInUse(ctx, title, st.currentRecord.value())) {
      titleUsedMessage(ctx, title);
      clearBox(s, 23, 23, 25, 79);
      continue;
    }
    LabelRecord label = ctx.files.readLabel(st.currentRecord);
    label.set(L::kTitle, title);
    writeBack(ctx, st.currentRecord, label);
    return Destination::review('D');
  }
}

}  // namespace maildeck
