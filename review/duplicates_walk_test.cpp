#include "review/duplicates_walk.h"

#include <gtest/gtest.h>

#include "screen/toolkit.h"
#include "testing/review_helpers.h"

namespace maildeck::testing {
namespace {

using L = LabelRecord;

LabelRecord at(LabelRecord label, std::string_view street, std::string_view zip) {
  label.set(L::kAddress1, street);
  label.set(L::kZipCode, zip);
  return label;
}

// Records 2 and 3 one person typed twice (the second with a phone number),
// 4 and 5 another, 6 nobody else.
struct WalkSet : ReviewSet {
  void fill() {
    add(addressLabel("Smith", "Jon"));
    LabelRecord john = addressLabel("Smith", "John");
    john.set(L::kPhone1, "555-0100");
    add(john);
    add(at(addressLabel("Jones", "Mary"), "5 Oak St", "97301"));
    add(at(addressLabel("Jnoes", "Mary"), "5 Oak Street", "97301"));
    add(at(addressLabel("Brown", "Peter"), "77 Pine Ave", "73301"));
  }
  char mark(int record) { return labelBytes(record)[13]; }
  std::string field(int record, FieldSpec f) {
    return labelBytes(record).substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width));
  }
  std::string stateText() {
    auto it = f.setStates.texts.find("DECK.PPU");
    return it == f.setStates.texts.end() ? "(none)" : it->second;
  }
  bool emphasised(int row, int col) {
    return f.screen().cell(row, col).fg == f.state.scheme.emphasis();
  }
};

class Walk : public ::testing::Test, public WalkSet {
 protected:
  void SetUp() override { fill(); }
};

TEST_F(Walk, ShowsTheBestPairSideBySideWithTheDifferencesInEmphasis) {
  EXPECT_EQ(run("U"), std::nullopt);
  EXPECT_EQ(f.text(1, 2, 18), "Duplicates in DECK");
  EXPECT_EQ(f.text(1, 69, 11), "Pair 1 of 2");
  EXPECT_EQ(f.screen().cell(1, 69).fg, f.state.scheme.highlight());
  EXPECT_EQ(f.text(2, 1, 13), "\xC9\xCD Record 2 \xCD");
  EXPECT_EQ(f.text(2, 46, 13), "\xC9\xCD Record 3 \xCD");
  EXPECT_EQ(f.screen().cell(18, 80).ch, 188);
  // Row by row: the left label, the caption, the right label.
  EXPECT_EQ(f.text(4, 2, 33), pad("Jon Smith", 33));
  EXPECT_EQ(f.text(4, 36, 10), "   Name   ");
  EXPECT_EQ(f.text(4, 47, 33), pad("John Smith", 33));
  EXPECT_EQ(f.text(6, 2, 10), "1 Elm Road");
  EXPECT_EQ(f.text(8, 47, 22), "Springfield, IL  62701");
  EXPECT_EQ(f.text(10, 36, 10), " Phone 1  ");
  EXPECT_EQ(f.text(10, 47, 8), "555-0100");
  EXPECT_EQ(f.text(17, 36, 10), "Categories");
  // The first names and the phone differ; the last name and the city agree.
  EXPECT_TRUE(emphasised(4, 2));
  EXPECT_TRUE(emphasised(4, 47));
  EXPECT_FALSE(emphasised(4, 6));
  EXPECT_FALSE(emphasised(4, 52));
  EXPECT_TRUE(emphasised(10, 47));
  EXPECT_TRUE(emphasised(10, 38));
  EXPECT_FALSE(emphasised(8, 2));
  EXPECT_FALSE(emphasised(8, 38));
  EXPECT_EQ(f.text(22, 3, 3), "B  ");
  EXPECT_TRUE(emphasised(22, 3));
  EXPECT_EQ(f.text(23, 46, 17), "Esc  End the walk");
}

