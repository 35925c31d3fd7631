/*
 * Runs the form of an address label, for a new label and for a stored one. createNew alternates
 * between a pass through the fields and the action bar, whose keys file, edit, redo, reopen the
 * categories or abandon. editStored starts in the edit mode and then offers to file or drop the
 * change. Both share editMode, which redraws the form from label_, edits one chosen line at a time
 * and tells through EditEnd how it ended. mode_ decides what Esc in an address field of the edit
 * mode does: while creating it goes back to the pass, otherwise the line prompt returns.
 */
#include "categories/categories.h"
#include "entry/entry_flow.h"
#include "entry/filing.h"
#include "entry/label_entry.h"
#include "screen/toolkit.h"

namespace maildeck {

namespace {

// Adds no fields of its own: label_, choice_, mode_ and origin_ come from EntryFlow.
class AddressEntry : public EntryFlow {
 public:
  AddressEntry(Context& ctx, Origin origin, EntryMode mode, const LabelRecord& label)
      : EntryFlow(ctx, origin, mode, addressFields(), label) {}

  Destination createNew();
  StoredEdit editStored();

 private:
  void startForm();
  Destination leaveEntry() const;
  void showActionBar();
  EditEnd editMode();
  void clearEditMarks();
  void clearAfterFilingMenu();
};

// The empty form on a cleared screen.
void AddressEntry::startForm() {
  useText(ctx_);
  ctx_.screen().clear();
  drawAddressForm(ctx_);
  drawExtraFieldsForm(ctx_);
  // Redo can arrive here after an edit visit has set EditingAddress, so the mode is put back.
  mode_ = EntryMode::CreatingAddress;
  showF3Legend(ctx_);
}

// Esc in the first name of a new label.
Destination AddressEntry::leaveEntry() const {
  return origin_ == Origin::FrontMenu ? Destination::frontMenu(3) : Destination::review('A');
}

void AddressEntry::showActionBar() {
  printHotPieces(ctx_, 22, 28, {"S", "ave ", "E", "dit ", "R", "edo ", "A", "bandon "});
  ctx_.screen().endLine();
}

Destination AddressEntry::createNew() {
  startForm();
  int from = 0;
  for (;;) {
    if (sequence(from) == Pass::Left) return leaveEntry();
    bool redoPass = false;
    while (!redoPass) {
      // Rebuilt on every round of the bar, since an edit may have changed the names the title is
      // made from.
      label_.set(LabelRecord::kTitle, newAddressTitle(label_));
      label_.set(LabelRecord::kLabelKind, "A");
      // Copied before the key is read, so F3 can repeat this label even after Abandon or Redo.
      ctx_.screenState.lastAddressLabel = label_;
      showActionBar();
      Key key = ctx_.console.waitKey();
      int k = upperKey(key);
      if (k == 'S' || key == kEnter) {
        // A label that wasn't filed stays in label_, and the bar comes back for another try.
        if (!fileNew()) continue;
        ctx_.screenState.lastAddressLabel = label_;
        ctx_.screenState.lastFiledLabel = label_;
        savedNotice(ctx_);
        if (origin_ == Origin::FrontMenu) return Destination::frontMenu(3);
        return Destination::review('C');
      }
      if (k == 'E') {
        EditEnd end = editMode();
        if (end.kind == EditEnd::Kind::Leave) return leaveEntry();
        if (end.kind == EditEnd::Kind::Resume) {
          from = end.resumeAt;
          redoPass = true;
        } else {
          // From now on Esc in an address field of the edit mode no longer resumes the pass.
          mode_ = EntryMode::EditingAddress;
        }
      } else if (k == 'R') {
        label_ = LabelRecord{};
        choice_.clear();
        startForm();
        from = 0;
        redoPass = true;
      } else if (key == kEsc) {
        clearBox(ctx_.screen(), 21, 22, 20, 50);
        // No value means the entry was cancelled: while creating, the pass resumes at comment 2,
        // otherwise the bar is shown again.
        std::optional<std::string> choice = categoryStep(ctx_, currentFlags());
        if (choice) {
          choice_ = *choice;
        } else if (creating(mode_)) {
          from = comment2Position();
          redoPass = true;
        }
      } else if (k == 'A') {
        return Destination::frontMenu(2);
      } else {
        errorTone(ctx_);
      }
    }
  }
}

void AddressEntry::clearEditMarks() { clearBox(ctx_.screen(), 2, 19, 23, 24); }

EntryFlow::EditEnd AddressEntry::editMode() {
  Screen& s = ctx_.screen();
  for (;;) {
    useText(ctx_);
    clearBox(s, 22, 22, 27, 58);
    // Digit i marks row 1 + i, so 9 stands on row 10.
    for (int i = 1; i <= 9; ++i) printAt(s, 1 + i, 23, std::string{' ', char('0' + i), ' '});
    drawAddressForm(ctx_);
    for (const EntryField& f : addressFields()) printAt(s, f.row, f.col, label_.get(f.stored));
    int k;
    do {
      k = lineChoicePrompt(ctx_);
    } while (!(k >= '1' && k <= '9') && !(k >= 'A' && k <= 'H') && k != kEnter.code &&
             k != kEsc.code);
    if (k >= '1' && k <= '9') {
      // The keys count from 1 and the fields from 0: '4' edits addressFields()[3].
      int p = k - '1';
      if (!fieldStep(ctx_, label_, addressFields()[p], false) && creating(mode_)) {
        return stepBackFrom(p);
      }
    } else if (k >= 'A' && k <= 'G') {
      int j = k - 'A';
      if (!editSharedField(j)) return stepBackFrom(sharedPosition(j));
    } else if (k == 'H') {
      if (!editCategories() && creating(mode_)) return resume(comment2Position());
    } else if (k == kEnter.code) {
      clearBox(s, 24, 25, 28, 78);
      clearEditMarks();
      return enter();
    } else {
      clearBox(s, 1, 10, 23, 74);
      clearEditMarks();
      return esc();
    }
  }
}

void AddressEntry::clearAfterFilingMenu() {
  Screen& s = ctx_.screen();
  clearBox(s, 1, 10, 23, 74);
  clearEditMarks();
  clearBox(s, 21, 23, 28, 60);
}

StoredEdit AddressEntry::editStored() {
  Screen& s = ctx_.screen();
  // Esc at the line prompt skips the filing menu and changes nothing on file. At the menu itself
  // Esc counts as 2 and gives Dropped instead.
  if (editMode().kind == EditEnd::Kind::Esc) return StoredEdit::Escaped;
  for (;;) {
    useText(ctx_);
    printAt(s, 21, 28, "  1. FILE                       ");
    printAt(s, 22, 28, "  2. DO NOT FILE. TEMPORARY     ");
    printAt(s, 23, 28, "  3. CONTINUE EDITING           ");
    Key key = ctx_.console.waitKey();
    clearBox(s, 21, 23, 28, 55);
    if (key.isChar('1') || key == kEnter) {
      label_.set(LabelRecord::kTitle, refiledAddressTitle(label_));
      // After a failed write the menu returns with the edits still in label_.
      if (!writeOrReport(ctx_, [&] { rewriteLabel(ctx_, label_); })) continue;
      savedNotice(ctx_);
      clearAfterFilingMenu();
      return StoredEdit::Filed;
    }
    if (key.isChar('2') || key == kEsc) {
      clearAfterFilingMenu();
      return StoredEdit::Dropped;
    }
    if (key.isChar('3')) {
      if (editMode().kind == EditEnd::Kind::Esc) return StoredEdit::Escaped;
      continue;
    }
    errorTone(ctx_);
  }
}

}  // namespace

Destination createAddressLabel(Context& ctx, Origin origin) {
  AddressEntry entry(ctx, origin, EntryMode::CreatingAddress, LabelRecord{});
  return entry.createNew();
}

StoredEdit editAddressLabel(Context& ctx, const LabelRecord& stored) {
  AddressEntry entry(ctx, Origin::MainMenu, EntryMode::EditingAddress, stored);
  return entry.editStored();
}

}  // namespace maildeck
