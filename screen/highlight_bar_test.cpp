#include "screen/highlight_bar.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "testing/fakes.h"
#include "testing/memory_files.h"
#include "testing/test_context.h"

namespace maildeck {
namespace {

constexpr std::array<std::string_view, 3> kItems = {"  Alpha ", "  bEta  ", "  gamma "};
constexpr HighlightBar kBar{4, 10, kItems};

TEST(HighlightBar, HomeEndAndTheArrowsMoveTheHighlightWithWrapAround) {
  struct Case {
    const char* what;
    int from;
    Key key;
    std::optional<int> to;
  };
  const Case cases[] = {
      {"Home goes to the first item", 6, kHome, 4},
      {"End goes to the last item", 4, kEnd, 6},
      {"Up moves one up", 5, kUp, 4},
      {"Left moves up as well", 6, kLeft, 5},
      {"Up from the first item wraps to the last", 4, kUp, 6},
      {"Down moves one down", 4, kDown, 5},
      {"Right moves down as well", 5, kRight, 6},
      {"Down from the last item wraps to the first", 6, kDown, 4},
      {"Right from the last item wraps too", 6, kRight, 4},
      {"PgUp moves nothing", 5, kPgUp, std::nullopt},
      {"a function key moves nothing", 5, kF2, std::nullopt},
      // Only extended keys move: a character with Home's or Up's code does not.
      {"the character of Home's code", 5, Key::character(scan::kHome), std::nullopt},
      {"the character of Up's code", 5, Key::character(scan::kUp), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(kBar.moved(c.from, c.key), c.to) << c.what;
}

class HighlightBarDrawing : public ::testing::Test {
 protected:
  HighlightBarDrawing() {
    // Colours that tell the roles apart.
    t.state.scheme.entries = {0, 2, 6, 13, 12};
  }
  Screen& screen() { return t.ctx.screen(); }
  // The foreground of each cell of a row from the bar's column, as letters:
  // b Background, t Text, e Emphasis, h Highlight.
  std::string foregrounds(int row, int width) {
    std::string out;
    for (int c = kBar.col; c < kBar.col + width; ++c) {
      const int fg = screen().cell(row, c).fg;
      out += fg == 2 ? 'b' : fg == 6 ? 't' : fg == 13 ? 'e' : fg == 12 ? 'h' : '?';
    }
    return out;
  }

  FakeTerminal terminal;
  testing::MemoryFileSystem fs;
  testing::TestContext t{terminal, fs};
};

TEST_F(HighlightBarDrawing, TheHotLetterIsTheFirstCapitalAndTheBarIsDrawnInReverse) {
  kBar.draw(t.ctx, 5);
  EXPECT_EQ(screen().text(4, 10, 8), "  Alpha ");
  EXPECT_EQ(foregrounds(4, 8), "ttettttt");
  // The highlighted item: hot letter in Highlight, the rest in Background, on Text.
  EXPECT_EQ(foregrounds(5, 8), "bbbhbbbb");
  EXPECT_EQ(screen().cell(5, 10).bg, 6);
  EXPECT_EQ(screen().cell(4, 10).bg, 2);
  // An item without a capital has no hot letter.
  EXPECT_EQ(foregrounds(6, 8), "tttttttt");
  // The colours are left at Text on Background.
  EXPECT_EQ(screen().foreground(), 6);
  EXPECT_EQ(screen().background(), 2);

  // Moving the bar draws the old row plainly again.
  kBar.draw(t.ctx, 6);
  EXPECT_EQ(foregrounds(5, 8), "tttetttt");
  EXPECT_EQ(foregrounds(6, 8), "bbbbbbbb");
}

TEST_F(HighlightBarDrawing, AHotWidthMakesTheItemsLeadingCharactersHot) {
  static constexpr std::array<std::string_view, 2> numbered = {" 1  ONE", " 2  TWO"};
  constexpr HighlightBar bar{4, 10, numbered, 2};
  bar.draw(t.ctx, 4);
  EXPECT_EQ(foregrounds(4, 7), "hhbbbbb");
  EXPECT_EQ(foregrounds(5, 7), "eettttt");
}

TEST_F(HighlightBarDrawing, ARowOutsideTheBarHighlightsNothing) {
  kBar.draw(t.ctx, 0);
  for (int row = 4; row <= 6; ++row) EXPECT_EQ(screen().cell(row, 10).bg, 2) << row;
}

}  // namespace
}  // namespace maildeck
