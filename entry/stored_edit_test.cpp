/*
 * Edits labels already on disk and starts new ones from the review screen's box, then checks the
 * returned outcome, the screen and the record bytes. Keys are queued before the call that uses
 * them. When they run out ScriptExhausted is thrown, and some tests rely on that to stop at a
 * prompt and look at the screen. The usual script picks a line, clears it with F4 and types. It
 * then presses Enter twice, to end the line and to end the editing, before a menu digit.
 */
#include <gtest/gtest.h>

#include "testing/entry_helpers.h"
#include "entry/filing.h"
#include "entry/label_entry.h"
#include "testing/flow_fixture.h"

namespace maildeck::testing {
namespace {

class StoredEditTest : public ::testing::Test {
 protected:
  // Files a label and makes it the one on show, as the review screen would.
  LabelRecord store(const LabelRecord& label) {
    // Filing sets the current record and position, which the edit functions need for writing back.
    // Reading the label again hands them the record as it stands on disk.
    appendLabel(f.ctx, label);
    return f.files.readLabel(f.state.currentRecord);
  }
  static LabelRecord addressLabel() {
    LabelRecord r;
    // This is not the title that filing builds from the name, so a rewrite shows in the title as
    // well.
    r.set(LabelRecord::kTitle, "Abercromalfr");
    r.set(LabelRecord::kLabelKind, "A");
    r.set(LabelRecord::kDeleteMark, " ");
    r.set(LabelRecord::kFirstName, "Alfred");
    r.set(LabelRecord::kInitial, "B");
    r.set(LabelRecord::kLastName, "Abercrombie");
    r.set(LabelRecord::kCompany, "");
    r.set(LabelRecord::kAddress1, "1 Elm Road");
    r.set(LabelRecord::kCategoryFlags, "T");
    return r;
  }
  static LabelRecord freeStyleLabel() {
    LabelRecord r;
    r.set(LabelRecord::kTitle, "NOTE");
    r.set(LabelRecord::kLabelKind, "L");
    r.set(LabelRecord::kDeleteMark, " ");
    r.set(LabelRecord::textLine(1), "Line one");
    r.set(LabelRecord::textLine(2), "Line two");
    r.set(LabelRecord::kCategoryFlags, "FT");
    return r;
  }
  std::string labelBytes(int n) { return recordOf(f.dir.bytes("DECK.PPU"), 320, n); }
  std::string indexBytes(int n) { return recordOf(f.dir.bytes("DECK.PND"), 16, n); }

