/*
 * Drives the review screen with scripted keys to check deleting, restoring and renaming labels,
 * then compares the screen text and the raw bytes of the deck's files with the expected result. A
 * script such as "DRx/" opens the Delete menu, chooses restore, starts the walk over the deleted
 * labels and recovers the first. Record 1 is the header, so label n lies in record n + 1. A result
 * of std::nullopt means that the script ran out with the review screen still open, while a
 * Destination means that the screen was left. Some scripts stop early because one more key would
 * wipe the text under test.
 */
#include "review/maintenance.h"

#include <gtest/gtest.h>

#include "testing/review_helpers.h"
#include "screen/toolkit.h"

namespace maildeck::testing {
namespace {

// The search for the next label runs forward in index order, passes deleted ones and wraps round
// at the end. From position 3 (label 2) with label 3 already deleted it comes back to label 1;
// from position 2 label 1 has itself just gone, so label 2 shows.
TEST(Delete, MarksTheLabelAndShowsTheNextLiveOne) {
  struct Case {
    const char* name;
    std::initializer_list<int> deleted;
    int startPosition;
    int shownNumber;
  };
  const Case cases[] = {
      {"a label in the middle", {}, 3, 3},
      {"the next label deleted already", {3}, 3, 1},
      {"the last label in index order", {}, 4, 1},
      {"the first label after the header", {}, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReviewSet t;
    t.addNumbered(3, c.deleted);
    t.f.state.currentPosition = RecordNumber(c.startPosition);
    std::string labels = t.f.dir.bytes("DECK.PPU");
    std::string index = t.f.dir.bytes("DECK.PND");
    EXPECT_EQ(t.run("dD"), std::nullopt);
    EXPECT_EQ(t.labelNumber(), c.shownNumber);
    EXPECT_EQ(t.title(), pad("L" + std::to_string(c.shownNumber), 12));
    // One byte of one record changed, and nothing in the index.
    std::string expected = labels;
    // Label records are 320 bytes long, with the deletion mark at offset 13. For position 3 that
    // is 2 * 320 + 13 = 653.
    expected[static_cast<size_t>(c.startPosition - 1) * 320 + 13] = 'D';
    EXPECT_EQ(t.f.dir.bytes("DECK.PPU"), expected);
    EXPECT_EQ(t.f.dir.bytes("DECK.PND"), index);
    EXPECT_EQ(t.f.text(22, 29, 20), charRun(' ', 20));  // the menu is cleared
  }
}

// Label 1 is deleted beforehand, so marking label 2 (record 3) leaves nothing to move on to. The x
// answers the message shown instead.
TEST_F(ReviewTest, DeletingTheOnlyLiveLabelLeavesNoRecordsToEdit) {
  addNumbered(2, {1});
  f.state.currentPosition = RecordNumber(3);
  EXPECT_EQ(run("DDx"), Destination::frontMenu(3));
  EXPECT_EQ(f.text(8, 32, 18), "No records to edit");
  EXPECT_TRUE(f.files.readLabel(RecordNumber(3)).deleted());
}

TEST(NoRecordsToEdit, OffersTheRestoreWalkWhenEveryLabelIsDeleted) {
  ReviewSet t;
  t.addNumbered(3, {1, 2, 3});
  std::string before = t.f.dir.bytes("DECK.PPU");
  EXPECT_EQ(t.run(), std::nullopt);
  EXPECT_EQ(t.f.text(8, 32, 18), "No records to edit");
  EXPECT_EQ(t.f.text(9, 32, 18), "Press a key.......");
  EXPECT_EQ(t.f.text(21, 32, 33), "Press R to restore deleted labels");
  EXPECT_EQ(t.f.screen().cell(21, 38).fg, t.f.state.scheme.emphasis());
  EXPECT_EQ(t.f.screen().cell(21, 39).fg, t.f.state.scheme.text());
  // R (in either case) opens the walk over the review screen; label 2 is
  // brought back, label 3 left, and the screen starts afresh on label 2.
  for (const char* keys : {"Rxx/x", "rxx/x"}) {
    SCOPED_TRACE(keys);
    ReviewSet u;
    u.addNumbered(3, {1, 2, 3});
    // R opens the walk, the first x answers its opening prompt, the second skips label 1, /
    // restores label 2 and the last x skips label 3.
    EXPECT_EQ(u.run(keys), std::nullopt);
    std::string expected = before;
    expected[2 * 320 + 13] = ' ';
    EXPECT_EQ(u.f.dir.bytes("DECK.PPU"), expected);
    EXPECT_EQ(u.labelNumber(), 2);
    EXPECT_EQ(u.title(), pad("L2", 12));
    EXPECT_EQ(u.highlightedCommand(), Command::Next);
    EXPECT_EQ(u.f.text(21, 32, 33), charRun(' ', 33));
  }
}

TEST(NoRecordsToEdit, TheRestoreWalkIsDrawnOnTheWholeReviewScreen) {
  ReviewSet t;
  t.addNumbered(2, {1, 2});
  EXPECT_EQ(t.run("Rx"), std::nullopt);
  EXPECT_EQ(t.labelNumber(), 1);  // the walk's first label, on show
  EXPECT_EQ(t.title(), pad("L1", 12));
  EXPECT_EQ(t.f.text(22, 29, 35), "Press a key to view deleted records");
  // The walk's box has its top border on this row, so the offer's absence is checked by a missing
  // word and not by blanks.
  EXPECT_EQ(t.f.text(21, 32, 33).find("restore"), std::string::npos);
  EXPECT_EQ(t.f.text(2, 28, 10), "File: DECK");
  EXPECT_EQ(t.highlightedCommand(), Command::Next);
  EXPECT_EQ(t.f.text(15, 8, 10), "Categories");
  EXPECT_EQ(t.f.text(8, 32, 18), charRun(' ', 18));  // the label replaced the message
}

TEST(NoRecordsToEdit, OtherKeysGoBackAndNothingIsOfferedWithoutDeletedLabels) {
  struct Case {
    const char* name;
    std::initializer_list<int> deleted;
    int labels;
    std::string keys;
    std::optional<Destination> end;
    bool offered;  // the walk offered on the screen left behind
  };
  // In the third case Esc returns from the walk to the message, which goes on waiting, hence
  // std::nullopt. In the last there is nothing to restore, so R is just another key that goes
  // back.
  const Case cases[] = {
      {"any other key goes back", {1, 2}, 2, "x", Destination::frontMenu(3), true},
      {"Esc goes back", {1, 2}, 2, "\x1b", Destination::frontMenu(3), true},
      {"Esc at the walk's prompt comes back to the message", {1, 2}, 2, "R\x1b", std::nullopt,
       true},
      {"a set with no labels offers nothing", {}, 0, "R", Destination::frontMenu(3), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReviewSet t;
    t.addNumbered(c.labels, c.deleted);
    std::string before = t.f.dir.bytes("DECK.PPU");
    EXPECT_EQ(t.run(c.keys), c.end);
    EXPECT_EQ(t.f.dir.bytes("DECK.PPU"), before);
    EXPECT_EQ(t.f.text(8, 32, 18), "No records to edit");
    EXPECT_EQ(t.f.text(21, 32, 33),
              c.offered ? "Press R to restore deleted labels" : charRun(' ', 33));
  }
}

// DD deletes label 2, R takes the offer, x starts the walk, x skips label 1 and / restores label
// 2. No deleted label follows, so the walk ends and the screen opens on label 2, the first live
// one, as label 1 stayed deleted.
TEST_F(ReviewTest, DeletingTheLastLiveLabelOffersToBringItBack) {
  addNumbered(2, {1});
  f.state.currentPosition = RecordNumber(3);
  EXPECT_EQ(run("DDRxx/"), std::nullopt);
  EXPECT_EQ(labelNumber(), 2);
  EXPECT_FALSE(f.files.readLabel(RecordNumber(3)).deleted());
  EXPECT_TRUE(f.files.readLabel(RecordNumber(2)).deleted());
}

// The message goes into the label's own area: the lines of the label just
// deleted must not show around it.
TEST_F(ReviewTest, NoRecordsToEditIsNotMixedWithTheLabelJustDeleted) {
  LabelRecord full = freeStyleLabel("FULL", std::string(32, 'a'));
  for (int line = 2; line <= 5; ++line) {
    full.set(LabelRecord::textLine(line), std::string(32, static_cast<char>('a' + line - 1)));
  }
  add(full);
  EXPECT_EQ(run("DDx"), Destination::frontMenu(3));
  EXPECT_EQ(f.text(8, 28, 32), "    No records to edit          ");
  EXPECT_EQ(f.text(9, 28, 32), "    Press a key.......          ");
  for (int row : {5, 6, 7}) EXPECT_EQ(f.text(row, 28, 32), charRun(' ', 32)) << row;
}

TEST_F(ReviewTest, TheDeleteMenuFlashesOtherKeys) {
  addNumbered(1);
  f.type("D");
  f.press(kF1);
  f.type("x");
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(f.tones(), (std::vector<Tone>{Tone::Error, Tone::Error}));
  // The flash is drawn over, so the menu reads whole again.
  EXPECT_EQ(f.text(21, 27, 41), "\xC9" + charRun('\xCD', 39) + "\xBB");
  EXPECT_EQ(f.text(22, 27, 41), "\xBA Press D to delete the displayed label \xBA");
  EXPECT_EQ(f.text(23, 27, 41), "\xBA Press R to restore deleted labels     \xBA");
  EXPECT_EQ(f.text(24, 27, 41), "\xC8" + charRun('\xCD', 39) + "\xBC");
  // Column 35 holds the key letter of each menu line, D or R; the blank after it is in the plain
  // colour again.
  EXPECT_EQ(f.screen().cell(22, 35).fg, f.state.scheme.emphasis());
  EXPECT_EQ(f.screen().cell(23, 35).fg, f.state.scheme.emphasis());
  EXPECT_EQ(f.screen().cell(22, 36).fg, f.state.scheme.text());
}

TEST_F(ReviewTest, EscLeavesTheDeleteMenuForTheCommandBar) {
  addNumbered(1);
  std::string labels = f.dir.bytes("DECK.PPU");
  f.type("RD");  // Rename is highlighted first; Esc redraws the bar on Next
  f.press(kEsc);
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(f.text(22, 27, 41), charRun(' ', 41));
  EXPECT_EQ(highlightedCommand(), Command::Next);
  EXPECT_EQ(f.dir.bytes("DECK.PPU"), labels);
}

// Labels 1 to 5 at records 2 to 6; 2 (free style) and 4 (address) deleted.
void addRestoreSet(ReviewSet& t) {
  t.add(freeStyleLabel("L1", "one"));
  t.add(freeStyleLabel("L2", "two", "TT"), true);
  t.add(freeStyleLabel("L3", "three"));
  LabelRecord address = addressLabel("Deleted");
  address.set(LabelRecord::kPhone1, "555-0104");
  t.add(address, true);
  t.add(freeStyleLabel("L5", "five"));
}

// The script stops in the middle of the walk: / has restored label 2, and live label 3 has been
// passed over without being offered.
TEST(Restore, ShowsEachDeletedLabelInIndexOrder) {
  ReviewSet t;
  addRestoreSet(t);
  // Any key starts; "/" restores label 2; label 4 is shown with its number.
  EXPECT_EQ(t.run("DRx/"), std::nullopt);
  EXPECT_EQ(t.labelNumber(), 4);
  EXPECT_EQ(t.f.text(5, 28, 20), pad("Ann Deleted", 20));
  EXPECT_EQ(t.f.text(12, 41, 13), pad("555-0104", 13));
  EXPECT_EQ(t.f.text(21, 27, 41), "\xC9" + charRun('\xCD', 39) + "\xBB");
  EXPECT_EQ(t.f.text(22, 29, 35), "Press a key to view deleted records");
  EXPECT_EQ(t.f.text(23, 29, 37), "Press the / key to recover the record");
  EXPECT_EQ(t.f.text(24, 29, 34), "Press any other key to skip record");
  // The Esc hint is set into the bottom border: 2 border characters, 19 of text, 19 of border and
  // the corner make 41, the width of the top border.
  EXPECT_EQ(t.f.text(25, 27, 41),
            "\xC8\xCD Press Esc to stop " + charRun('\xCD', 19) + "\xBC");
}

// Labels 1 to 600, every one deleted but 1 and 600.
void addManyDeleted(ReviewSet& t) {
  for (int i = 1; i <= 600; ++i) {
    t.add(freeStyleLabel("L" + std::to_string(i), "text " + std::to_string(i)),
          i != 1 && i != 600);
  }
}

TEST(Restore, EscEndsTheWalkAndKeepsWhatWasRestored) {
  ReviewSet t;
  addManyDeleted(t);
  // The start is label 600, the last one. If Esc went back to the label shown before the walk, the
  // N after it would not lead to label 2.
  t.f.state.currentPosition = RecordNumber(601);
  std::string before = t.f.dir.bytes("DECK.PPU");
  // Labels 2 and 4 restored, 3 skipped, Esc on 5; the keys after Esc are for
  // the command bar (N: the next live label from the first).
  EXPECT_EQ(t.run("DRx/x/\x1bN"), std::nullopt);
  EXPECT_EQ(t.f.terminal.pending(), 0u);
  std::string expected = before;
  // Labels 2 and 4 lie in records 3 and 5, so the marks turned blank are at 653 and 4 * 320 + 13 =
  // 1293.
  for (int record : {3, 5}) expected[static_cast<size_t>(record - 1) * 320 + 13] = ' ';
  EXPECT_EQ(t.f.dir.bytes("DECK.PPU"), expected);
  // As at the walk's end: the screen entered afresh on the first live label,
  // the walk's box gone; N went on to label 2, restored.
  EXPECT_EQ(t.labelNumber(), 2);
  EXPECT_EQ(t.title(), pad("L2", 12));
  EXPECT_EQ(t.highlightedCommand(), Command::Next);
  for (int row = 21; row <= 23; ++row) EXPECT_EQ(t.f.text(row, 37, 31), charRun(' ', 31)) << row;
  // Rows 24 and 25 hold the legends, and nothing of the walk's box around them.
  for (int row = 24; row <= 25; ++row) {
    EXPECT_EQ(t.f.text(row, 36, 4) + t.f.text(row, 50, 18), charRun(' ', 22)) << row;
  }
  // This legend lies at columns 28 to 35, inside the area the box took, so it has to be drawn
  // again and not just blanked out.
  EXPECT_EQ(t.f.text(24, 28, 8), "   F2   ");
  EXPECT_EQ(t.f.text(25, 40, 10), "Duplicates");
}

TEST(Restore, EscOnTheFirstDeletedLabelRestoresNothing) {
  ReviewSet t;
  addManyDeleted(t);
  std::string before = t.f.dir.bytes("DECK.PPU");
  EXPECT_EQ(t.run("DRx\x1b"), std::nullopt);
  EXPECT_EQ(t.f.dir.bytes("DECK.PPU"), before);
  EXPECT_EQ(t.labelNumber(), 1);
  EXPECT_EQ(t.f.text(22, 29, 35), charRun(' ', 35));
  // Not the "nothing deleted" message either.
  EXPECT_EQ(t.f.text(22, 25, 32), charRun(' ', 32));
}

// The walk starts with label 5 on show, yet the run ends on label 1: the place held before the
// walk is not kept.
TEST(Restore, RestoresWithSlashAndEndsOnTheFirstLiveLabel) {
  ReviewSet t;
  addRestoreSet(t);
  std::string before = t.f.dir.bytes("DECK.PPU");
  std::string index = t.f.dir.bytes("DECK.PND");
  t.f.state.currentPosition = RecordNumber(6);
  EXPECT_EQ(t.run("DRx/x"), std::nullopt);
  EXPECT_EQ(t.labelNumber(), 1);
  EXPECT_EQ(t.f.state.currentPosition, RecordNumber(2));
  EXPECT_EQ(t.f.text(22, 29, 37), charRun(' ', 37));
  EXPECT_EQ(t.highlightedCommand(), Command::Next);
  // Record 3 (label 2) is live again; every other byte is as it was.
  std::string expected = before;
  expected[2 * 320 + 13] = ' ';
  EXPECT_EQ(t.f.dir.bytes("DECK.PPU"), expected);
  EXPECT_EQ(t.f.dir.bytes("DECK.PND"), index);
}

// Both records carry data beyond the title and first text line, so a command that lost a field
// would show in the file comparison. LIVE is never deleted; without it the second deletion would
// end at the "No records to edit" message.
TEST_F(ReviewTest, RestoringBothKindsLeavesThemAsTheyWereBeforeDeleting) {
  LabelRecord fs = freeStyleLabel("FREE", "free text", "FTT");
  LabelRecord address = addressLabel("Smith");
  address.set(LabelRecord::kComment2, "second comment");
  add(fs);
  add(address);
  add(freeStyleLabel("LIVE"));
  std::string original = f.dir.bytes("DECK.PPU");
  f.state.currentPosition = RecordNumber(2);
  EXPECT_EQ(run("DD"), std::nullopt);  // deletes FREE; Smith is shown
  EXPECT_EQ(run("DD", 'G'), std::nullopt);
  // Proves that the deletions reached the file. Otherwise the last comparison would also pass if
  // no command had written anything.
  ASSERT_NE(f.dir.bytes("DECK.PPU"), original);
  EXPECT_EQ(run("DRx//", 'G'), std::nullopt);
  EXPECT_EQ(f.dir.bytes("DECK.PPU"), original);
}

// The message waits for a key, so the first script stops on it and the second has one more x to
// dismiss it. The second set starts on label 2 and still ends on label 1.
TEST(Restore, WithNothingDeletedSaysSo) {
  ReviewSet t;
  t.addNumbered(2);
  EXPECT_EQ(t.run("DRx"), std::nullopt);
  EXPECT_EQ(t.f.text(22, 25, 32), "No deleted records. Strike a key");
  ReviewSet u;
  u.addNumbered(2);
  u.f.state.currentPosition = RecordNumber(3);
  EXPECT_EQ(u.run("DRxx"), std::nullopt);
  EXPECT_EQ(u.labelNumber(), 1);
  EXPECT_EQ(u.f.text(22, 25, 32), charRun(' ', 32));
}

// Esc before the walk has begun leaves label 3 on show. Once a deleted label is being offered, Esc
// goes to the first live label instead.
TEST_F(ReviewTest, EscAtTheRestorePromptChangesNothing) {
  addNumbered(3, {2});
  f.state.currentPosition = RecordNumber(4);
  std::string labels = f.dir.bytes("DECK.PPU");
  f.type("DR");
  f.press(kEsc);
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(labelNumber(), 3);
  EXPECT_EQ(f.text(22, 29, 35), charRun(' ', 35));
  EXPECT_EQ(highlightedCommand(), Command::Next);
  EXPECT_EQ(f.dir.bytes("DECK.PPU"), labels);
}

TEST_F(ReviewTest, RestoreStepsOverIndexEntriesPointingNowhere) {
  addNumbered(3, {1, 3});
  // Index record 2 belongs to label 1. With -2 as its record number it leads to no label record,
  // so label 1 is passed over although it is marked deleted.
  IndexRecord entry = f.files.readIndex(RecordNumber(2));
  entry.setInt16(IndexRecord::kRecordNumberOffset, -2);
  f.files.writeIndex(RecordNumber(2), entry);
  // Only label 3 (record 4) is offered, and restored.
  EXPECT_EQ(run("DRx/"), std::nullopt);
  EXPECT_EQ(labelNumber(), 2);
  EXPECT_FALSE(f.files.readLabel(RecordNumber(4)).deleted());
  EXPECT_TRUE(f.files.readLabel(RecordNumber(2)).deleted());
}

// After the refusal in the third case, x dismisses the message and Esc leaves the prompt that
// comes back. The fourth case shows that the search for a title in use must pass over the label
// being renamed, since "mine" equals MINE when case is ignored.
TEST(Rename, GivesAFreeStyleLabelANewTitle) {
  struct Case {
    const char* name;
    std::string keys;
    std::string title;  // as stored afterwards
  };
  const Case cases[] = {
      {"a short name is padded", "Fresh\r", "Fresh"},
      {"leading blanks stay", "  Lead\r", "  Lead"},
      {"another label's title in another case is refused", "other\rx\x1b", "MINE"},
      {"its own title in another case is taken", "mine\r", "mine"},
      {"an empty name writes nothing", "\r", "MINE"},
      {"Esc writes nothing", "New\x1b", "MINE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReviewSet t;
    t.add(freeStyleLabel("MINE", "kept text", "TFT"));
    t.add(freeStyleLabel("OTHER"));
    t.f.state.currentPosition = RecordNumber(2);
    std::string before = t.labelBytes(2);
    std::string index = t.f.dir.bytes("DECK.PND");
    EXPECT_EQ(t.run("R" + c.keys), std::nullopt);
    std::string expected = before;
    // The title is the record's first 12 bytes, padded with blanks. Where nothing is to be written
    // c.title is the old "MINE", so the record must equal its earlier bytes.
    expected.replace(0, 12, pad(c.title, 12));
    EXPECT_EQ(t.labelBytes(2), expected);
    EXPECT_EQ(t.f.dir.bytes("DECK.PND"), index);
    EXPECT_EQ(t.title(), pad(c.title, 12));
    EXPECT_EQ(t.f.text(21, 28, 50), charRun(' ', 50));
  }
}

TEST(Rename, ARefusedNameSaysWhyAndAsksAgain) {
  // Two equal sets are needed because the message lasts until the next key: the first run stops on
  // it, the second presses x to see what follows.
  auto set = [](ReviewSet& t) {
    t.add(freeStyleLabel("MINE"));
    t.add(freeStyleLabel("Other"));
    t.f.state.currentPosition = RecordNumber(2);
  };
  ReviewSet t;
  set(t);
  EXPECT_EQ(t.run("RoTHer\r"), std::nullopt);
  EXPECT_EQ(t.f.text(23, 28, 36), "NAME oTHer ALREADY USED, PRESS A KEY");
  EXPECT_EQ(t.f.screen().cell(23, 33).fg, colour::kLightCyan);
  EXPECT_EQ(t.f.screen().cell(23, 39).fg, t.f.state.scheme.text());
  ReviewSet u;
  set(u);
  EXPECT_EQ(u.run("RoTHer\rx"), std::nullopt);
  EXPECT_EQ(u.f.text(23, 28, 36), charRun(' ', 36));
  EXPECT_EQ(u.f.text(21, 28, 30), "Enter New Name:              <");
}

TEST(Rename, AddressLabelsCannotBeRenamed) {
  ReviewSet t;
  t.add(addressLabel("Smith"));
  std::string before = t.f.dir.bytes("DECK.PPU");
  EXPECT_EQ(t.run("R"), std::nullopt);
  EXPECT_EQ(t.f.text(21, 27, 31), "Address labels can't be renamed");
  EXPECT_EQ(t.f.text(22, 27, 12), "Hit a key...");
  ReviewSet u;
  u.add(addressLabel("Smith"));
  EXPECT_EQ(u.run("Rx"), std::nullopt);
  EXPECT_EQ(u.f.text(21, 27, 31), charRun(' ', 31));
  EXPECT_EQ(u.f.dir.bytes("DECK.PPU"), before);
}

// A write that fails stops the command (the program then ends on the error)
// and leaves the label file as it was.
TEST(Maintenance, AFailedWriteLeavesTheLabelAsItWasOnDisk) {
  const std::pair<const char*, std::string> cases[] = {
      {"delete", "DD"},
      {"restore", "DRx/"},
      {"rename", "RNewName\r"},
  };
  for (const auto& [name, keys] : cases) {
    SCOPED_TRACE(name);
    ReviewSet t;
    // One live and one deleted label give each command something to write: label 1 for delete and
    // rename, label 2 for restore.
    t.addNumbered(2, {2});
    std::string labels = t.f.dir.bytes("DECK.PPU");
    // The fault is set after the deck has been built, as it would otherwise hit the test's own
    // writes to the label file.
    t.f.fs.fail(FaultyFileSystem::Op::Write, ioerr::kDiskFull, "PPU");
    t.f.type(keys);
    try {
      // The error has to come out of runReviewScreen itself; a normal return would mean that it
      // was swallowed, so that counts as a failure.
      runReviewScreen(t.f.ctx, 'A');
      ADD_FAILURE() << "the write did not fail";
    } catch (const IoError& e) {
      EXPECT_EQ(e.number(), ioerr::kDiskFull);
    }
    EXPECT_EQ(t.f.dir.bytes("DECK.PPU"), labels);
  }
}

}  // namespace
}  // namespace maildeck::testing