TEST_F(Walk, EachKeyDoesWhatItSays) {
  struct Case {
    const char* keys;
    char marks[5];  // records 2 to 6 after it
    const char* phone2;  // record 2's first phone
    const char* state;
    const char* shown;  // row 1 afterwards, from column 69
  };
  const Case cases[] = {
      // The right label folded into the left one, which is kept.
      {"U1", {' ', 'D', ' ', ' ', ' '}, "555-0100     ", "(none)", "Pair 1 of 1"},
      {"U2", {'D', ' ', ' ', ' ', ' '}, "             ", "(none)", "Pair 1 of 1"},
      {"UN1", {' ', ' ', ' ', 'D', ' '}, "             ", "(none)", "Pair 2 of 2"},
      {"UB", {' ', ' ', ' ', ' ', ' '}, "             ", "2 3\n", "Pair 1 of 1"},
      // Not a key of the walk: the same pair stays.
      {"Ux", {' ', ' ', ' ', ' ', ' '}, "             ", "(none)", "Pair 1 of 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    WalkSet t;
    t.fill();
    EXPECT_EQ(t.run(c.keys), std::nullopt);
    for (int record = 2; record <= 6; ++record) EXPECT_EQ(t.mark(record), c.marks[record - 2]) << record;
    EXPECT_EQ(t.field(2, L::kPhone1), c.phone2);
    EXPECT_EQ(t.stateText(), c.state);
    EXPECT_EQ(t.f.text(1, 69, 11), c.shown);
  }
}

TEST_F(Walk, EscEndsOnTheReviewScreenEnteredAfresh) {
  const std::string before = f.dir.bytes("DECK.PPU");
  // The screen opens on the label filed last: N goes round to label 1, on
  // show when the walk starts; the N after the walk goes on to label 2.
  EXPECT_EQ(run("NUN\x1bN"), std::nullopt);
  EXPECT_EQ(f.dir.bytes("DECK.PPU"), before);
  EXPECT_EQ(f.setStates.writes, 0);
  // The walk's screen gone, the label it started on still current.
  EXPECT_EQ(f.text(2, 28, 10), "File: DECK");
  EXPECT_EQ(labelNumber(), 2);
  EXPECT_EQ(highlightedCommand(), Command::Next);
  EXPECT_EQ(f.text(25, 40, 10), "Duplicates");
}

TEST_F(Walk, TheLastDecisionStaysInSightUntilAKeyThenTheReviewScreen) {
  EXPECT_EQ(run("U1B"), std::nullopt);
  EXPECT_EQ(f.text(24, 3, 36), "Records 4 and 5 are different people");
  EXPECT_EQ(f.text(25, 3, 31), "End of the pairs...strike a key");
  WalkSet t;
  t.fill();
  EXPECT_EQ(t.run("U1Bx"), std::nullopt);
  EXPECT_EQ(t.f.text(2, 28, 10), "File: DECK");
  EXPECT_EQ(t.f.text(1, 6, 1), "\xC9");
}

TEST_F(Walk, PairsMarkedDifferentAreNotOfferedAgainAfterTheSetIsReopened) {
  EXPECT_EQ(run("UB\x1b"), std::nullopt);
  f.reopen();
  f.state.currentPosition = kHeaderRecord;
  f.terminal.keepScreens = true;
  // B on the one pair left, then a key for "End of the pairs".
  EXPECT_EQ(run("UBx"), std::nullopt);
  ASSERT_FALSE(f.terminal.screens.empty());
  bool shown = false;
  for (const Screen& s : f.terminal.screens) {
    if (s.text(1, 69, 11) != "Pair 1 of 1") continue;
    shown = true;
    EXPECT_EQ(s.text(2, 1, 13), "\xC9\xCD Record 4 \xCD");
  }
  EXPECT_TRUE(shown);
  EXPECT_EQ(stateText(), "2 3\n4 5\n");
  // Nothing left to offer: said on the review screen's message area.
  EXPECT_EQ(run("U"), std::nullopt);
  EXPECT_EQ(f.text(23, 25, 33), "No duplicate pairs...strike a key");
}

TEST(WalkAlone, ASetWithoutDuplicatesGetsTheNoticeAndNothingIsWritten) {
  for (const char* keys : {"U", "Ux"}) {
    SCOPED_TRACE(keys);
    ReviewSet t;
    t.add(addressLabel("Smith", "Jon"));
    t.add(at(addressLabel("Brown", "Peter"), "77 Pine Ave", "73301"));
    const std::string before = t.f.dir.bytes("DECK.PPU");
    EXPECT_EQ(t.run(keys), std::nullopt);
    // The notice until a key, which goes no further: the command loop waits.
    EXPECT_EQ(t.f.text(23, 25, 33),
              keys == std::string("U") ? "No duplicate pairs...strike a key" : charRun(' ', 33));
    EXPECT_TRUE(t.f.tones().empty());
    EXPECT_EQ(t.f.text(1, 6, 1), "\xC9");  // the review screen's command bar
    EXPECT_EQ(t.f.dir.bytes("DECK.PPU"), before);
    EXPECT_EQ(t.f.setStates.writes, 0);
  }
}

// The label merged away leaves its other pairs; the one kept stays in its own,
// shown as merged.
TEST(WalkAlone, AMergedAwayLabelIsInNoLaterPair) {
  ReviewSet t;
  t.add(addressLabel("Smith", "Jon"));
  LabelRecord john = addressLabel("Smith", "John");
  john.set(L::kPhone1, "555-0100");
  t.add(john);
  t.add(addressLabel("Smith", "Jonn"));
  t.f.terminal.keepScreens = true;
  EXPECT_EQ(t.run("U1"), std::nullopt);
  ASSERT_FALSE(t.f.terminal.screens.empty());
  const Screen* first = nullptr;
  for (const Screen& s : t.f.terminal.screens) {
    if (s.text(1, 69, 11) == "Pair 1 of 3") first = &s;
  }
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->text(2, 1, 13), "\xC9\xCD Record 2 \xCD");
  ASSERT_EQ(first->text(2, 46, 13), "\xC9\xCD Record 3 \xCD");
  // 2 kept, 3 deleted: the pair of 3 and 4 goes, that of 2 and 4 stays, with
  // 2 shown as merged (3's phone in it).
  EXPECT_EQ(t.f.text(1, 69, 11), "Pair 1 of 1");
  EXPECT_EQ(t.f.text(2, 1, 13), "\xC9\xCD Record 2 \xCD");
  EXPECT_EQ(t.f.text(2, 46, 13), "\xC9\xCD Record 4 \xCD");
  EXPECT_EQ(t.f.text(10, 2, 8), "555-0100");
  EXPECT_EQ(t.f.text(24, 3, 42), "Record 3 merged into record 2 and deleted ");
}

