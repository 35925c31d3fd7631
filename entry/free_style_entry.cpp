/*
 * Runs the entry of a free-style label, new or stored, and the box that asks which kind of label
 * to make. A new label goes through a pass over its fields and then waits at the action bar to be
 * filed, edited or abandoned. A stored one starts in edit mode and ends at a menu of ways to file
 * it. Both use the same edit mode, whose result tells the caller whether to stay, go back into the
 * pass or leave. The text stays in label_ throughout, so a filing that fails can be tried again.
 */
#include "categories/categories.h"
#include "entry/entry_flow.h"
#include "entry/filing.h"
#include "entry/label_entry.h"
#include "screen/toolkit.h"

namespace maildeck {

namespace {

class FreeStyleEntry : public EntryFlow {
 public:
  FreeStyleEntry(Context& ctx, Origin origin, EntryMode mode, const LabelRecord& label)
      : EntryFlow(ctx, origin, mode, freeStyleLines(), label) {}

  Destination createNew();
  StoredEdit editStored();

 private:
  Destination leaveAfterBar();
  Destination leaveEntry();
  void showActionBar();
  EditEnd editMode();
};

// Esc in the first line of a new label.
Destination FreeStyleEntry::leaveEntry() {
  // The number is the front menu item left highlighted: 3 when the label is left from its first
  // line, 1 when it is left from the bar.
  return origin_ == Origin::FrontMenu ? Destination::frontMenu(3) : Destination::review('C');
}

// Filed, or abandoned at the action bar.
Destination FreeStyleEntry::leaveAfterBar() {
  if (origin_ == Origin::FrontMenu) return Destination::frontMenu(1);
  return Destination::review('C');
}

void FreeStyleEntry::showActionBar() {
  printHotPieces(ctx_, 22, 28, {"S", "ave ", "E", "dit ", "A", "bandon "});
}

Destination FreeStyleEntry::createNew() {
  useText(ctx_);
  ctx_.screen().clear();
  drawFreeStyleFrame(ctx_);
  drawExtraFieldsForm(ctx_);
  showF3Legend(ctx_);
  // The field where the next pass starts: 0 at first, later the place where edit mode was left.
  int from = 0;
  for (;;) {
    if (sequence(from) == Pass::Left) return leaveEntry();
    bool resumed = false;
    // Only a resumed pass ends this loop. After a failed filing, a finished edit or a key that is
    // no choice, the bar is drawn again.
    while (!resumed) {
      showActionBar();
      Key key = ctx_.console.waitKey();
      int k = upperKey(key);
      if (k == 'S') {
        // titlePrompt files the label as it stands, so the categories chosen must be in the record
        // before the call.
        label_.set(LabelRecord::kCategoryFlags, storedFlags(choice_));
        TitleOutcome outcome = titlePrompt(ctx_, label_);
        if (outcome != TitleOutcome::Failed) return leaveAfterBar();
      } else if (k == 'E') {
        EditEnd end = editMode();
        if (end.kind == EditEnd::Kind::Leave) return leaveEntry();
        if (end.kind == EditEnd::Kind::Resume) {
          from = end.resumeAt;
          resumed = true;
        }
      } else if (k == 'A' || key == kEsc) {
        return leaveAfterBar();
      }
    }
  }
}

EntryFlow::EditEnd FreeStyleEntry::editMode() {
  Screen& s = ctx_.screen();
  for (;;) {
    useText(ctx_);
    // Line i stands on row 4 + i, so the digits 1 to 5 land on rows 5 to 9, just left of the text.
    for (int i = 1; i <= 5; ++i) printAt(s, 4 + i, 23, std::string{' ', char('0' + i), ' '});
    int k = lineChoicePrompt(ctx_);
    if (k == kEsc.code || k == kEnter.code) {
      clearBox(s, 5, 19, 23, 24);
      return k == kEsc.code ? esc() : enter();
    }
    showF4Legend(ctx_);
    if (k >= '1' && k <= '5') {
      int p = k - '1';
      const EntryField& line = freeStyleLines()[p];
      // Esc in a line of a new label goes back into the pass. A stored label has no pass to return
      // to, so its held text is drawn over what was typed and edit mode goes on.
      if (!fieldStep(ctx_, label_, line, false)) {
        if (creating(mode_)) return stepBackFrom(p);
        useText(ctx_);
        printAt(s, line.row, line.col, label_.get(line.stored));
      }
    } else if (k >= 'A' && k <= 'G') {
      int j = k - 'A';
      if (!editSharedField(j)) return stepBackFrom(sharedPosition(j));
    } else if (k == 'H') {
      if (!editCategories() && creating(mode_)) return resume(comment2Position());
    } else {
      errorTone(ctx_);
    }
  }
}

StoredEdit FreeStyleEntry::editStored() {
  Screen& s = ctx_.screen();
  if (editMode().kind == EditEnd::Kind::Esc) return StoredEdit::Escaped;
  for (;;) {
    useText(ctx_);
    printAt(s, 21, 28, "  1. FILE WITH CHANGES          ");
    printAt(s, 22, 28, "  2. FILE AS A NEW LABEL        ");
    printAt(s, 23, 28, "  3. DO NOT FILE. TEMPORARY     ");
    printAt(s, 24, 28, "  4. CONTINUE EDITING           ");
    Key key = ctx_.console.waitKey();
    // Cleared before the key is acted on, because the title prompt and the messages use the same
    // rows.
    clearBox(s, 21, 24, 28, 55);
    if (key.isChar('1') || key == kEnter) {
      ctx_.screenState.commandBarHighlight = 2;
      // After a failure the menu returns with the edited label still in memory.
      if (!writeOrReport(ctx_, [&] { rewriteLabel(ctx_, label_); })) continue;
      savedNotice(ctx_);
      return StoredEdit::Filed;
    }
    if (key.isChar('2')) {
      TitleOutcome outcome = titlePrompt(ctx_, label_);
      if (outcome == TitleOutcome::Failed) continue;
      return outcome == TitleOutcome::Filed ? StoredEdit::FiledAsNew : StoredEdit::Dropped;
    }
    if (key.isChar('3')) return StoredEdit::Dropped;
    // Esc here means more editing. It takes a second Esc, in edit mode, to leave.
    if (key.isChar('4') || key == kEsc) {
      if (editMode().kind == EditEnd::Kind::Esc) return StoredEdit::Escaped;
      continue;
    }
    errorFlash(ctx_, 22, 1.0);
  }
}

}  // namespace

Destination createFreeStyleLabel(Context& ctx, Origin origin) {
  FreeStyleEntry entry(ctx, origin, EntryMode::CreatingFreeStyle, LabelRecord{});
  return entry.createNew();
}

StoredEdit editFreeStyleLabel(Context& ctx, const LabelRecord& stored) {
  FreeStyleEntry entry(ctx, Origin::MainMenu, EntryMode::EditingFreeStyle, stored);
  return entry.editStored();
}

Destination newLabelChoice(Context& ctx) {
  Screen& s = ctx.screen();
  // Double-line box characters of code page 437. The text rows are 23 characters wide, columns 3
  // to 25, which is the area Esc clears below.
  static constexpr std::string_view kBox[] = {
      "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
      "\xBB",
      "\xBA 1. Free style label \xBA",
      "\xBA 2. Address label    \xBA",
      "\xBA                     \xBA",
      "\xBA    Press 1 or 2.    \xBA",
      "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
      "\xBC",
  };
  for (;;) {
    useReverse(ctx);
    for (int i = 0; i < 6; ++i) printAt(s, 6 + i, 3, kBox[i]);
    useText(ctx);
    Key key = ctx.console.waitKey();
    if (key.isChar('1')) return createFreeStyleLabel(ctx, Origin::MainMenu);
    if (key.isChar('2')) return createAddressLabel(ctx, Origin::MainMenu);
    if (key == kEsc) {
      clearBox(s, 6, 11, 3, 25);
      return Destination::review('E');
    }
    errorFlash(ctx, 21, 0.2);
  }
}

}  // namespace maildeck
