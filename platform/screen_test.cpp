/*
 * Draws on a fresh Screen in each test and reads the result back from its cells, cursor, colours
 * and version, so no terminal takes part. The scrolling tests first letter the rows, A on row 1 to
 * Y on row 25, and then tell from a letter's row whether the screen moved. Lettering leaves the
 * cursor on the last row, so a test that uses it places the cursor anew before it goes on.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/test_context.h"

namespace maildeck {
namespace {

using testing::charRun;

using Cell = Screen::Cell;

// Marks every row with its own letter, so scrolling shows which row went where.
void fillRows(Screen& s) {
  for (int r = 1; r <= Screen::kRows; ++r) {
    s.locate(r, 1);
    // Row 25 gets 'A' + 24, which is 'Y'. Filling it to column 80 does not scroll, because the
    // wrap waits for one more character.
    s.repeat(static_cast<uint8_t>('A' + r - 1), Screen::kCols);
  }
}

TEST(Screen, StartsBlankLightGreyOnBlack) {
  Screen s;
  EXPECT_EQ(s.cell(1, 1), (Cell{' ', 7, 0}));
  EXPECT_EQ(s.cell(25, 80), (Cell{' ', 7, 0}));
  EXPECT_EQ(s.row(), 1);
  EXPECT_EQ(s.col(), 1);
}

TEST(Screen, PrintWritesInTheCurrentColoursAndLeavesTheCursorAfterTheText) {
  Screen s;
  s.setColor(14, 1);
  s.locate(12, 26);
  s.print("MAIL\xC9");
  EXPECT_EQ(s.text(12, 25, 7), " MAIL\xC9 ");
  EXPECT_EQ(s.cell(12, 26), (Cell{'M', 14, 1}));
  EXPECT_EQ(s.cell(12, 30), (Cell{0xC9, 14, 1}));
  // Printing colours only the cells it writes: the five bytes end in column 30, and column 31
  // keeps the starting colours.
  EXPECT_EQ(s.cell(12, 31), (Cell{' ', 7, 0}));
  EXPECT_EQ(s.row(), 12);
  EXPECT_EQ(s.col(), 31);
}

TEST(Screen, ATextPastColumnEightyGoesOnAtTheNextRow) {
  Screen s;
  s.locate(3, 78);
  s.print("abcde");
  EXPECT_EQ(s.text(3, 78, 3), "abc");
  EXPECT_EQ(s.text(4, 1, 3), "de ");
  EXPECT_EQ(s.row(), 4);
  EXPECT_EQ(s.col(), 3);
}

TEST(Screen, TheBottomRightCellCanBeWrittenWithoutScrolling) {
  Screen s;
  fillRows(s);
  s.locate(25, 79);
  s.print("yz");
  EXPECT_EQ(s.text(1, 1, 1), "A");
  EXPECT_EQ(s.text(25, 78, 3), "Yyz");
  // Column 81 stands for a wrap still to come. Moving on at once would scroll the row just
  // completed.
  EXPECT_EQ(s.col(), 81);
}

TEST(Screen, OneCharacterMoreThanTheLastCellScrolls) {
  Screen s;
  fillRows(s);
  s.setColor(2, 3);
  s.locate(25, 80);
  s.print("!?");
  // The '!' fills the last cell and the '?' forces the pending wrap, so the screen scrolls first:
  // '!' moves up to row 24 and '?' lands in column 1 of the new row.
  EXPECT_EQ(s.text(1, 1, 1), "B");
  EXPECT_EQ(s.text(24, 80, 1), "!");
  EXPECT_EQ(s.text(25, 1, 80), "?" + charRun(' ', 79));
  // The row that scrolling brings in takes the current colours, not the default ones.
  EXPECT_EQ(s.cell(25, 2), (Cell{' ', 2, 3}));
}

TEST(Screen, EndingALineMovesDownAndScrollsOnlyOnRowTwentyFive) {
  Screen s;
  fillRows(s);
  s.locate(24, 10);
  s.endLine();
  EXPECT_EQ(s.row(), 25);
  EXPECT_EQ(s.col(), 1);
  EXPECT_EQ(s.text(1, 1, 1), "A");

  s.setColor(7, 4);
  s.endLine();  // on row 25
  EXPECT_EQ(s.row(), 25);
  EXPECT_EQ(s.col(), 1);
  EXPECT_EQ(s.text(1, 1, 80), charRun('B', 80));
  EXPECT_EQ(s.text(24, 1, 80), charRun('Y', 80));
  EXPECT_EQ(s.text(25, 1, 80), charRun(' ', 80));
  EXPECT_EQ(s.cell(25, 40), (Cell{' ', 7, 4}));
}

TEST(Screen, EndingALineAfterATextThatFilledItsRowGoesToTheNextRowOnly) {
  Screen s;
  fillRows(s);
  s.locate(5, 1);
  s.print(charRun('x', 80));
  s.endLine();
  // The 80 characters leave the cursor at column 81 of row 5. Had the text wrapped by itself,
  // ending the line would skip to row 7.
  EXPECT_EQ(s.row(), 6);
  EXPECT_EQ(s.col(), 1);
  EXPECT_EQ(s.text(6, 1, 1), "F");
}

TEST(Screen, ClearFillsWithBlanksInTheCurrentColoursAndHomesTheCursor) {
  Screen s;
  fillRows(s);
  s.setColor(7, 1);
  s.locate(20, 20);
  s.clear();
  for (int r : {1, 13, 25}) {
    for (int c : {1, 40, 80}) EXPECT_EQ(s.cell(r, c), (Cell{' ', 7, 1})) << r << "," << c;
  }
  EXPECT_EQ(s.row(), 1);
  EXPECT_EQ(s.col(), 1);
}

TEST(Screen, ColoursOutsideTheirRangeNeverReachACell) {
  Screen s;
  for (int fg = -40; fg <= 80; ++fg) {
    for (int bg : {-17, -1, 0, 7, 8, 15, 16, 31, 255}) {
      s.setColor(fg, bg);
      s.locate(1, 1);
      s.put('x');
      const Cell& c = s.cell(1, 1);
      // An upper bound is enough, as the cell's fields are unsigned: a -1 stored unreduced would
      // read as 255.
      EXPECT_LE(c.fg, 31) << fg;
      EXPECT_LE(c.bg, 15) << bg;
    }
  }
  // Valid colours pass unchanged, blinking foregrounds included.
  s.setColor(27, 8);
  EXPECT_EQ(s.foreground(), 27);
  EXPECT_EQ(s.background(), 8);
}

TEST(Screen, PositionsOutsideTheScreenAreClamped) {
  Screen s;
  s.locate(0, 0);
  EXPECT_EQ(s.row(), 1);
  EXPECT_EQ(s.col(), 1);
  s.locate(99, 99);
  s.put('z');
  EXPECT_EQ(s.text(25, 80, 1), "z");
  // Reading clamps as writing does: (0, 0) gives the first cell and (30, 90) the last, where the
  // 'z' went.
  EXPECT_EQ(s.cell(0, 0), s.cell(1, 1));
  EXPECT_EQ(s.cell(30, 90).ch, 'z');
  // Only columns 79 and 80 remain, so a width of 10 yields two characters, without padding.
  EXPECT_EQ(s.text(25, 79, 10), " z");
}

TEST(Screen, EveryChangeMovesTheVersion) {
  Screen s;
  uint64_t v = s.version();
  s.put('a');
  EXPECT_GT(s.version(), v);
  v = s.version();
  s.clear();
  EXPECT_GT(s.version(), v);
  s.setBorder(17);
  // The border keeps the low four bits: 17 & 15 is 1.
  EXPECT_EQ(s.border(), 1);
}

}  // namespace
}  // namespace maildeck
