/*
 * Exercises the toolkit's drawing, tones, flash and key folding on a fake terminal, clock and
 * speaker. The box and legend tests give each row its own letter, draw, then compare cells inside
 * and outside the target area, so a stray write or a scroll shows up as a wrong letter. The flash
 * tests search the terminal's kept frames, because the word is already blanked when errorFlash
 * returns. The typed-ahead tests put timed keys in the terminal's script and check that a refusal
 * stays silent just when one of them is already due.
 */
#include "screen/toolkit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "testing/fakes.h"
#include "platform/posix_files.h"
#include "testing/harness.h"
#include "testing/test_context.h"

namespace maildeck {
namespace {

using testing::charRun;

using Cell = Screen::Cell;

// A context on the fakes that keeps every presented screen; the toolkit draws
// and waits but never reads keys, so no program thread is needed.
class ToolkitTest : public ::testing::Test {
 protected:
  // Members are built in declaration order: the folder before the file system that lives in it,
  // both before t_, and the references into t_ last. The body runs after all of them, so clock_ is
  // already bound when keepFrames takes it.
  ToolkitTest() : fs_(dir_.path().string()), t_(terminal_, fs_) {
    // Without this the terminal keeps no frames, and frameShowing would have nothing to search.
    terminal_.keepFrames(clock_);
    // Colours that tell the roles apart: Background 2, Text 6.
    state_.scheme.entries = {0, 2, 6, 13, 12};
  }

  Screen& screen() { return console_.screen(); }

  // Every row in its own letter, in colours no role uses.
  void fillScreen() {
    // 3 on 5 also differs from the 7 on 1 that the box tests draw with, so a cell rewritten with
    // the same letter is still noticed.
    screen().setColor(3, 5);
    // Row 1 gets 'A', row 3 'C' and row 25 'Y'. After a scroll of one row, row 3 would hold 'D'
    // and no longer match filler(3).
    for (int r = 1; r <= Screen::kRows; ++r) {
      screen().locate(r, 1);
      screen().repeat(static_cast<uint8_t>('A' + r - 1), Screen::kCols);
    }
  }
  static Cell filler(int row) { return Cell{static_cast<uint8_t>('A' + row - 1), 3, 5}; }

  // The cells outside the rectangle are as fillScreen left them.
  void expectUntouchedOutside(int top, int bottom, int left, int right) {
    // Rows and columns count from 1, so the rectangle 0, 0, 0, 0 leaves out no cell and the whole
    // screen is checked.
    for (int r = 1; r <= Screen::kRows; ++r) {
      for (int c = 1; c <= Screen::kCols; ++c) {
        if (r >= top && r <= bottom && c >= left && c <= right) continue;
        // ASSERT leaves this helper at the first wrong cell, so a scrolled screen gives one
        // failure and not one for each cell.
        ASSERT_EQ(screen().cell(r, c), filler(r)) << r << "," << c;
      }
    }
  }

  // The frame found at (row, col) with this text: the screen presented while
  // it was on show.
  const FakeTerminal::Frame* frameShowing(const std::vector<FakeTerminal::Frame>& frames, int row,
                                          int col, std::string_view text) {
    // Gives the oldest match. The pointer goes into the caller's vector, so it may be dereferenced
    // only while that vector lives and is not assigned again.
    for (const FakeTerminal::Frame& f : frames) {
      if (f.screen.text(row, col, static_cast<int>(text.size())) == text) return &f;
    }
    return nullptr;
  }