TEST_F(Walk, AStateFileThatCannotBeWrittenLeavesThePairOpen) {
  f.setStates.failWrites(1, ioerr::kDiskFull);
  EXPECT_EQ(run("UB"), std::nullopt);
  EXPECT_EQ(f.text(24, 3, 16), "Not remembered: ");
  EXPECT_NE(f.text(24, 19, 40).find("full"), std::string::npos) << f.text(24, 19, 40);
  EXPECT_EQ(f.text(1, 69, 11), "Pair 2 of 2");
  EXPECT_EQ(stateText(), "(none)");
}

TEST_F(Walk, AStateFileThatCannotBeReadStopsTheWalkBeforeItStarts) {
  f.setStates.texts["DECK.PPU"] = "2 3\n";
  f.setStates.failReads(1, ioerr::kDriveNotReady);
  EXPECT_EQ(run("U"), std::nullopt);
  EXPECT_EQ(f.text(23, 25, 10), "Not read: ");
  EXPECT_EQ(f.text(2, 28, 10), "File: DECK");
  EXPECT_EQ(f.setStates.writes, 0);
}

// A merge that cannot be written ends the walk on the error, as any write of
// the label file does; the kept label is written whole before the other is
// deleted.
TEST_F(Walk, AFailedMergeWriteEndsOnTheErrorAndLosesNoLabel) {
  for (int skip : {0, 1}) {
    SCOPED_TRACE(skip);
    WalkSet t;
    t.fill();
    t.f.fs.fail(FaultyFileSystem::Op::Write, ioerr::kDiskFull, "PPU", skip);
    t.f.type("U1");
    EXPECT_THROW(t.run(), IoError);
    EXPECT_EQ(t.mark(3), ' ');
    EXPECT_EQ(t.field(2, L::kPhone1), skip == 0 ? "             " : "555-0100     ");
  }
}

TEST(DifferentPairs, ReadBackAsWrittenAndJunkLinesPassedOver) {
  const DifferentPairs pairs{{2, 3}, {4, 90}, {17, 32767}};
  EXPECT_EQ(differentPairsText(pairs), "2 3\n4 90\n17 32767\n");
  EXPECT_EQ(differentPairsOf(differentPairsText(pairs)), pairs);
  EXPECT_EQ(differentPairsOf("2 3\n\n# note\n5 4\n1 2\n7 8 9\n7 x\n 7 8\n12 13"),
            (DifferentPairs{{2, 3}, {12, 13}}));
}

}  // namespace
}  // namespace maildeck::testing