  FlowFixture f;
};

// Filing an address rebuilds its title: seven letters of Abercrombie, three of Alfred and the
// initial give AbercroAlfB, and a blank fills the twelfth place. The index entry must take the
// same title and still point at record 2.
TEST_F(StoredEditTest, AddressFiledInPlaceGetsTheSevenLetterTitle) {
  LabelRecord stored = store(addressLabel());
  f.type("5");
  f.press(kF4);
  f.type("Suite 9\r\r1");
  EXPECT_EQ(editAddressLabel(f.ctx, stored), StoredEdit::Filed);
  std::string rec = labelBytes(2);
  EXPECT_EQ(rec.substr(0, 12), "AbercroAlfB ");
  EXPECT_EQ(rec.substr(76, 32), pad("Suite 9", 32));
  EXPECT_EQ(indexBytes(2), std::string("AbercroAlfB A\0\x02\0", 16));
  EXPECT_EQ(f.state.labelCount, 2);
  EXPECT_EQ(f.state.indexCount, 2);
  EXPECT_EQ(f.text(21, 28, 33), std::string(33, ' '));  // the menu is cleared
}

TEST_F(StoredEditTest, AFailedFilingInPlaceSaysTheStoredLabelIsAsItWas) {
  LabelRecord stored = store(addressLabel());
  const std::string before = f.dir.bytes("DECK.PPU");
  f.type("5");
  f.press(kF4);
  f.type("Suite 9\r\r1");
  // Armed after store, whose own flush would otherwise take the fault.
  f.fs.fail(FaultyFileSystem::Op::Flush, 61, "DECK.PPU");
  // The failure message waits for a key and the script has none left, so the call stops with the
  // message still on the screen.
  EXPECT_THROW(editAddressLabel(f.ctx, stored), ScriptExhausted);
  EXPECT_EQ(f.text(21, 28, 34), "NOT SAVED: Disk is full (DECK.PPU)");
  EXPECT_EQ(f.text(22, 28, 29), "The stored label is as it was");
  EXPECT_EQ(f.dir.bytes("DECK.PPU"), before);
}

TEST_F(StoredEditTest, AddressMenuKeys) {
  LabelRecord stored = store(addressLabel());
  std::string before = labelBytes(2);
  // Continue editing, Enter comes back to the menu; an unknown key sounds the
  // error tone; 2 leaves without writing.
  f.type("\r3");
  f.type("\r9");
  f.type("2");
  EXPECT_EQ(editAddressLabel(f.ctx, stored), StoredEdit::Dropped);
  EXPECT_EQ(f.tones(), std::vector<Tone>{Tone::Error});
  EXPECT_EQ(labelBytes(2), before);
}

TEST_F(StoredEditTest, EscInAFieldOfAStoredLabelKeepsTheStoredValue) {
  LabelRecord stored = store(addressLabel());
  f.type("1Zed\x1b");
  EXPECT_THROW(editAddressLabel(f.ctx, stored), ScriptExhausted);
  // The edit mode drew the fields again: the stored first name shows.
  EXPECT_EQ(f.text(2, 41, 12), pad("Alfred", 12));
  EXPECT_EQ(f.text(22, 28, 21), "Choose a line to edit");
  // The first call stopped in the edit mode, so this one starts over from the same stored label.
  // Esc cancels the field but not the edit; Enter and 1 then file the label with Alfred still at
  // byte 14.
  f.type("1Zed\x1b\r1");
  EXPECT_EQ(editAddressLabel(f.ctx, stored), StoredEdit::Filed);
  EXPECT_EQ(labelBytes(2).substr(14, 12), pad("Alfred", 12));
}

// F4 clears the category 1 held, so 3 stands alone and the flags become F, F, T and six blanks.
TEST_F(StoredEditTest, CategoriesOfAStoredLabel) {
  LabelRecord stored = store(addressLabel());
  f.type("H");
  f.press(kF4);
  f.type("3\r");
  f.type("\r1");
  EXPECT_EQ(editAddressLabel(f.ctx, stored), StoredEdit::Filed);
  EXPECT_EQ(labelBytes(2).substr(311, 9), "FFT      ");
}

// Esc also takes back what F4 cleared. With the keys of the test above, but Esc in place of the
// Enter after 3, the flags come out as stored.
TEST_F(StoredEditTest, CancelledCategoriesOfAStoredLabelStayAsTheyWere) {
  LabelRecord stored = store(addressLabel());
  f.type("H");
  f.press(kF4);
  f.type("3\x1b");
  f.type("\r1");
  EXPECT_EQ(editAddressLabel(f.ctx, stored), StoredEdit::Filed);
  EXPECT_EQ(labelBytes(2).substr(311, 9), "T        ");
}

TEST_F(StoredEditTest, FreeStyleFileWithChanges) {
  LabelRecord stored = store(freeStyleLabel());
  // Any value other than 2 would do here; it shows that the 2 found after filing was set by the
  // call.
  f.screenState.commandBarHighlight = 9;
  f.type("2");
  f.press(kF4);
  f.type("Second line\r\r1");
  EXPECT_EQ(editFreeStyleLabel(f.ctx, stored), StoredEdit::Filed);
  EXPECT_EQ(labelBytes(2).substr(46, 32), pad("Second line", 32));
  EXPECT_EQ(labelBytes(2).substr(0, 12), pad("NOTE", 12));
  EXPECT_EQ(f.screenState.commandBarHighlight, 2);
}

// In this menu 3 drops the edits and 4 continues editing, while the address menu has 2 and 3 for
// these, so key scripts cannot be carried over from one to the other.
TEST_F(StoredEditTest, FreeStyleDoNotFileWritesNothing) {
  LabelRecord stored = store(freeStyleLabel());
  std::string before = f.dir.bytes("DECK.PPU");
  f.type("2");
  f.press(kF4);
  f.type("changed\r\r3");
  EXPECT_EQ(editFreeStyleLabel(f.ctx, stored), StoredEdit::Dropped);
  EXPECT_EQ(f.dir.bytes("DECK.PPU"), before);
}

TEST_F(StoredEditTest, FreeStyleFileAsNewLeavesTheStoredOneAlone) {
  LabelRecord stored = store(freeStyleLabel());
  std::string before = labelBytes(2);
  f.type("1");
  f.press(kF4);
  // The 2 files as new and asks for a title. The label being edited counts in the uniqueness check
  // too, so note is refused, and the blank queued next dismisses the message.
  f.type("A copy\r\r2note\r");  // NOTE is taken
  f.type(" ");
  f.type("COPY\r");
  EXPECT_EQ(editFreeStyleLabel(f.ctx, stored), StoredEdit::FiledAsNew);
  EXPECT_EQ(labelBytes(2), before);
  std::string copy = labelBytes(3);
  EXPECT_EQ(copy.substr(0, 14), pad("COPY", 12) + "L ");
  EXPECT_EQ(copy.substr(14, 32), pad("A copy", 32));
  EXPECT_EQ(copy.substr(311, 9), "FT       ");  // keeps its categories
  EXPECT_EQ(f.state.currentRecord, 3);
}

TEST_F(StoredEditTest, FreeStyleEscInALineShowsTheStoredTextAgain) {
  LabelRecord stored = store(freeStyleLabel());
  f.type("1");
  f.press(kF4);
  f.type("typed\x1b");
  // The first Esc cancelled the line and returned to the choice of lines; this one leaves the
  // edit.
  f.type("\x1b");
  EXPECT_EQ(editFreeStyleLabel(f.ctx, stored), StoredEdit::Escaped);
  EXPECT_EQ(f.text(5, 28, 32), pad("Line one", 32));
}

TEST_F(StoredEditTest, FreeStyleMenuFlashesOnAnUnknownKeyAndContinuesEditing) {
  LabelRecord stored = store(freeStyleLabel());
  double before = f.clock.now();
  f.type("\r9");  // unknown: the error flash at row 22 for a second
  f.type("4");    // back to the edit mode
  f.type("\x1b");
  EXPECT_EQ(editFreeStyleLabel(f.ctx, stored), StoredEdit::Escaped);
  EXPECT_EQ(f.tones(), std::vector<Tone>{Tone::Error});
  // The fixture's clock moves by the length of the flash, so an exact difference of one second
  // also shows that nothing else waited.
  EXPECT_DOUBLE_EQ(f.clock.now() - before, 1.0);
}

// The 3 is answered with the error tone and the box stays open; Esc then closes it and blanks its
// place on the screen.
TEST_F(StoredEditTest, NewLabelChoiceBox) {
  f.type("3");
  f.type("\x1b");
  Destination to = newLabelChoice(f.ctx);
  EXPECT_EQ(to, Destination::review('E'));
  EXPECT_EQ(f.tones(), std::vector<Tone>{Tone::Error});
  EXPECT_EQ(f.text(6, 3, 23), std::string(23, ' '));
}

TEST_F(StoredEditTest, NewLabelChoiceBoxDrawsInReverse) {
  f.type("3");
  // Running out of keys at the prompt leaves the box drawn; a normal return would have erased it.
  EXPECT_THROW(newLabelChoice(f.ctx), ScriptExhausted);
  EXPECT_EQ(f.text(7, 3, 23), "\xBA 1. Free style label \xBA");
  EXPECT_EQ(f.text(10, 3, 23), "\xBA    Press 1 or 2.    \xBA");
  EXPECT_EQ(f.screen().cell(7, 3).fg, 1);
  EXPECT_EQ(f.screen().cell(7, 3).bg, 7);
}

// The way a new label is left decides where the flow goes. Esc in the first field returns to the
// review screen, with a different letter for each kind of label, and a filing returns there too.
// Abandoning a finished address with A goes to the front menu instead. The filed address is the
// first label in the set, hence position 2.
TEST_F(StoredEditTest, NewLabelFromTheReviewScreenGoesBackThere) {
  f.type("1\x1b");
  EXPECT_EQ(newLabelChoice(f.ctx), Destination::review('C'));
  f.type("2\x1b");
  EXPECT_EQ(newLabelChoice(f.ctx), Destination::review('A'));
  f.type("2");
  f.type(AddressInput{}.keys() + "S");
  EXPECT_EQ(newLabelChoice(f.ctx), Destination::review('C'));
  EXPECT_EQ(f.state.currentPosition, 2);
  f.type("2");
  f.type(AddressInput{}.keys() + "A");
  EXPECT_EQ(newLabelChoice(f.ctx), Destination::frontMenu(2));
}

}  // namespace
}  // namespace maildeck::testing