  testing::TempDir dir_;
  PosixFileSystem fs_;
  FakeTerminal terminal_;
  testing::TestContext t_;
  // These references name parts of t_ and must stay declared after it.
  FakeClock& clock_ = t_.clock;
  RecordingSpeaker& speaker_ = t_.speaker;
  Console& console_ = t_.console;
  RunState& state_ = t_.state;
  Context& ctx_ = t_.ctx;
};

TEST_F(ToolkitTest, ColourRolesComeFromTheScheme) {
  useText(ctx_);
  EXPECT_EQ(screen().foreground(), 6);
  EXPECT_EQ(screen().background(), 2);
  useEmphasis(ctx_);
  EXPECT_EQ(screen().foreground(), 13);
  EXPECT_EQ(screen().background(), 2);
  useReverse(ctx_);
  EXPECT_EQ(screen().foreground(), 2);
  EXPECT_EQ(screen().background(), 6);
  // 14 on 4 belongs to no role, so a background still at 4 shows that only the foreground was set.
  screen().setColor(14, 4);
  setForegroundText(ctx_);
  EXPECT_EQ(screen().foreground(), 6);
  EXPECT_EQ(screen().background(), 4);
}

TEST_F(ToolkitTest, ClearBoxBlanksTheRectangleInTheCurrentColours) {
  fillScreen();
  screen().setColor(7, 1);
  clearBox(screen(), 3, 5, 10, 14);
  for (int r = 3; r <= 5; ++r) {
    for (int c = 10; c <= 14; ++c) EXPECT_EQ(screen().cell(r, c), (Cell{' ', 7, 1}));
  }
  expectUntouchedOutside(3, 5, 10, 14);
}

TEST_F(ToolkitTest, ClearBoxWithTheBottomAboveTheTopWritesNothing) {
  fillScreen();
  screen().setColor(7, 1);
  // The row loop would run from 10 to 9 and so makes no pass. Callers can clear an empty range
  // without testing for it first.
  clearBox(screen(), 10, 9, 5, 20);
  expectUntouchedOutside(0, 0, 0, 0);
}

TEST_F(ToolkitTest, ClearBoxOnTheLastRowDoesNotScroll) {
  fillScreen();
  screen().setColor(7, 1);
  // The last run is 80 - 28 + 1 = 53 blanks and ends in the bottom right cell, where a cursor
  // moving on could scroll the screen. The rows above are checked for their own letters to rule
  // that out.
  clearBox(screen(), 23, 25, 28, 80);
  EXPECT_EQ(screen().text(25, 28, 53), charRun(' ', 53));
  expectUntouchedOutside(23, 25, 28, 80);
}

TEST_F(ToolkitTest, DoubleBoxDrawsItsEdgesAndLeavesTheInside) {
  fillScreen();
  screen().setColor(7, 1);
  // The run between the corners is 67 - 27 - 1 = 39 characters, which makes 41 with both corners.
  drawDoubleBox(screen(), 21, 24, 27, 67);
  // 39 horizontals between the corners.
  EXPECT_EQ(screen().text(21, 27, 41), "\xC9" + charRun('\xCD', 39) + "\xBB");
  EXPECT_EQ(screen().text(24, 27, 41), "\xC8" + charRun('\xCD', 39) + "\xBC");
  // The inside must still hold the filler, 'V' in row 22 and 'W' in row 23, in the filler's
  // colours.
  for (int r : {22, 23}) {
    EXPECT_EQ(screen().text(r, 27, 41),
              "\xBA" + charRun(static_cast<char>('A' + r - 1), 39) + "\xBA");
    EXPECT_EQ(screen().cell(r, 27), (Cell{186, 7, 1}));
    EXPECT_EQ(screen().cell(r, 40), filler(r));
  }
  EXPECT_EQ(screen().cell(21, 50), (Cell{205, 7, 1}));
  EXPECT_EQ(screen().cell(24, 67), (Cell{188, 7, 1}));
  expectUntouchedOutside(21, 24, 27, 67);
}

TEST_F(ToolkitTest, SingleBoxUsesTheSingleLineCharacters) {
  fillScreen();
  screen().setColor(7, 1);
  drawSingleBox(screen(), 2, 5, 1, 6);
  EXPECT_EQ(screen().text(2, 1, 6), "\xDA\xC4\xC4\xC4\xC4\xBF");
  // The literal is split because C and D are hex digits: written in one piece, the escape \xB3
  // would take them in as part of its number.
  EXPECT_EQ(screen().text(3, 1, 6),
            "\xB3"
            "CCCC\xB3");
  EXPECT_EQ(screen().text(4, 1, 6),
            "\xB3"
            "DDDD\xB3");
  EXPECT_EQ(screen().text(5, 1, 6), "\xC0\xC4\xC4\xC4\xC4\xD9");
  expectUntouchedOutside(2, 5, 1, 6);
}

TEST_F(ToolkitTest, ABoxAgainstTheRightAndBottomEdgesDoesNotScroll) {
  fillScreen();
  screen().setColor(7, 1);
  drawDoubleBox(screen(), 1, 11, 61, 80);
  EXPECT_EQ(screen().text(1, 61, 20), "\xC9" + charRun('\xCD', 18) + "\xBB");
  EXPECT_EQ(screen().text(11, 61, 20), "\xC8" + charRun('\xCD', 18) + "\xBC");
  EXPECT_EQ(screen().text(2, 80, 1), "\xBA");
  expectUntouchedOutside(1, 11, 61, 80);

  // Filled afresh, since the first box lies outside the second rectangle and would fail its check.
  fillScreen();
  screen().setColor(7, 1);
  drawSingleBox(screen(), 20, 25, 70, 80);
  EXPECT_EQ(screen().text(25, 70, 11), "\xC0" + charRun('\xC4', 9) + "\xD9");
  expectUntouchedOutside(20, 25, 70, 80);
}

struct LegendCase {
  const char* name;
  std::function<void(Context&)> show;
  int col;
  std::string row24;
  std::string row25;
};

TEST_F(ToolkitTest, LegendsAreBackgroundOnTextAndLeaveTextOnBackground) {
  const LegendCase cases[] = {
      {"F2", showF2Legend, 28, "   F2   ", " Colors "},
      {"F3", showF3Legend, 28, "    F3     ", " Rept last "},
      {"F4", showF4Legend, 40, "    F4    ", "Clr to end"},
  };
  for (const LegendCase& c : cases) {
    SCOPED_TRACE(c.name);
    fillScreen();
    c.show(ctx_);
    int width = static_cast<int>(c.row24.size());
    // Both halves must be equally wide, because the colour check and the untouched check below use
    // one width for the two rows.
    ASSERT_EQ(c.row25.size(), c.row24.size());
    EXPECT_EQ(screen().text(24, c.col, width), c.row24);
    EXPECT_EQ(screen().text(25, c.col, width), c.row25);
    for (int r : {24, 25}) {
      for (int col = c.col; col < c.col + width; ++col) {
        EXPECT_EQ(screen().cell(r, col).fg, 2) << r << "," << col;
        EXPECT_EQ(screen().cell(r, col).bg, 6) << r << "," << col;
      }
    }
    EXPECT_EQ(screen().foreground(), 6);
    EXPECT_EQ(screen().background(), 2);
    expectUntouchedOutside(24, 25, c.col, c.col + width - 1);
  }
}

TEST_F(ToolkitTest, TonesReachTheSpeaker) {
  // No key is queued in this test, so nothing waits behind the refusal and both error tones sound.
  errorTone(ctx_);
  noticeTone(ctx_);
  errorTone(ctx_);
  EXPECT_EQ(speaker_.take(), (std::vector<Tone>{Tone::Error, Tone::Notice, Tone::Error}));
}

TEST_F(ToolkitTest, ErrorFlashShowsErrorInYellowOnRowTwentyOneForOneSecond) {
  useText(ctx_);
  // Background 3 is not the scheme's 2, so the test can tell that the flash changes the foreground
  // alone and draws on whatever background is current.
  screen().setBackground(3);
  double start = clock_.now();
  errorFlash(ctx_, 21, 1.0);
  EXPECT_EQ(speaker_.take(), std::vector<Tone>{Tone::Error});
  EXPECT_DOUBLE_EQ(clock_.now() - start, 1.0);

  std::vector<FakeTerminal::Frame> frames = terminal_.frames();
  // Asserted not null before use, since the checks below read through the pointer.
  const FakeTerminal::Frame* shown = frameShowing(frames, 21, 27, "ERROR");
  ASSERT_NE(shown, nullptr);
  // The frame carries the time before the sleep, so the word was presented at the start of the
  // flash and not at its end.
  EXPECT_DOUBLE_EQ(shown->time, start);
  for (int c = 27; c <= 31; ++c) {
    EXPECT_EQ(shown->screen.cell(21, c).fg, 14);
    EXPECT_EQ(shown->screen.cell(21, c).bg, 3);
  }
  // Afterwards the word is gone and the foreground is Text again.
  EXPECT_EQ(screen().text(21, 27, 5), "     ");
  EXPECT_EQ(screen().foreground(), 6);
  EXPECT_EQ(screen().background(), 3);
}

TEST_F(ToolkitTest, EachFlashUsesOnlyItsOwnRowAndTime) {
  useText(ctx_);
  double start = clock_.now();
  errorFlash(ctx_, 23, 0.2);
  // 0.2 has no exact binary form, so the difference of two clock readings is compared with a
  // tolerance, where the one-second flash can be compared exactly.
  EXPECT_NEAR(clock_.now() - start, 0.2, 1e-9);
  std::vector<FakeTerminal::Frame> frames = terminal_.frames();
  ASSERT_NE(frameShowing(frames, 23, 27, "ERROR"), nullptr);
  EXPECT_EQ(frameShowing(frames, 21, 27, "ERROR"), nullptr);

  console_.sleep(0);  // presents the screen as the flash left it
  start = clock_.now();
  errorFlash(ctx_, 21, 1.0);
  EXPECT_DOUBLE_EQ(clock_.now() - start, 1.0);
  frames = terminal_.frames();
  // The oldest frame with the word in row 21 comes from the second flash, since the first wrote in
  // row 23. That row must be blank again in it.
  const FakeTerminal::Frame* second = frameShowing(frames, 21, 27, "ERROR");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->screen.text(23, 27, 5), "     ");
  EXPECT_EQ(speaker_.take(), (std::vector<Tone>{Tone::Error, Tone::Error}));
}

// Keys that arrived together, as a burst or a paste does: each refused key with
// another behind it is refused in silence, at no cost in time and with no
// flash, and the keys are then read as they were typed.
TEST_F(ToolkitTest, ARefusedKeyWithKeysTypedBehindItSoundsNothingAndTakesNoTime) {
  // Must come before queueAt, which throws when the terminal has no clock.
  terminal_.useClock(clock_);
  const double start = clock_.now();
  // A key timed at the present moment counts as already typed, because keyWaiting accepts any time
  // up to now.
  terminal_.queueAt(start, {Key::character('x'), kEsc});
  // A key given back is read before those still in the terminal, so the order is g, x, Esc.
  console_.giveBack({Key::character('g')});
  useText(ctx_);
  // Each pass refuses first and reads afterwards, so even the third still has Esc waiting while it
  // refuses. Only after that read is nothing left.
  for (int i = 0; i < 3; ++i) {
    errorTone(ctx_);
    errorFlash(ctx_, 21, 0.2);
    const Key read = console_.waitKey();
    EXPECT_EQ(read, (std::vector<Key>{Key::character('g'), Key::character('x'), kEsc})[i]);
  }
  // Every refusal so far had a key behind it; the next has none.
  EXPECT_TRUE(speaker_.take().empty());
  EXPECT_DOUBLE_EQ(clock_.now(), start);
  EXPECT_EQ(frameShowing(terminal_.frames(), 21, 27, "ERROR"), nullptr);
  EXPECT_EQ(screen().foreground(), 6);
  // Now both calls sound. The recorded tone adds no time, so the 0.2 seconds measured below are
  // the flash alone.
  errorTone(ctx_);
  errorFlash(ctx_, 21, 0.2);
  EXPECT_EQ(speaker_.take(), (std::vector<Tone>{Tone::Error, Tone::Error}));
  EXPECT_NEAR(clock_.now() - start, 0.2, 1e-9);
}

// A key not typed yet when the refusal comes is no reason for silence: the
// tone and the flash are as they always were, and the key is taken in during
// the flash.
TEST_F(ToolkitTest, AKeyStillToComeLeavesTheToneAndTheFlashAsTheyWere) {
  terminal_.useClock(clock_);
  const double start = clock_.now();
  // Due 0.05 seconds from now, so the key is not waiting when either refusal is made, but falls
  // within the 0.2 seconds of the flash.
  terminal_.queueAt(start + 0.05, {kEsc});
  useText(ctx_);
  errorTone(ctx_);
  errorFlash(ctx_, 21, 0.2);
  EXPECT_EQ(speaker_.take(), (std::vector<Tone>{Tone::Error, Tone::Error}));
  EXPECT_NEAR(clock_.now() - start, 0.2, 1e-9);
  EXPECT_NE(frameShowing(terminal_.frames(), 21, 27, "ERROR"), nullptr);
  EXPECT_EQ(console_.waitKey(), kEsc);
  // The key is read after the flash at 0.2, yet its recorded time is 0.05: the terminal's pause
  // stamps the keys that fall due while it sleeps.
  EXPECT_DOUBLE_EQ(terminal_.taken().back().time, start + 0.05);
}

TEST(UpperKey, UpperCasesPlainCharactersOnly) {
  EXPECT_EQ(upperKey(Key::character('q')), 'Q');
  EXPECT_EQ(upperKey(Key::character('R')), 'R');
  EXPECT_EQ(upperKey(Key::character('1')), '1');
  // Codes from 128 up come back unchanged, with no attempt at upper case for accented letters.
  EXPECT_EQ(upperKey(Key::character(0x82)), 0x82);
  // An extended key gives 0 even when its code equals that of a letter, so it can't be mistaken
  // for a typed command.
  EXPECT_EQ(upperKey(Key::scan('q')), 0);
  EXPECT_EQ(upperKey(kHome), 0);
}

}  // namespace
}  // namespace maildeck
