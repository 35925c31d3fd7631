#include "platform/terminal_colours.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace maildeck {
namespace {

TEST(Colours, PcColoursBecomeAnsiColours) {
  const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(cursesColour(pc), ansi[pc]) << "PC colour " << pc;
}

struct LookCase {
  int fg, bg;
  ColourDepth depth;
  CursesLook look;
};

TEST(Colours, LooksOnEachKindOfTerminal) {
  using D = ColourDepth;
  const LookCase cases[] = {
      // fg, bg          curses fg, bg, bold, blink, reverse
      {7, 1, D::Sixteen, {7, 4, false, false, false}},    // light grey on blue
      {15, 1, D::Sixteen, {15, 4, false, false, false}},  // bright white
      {4, 7, D::Sixteen, {1, 7, false, false, false}},    // red on light grey
      {14, 0, D::Sixteen, {11, 0, false, false, false}},  // yellow
      {6, 3, D::Sixteen, {3, 6, false, false, false}},    // brown on cyan
      {31, 1, D::Sixteen, {15, 4, false, true, false}},   // blinking bright white
      {27, 0, D::Sixteen, {14, 0, false, true, false}},   // blinking light cyan
      {7, 9, D::Sixteen, {7, 4, false, false, false}},    // backgrounds show modulo 8
      {7, 15, D::Sixteen, {7, 7, false, false, false}},
      {15, 1, D::Eight, {7, 4, true, false, false}},  // bright becomes bold
      {14, 0, D::Eight, {3, 0, true, false, false}},
      {7, 1, D::Eight, {7, 4, false, false, false}},
      {31, 1, D::Eight, {7, 4, true, true, false}},
      {17, 8, D::Eight, {4, 0, false, true, false}},
      {7, 1, D::None, {7, 0, false, false, false}},  // normal text
      {1, 7, D::None, {7, 0, false, false, true}},   // a highlight bar
      {4, 7, D::None, {7, 0, false, false, true}},
      {15, 1, D::None, {7, 0, true, false, false}},
      {30, 2, D::None, {7, 0, true, true, false}},
  };
  for (const LookCase& c : cases) {
    EXPECT_EQ(cursesLook(c.fg, c.bg, c.depth), c.look)
        << "fg " << c.fg << " bg " << c.bg << " depth " << static_cast<int>(c.depth);
  }
}

TEST(Colours, EveryCombinationHasItsOwnPairWithinTheLimit) {
  for (ColourDepth depth : {ColourDepth::Sixteen, ColourDepth::Eight}) {
    std::set<int> pairs;
    std::set<std::pair<int, int>> shown;
    for (int fg = 0; fg < 32; ++fg) {
      for (int bg = 0; bg < 16; ++bg) {
        CursesLook look = cursesLook(fg, bg, depth);
        int pair = colourPair(look, depth);
        EXPECT_GE(pair, 0);
        EXPECT_LT(pair, pairsNeeded(depth));
        // One pair per distinct pair of curses colours, and no two share one.
        if (shown.insert({look.fg, look.bg}).second) {
          EXPECT_TRUE(pairs.insert(pair).second) << "fg " << fg << " bg " << bg;
        }
      }
    }
    EXPECT_EQ(static_cast<int>(pairs.size()), pairsNeeded(depth));
    EXPECT_EQ(colourPair(cursesLook(0, 0, depth), depth), 0);  // black on black
  }
  EXPECT_EQ(colourPair(cursesLook(4, 7, ColourDepth::None), ColourDepth::None), 0);
}

}  // namespace
}  // namespace maildeck
