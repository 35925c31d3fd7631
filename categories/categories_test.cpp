/*
 * Checks the category box, the reading of typed digits into flags, the entry loop and the display
 * of a label's categories. Most tests run on a fixture that fills the screen with '#', so a cell
 * still showing '#' proves the code left it alone. Keys are queued before the call that reads
 * them, so each script must end with a key that makes the call return. Results are then read from
 * the returned value, the screen cells and the recorded tones.
 */
#include "categories/categories.h"

#include <gtest/gtest.h>

#include "data/record.h"
#include "screen/toolkit.h"
#include "testing/flow_fixture.h"

namespace maildeck::testing {
namespace {

using namespace std::string_literals;

// The literal is split before "Categories" because a \x escape takes in every hex digit after it,
// and "Ca" would be read as part of the last one. Both edges are 22 columns wide: here 2 + 1 + 4 +
// 10 + 4 + 1.
const std::string kTopEdge =
    "  \xDA\xC4\xC4\xC4\xC4"
    "Categories\xC4\xC4\xC4\xC4\xBF";
const std::string kBottomEdge = "  \xC0" + std::string(18, '\xC4') + "\xD9";
const std::string kRedo = ": Same category used twice. Please Redo";

class CategoriesTest : public ::testing::Test {
 protected:
  CategoriesTest() {
    // A mark in every cell, so what was written, and what was not, shows.
    for (int row = 1; row <= Screen::kRows; ++row) {
      f.screen().locate(row, 1);
      f.screen().repeat('#', Screen::kCols);
    }
    // The digits field, as a new label shows it.
    f.screen().locate(19, 41);
    // Entry starts from what the screen shows, so marks left here would be taken as typed text.
    f.screen().repeat(' ', 9);
  }

  // Stores the bytes as category k's name, as the names editor would.
  void storeName(int k, std::string_view bytes) {
    // The whole header is read, changed and written back, so names stored by earlier calls
    // survive.
    HeaderRecord header = f.files.readHeader();
    header.set(HeaderRecord::categoryName(k), bytes);
    f.files.writeHeader(header);
  }

  FlowFixture f;
};

TEST_F(CategoriesTest, BoxShowsTheStoredNamesInAFrame) {
  storeName(1, "Friends");
  storeName(9, "ABCDEFGHIJKLMN");
  drawCategoryBox(f.ctx);

  EXPECT_EQ(f.text(15, 1, 23), kTopEdge + "#");
  // Three blanks, the digit, a blank and a 14-column name make 19 columns, so column 20 keeps its
  // mark.
  EXPECT_EQ(f.text(16, 1, 20), "   1 Friends       #");
  // A name never stored is zero bytes, drawn as they are.
  EXPECT_EQ(f.text(18, 1, 20), "   3 " + std::string(14, '\0') + "#");
  EXPECT_EQ(f.text(24, 1, 20), "   9 ABCDEFGHIJKLMN#");
  EXPECT_EQ(f.text(25, 1, 23), kBottomEdge + "#");
  // Nothing scrolled, and no side edges were drawn.
  EXPECT_EQ(f.text(1, 1, 80), std::string(80, '#'));
  EXPECT_EQ(f.text(16, 20, 3), "###");
}

TEST_F(CategoriesTest, BoxReadsTheNamesAgainEachTime) {
  storeName(2, "Old");
  drawCategoryBox(f.ctx);
  storeName(2, "New");
  drawCategoryBox(f.ctx);
  EXPECT_EQ(f.text(17, 1, 19), "   2 New           ");
}

TEST_F(CategoriesTest, BoxIsDrawnInTheCurrentColours) {
  f.screen().setColor(7, 1);
  drawCategoryBox(f.ctx);
  // A frame corner, the first cell of a name never stored, and the last cell of the bottom edge.
  for (auto [row, col] : {std::pair{15, 3}, {20, 6}, {25, 22}}) {
    EXPECT_EQ(f.screen().cell(row, col).fg, 7);
    EXPECT_EQ(f.screen().cell(row, col).bg, 1);
  }
}

// An empty flag string is a valid answer meaning no category, while nullopt means a doubled digit.
// For "31" the highest digit is 3, so three flags come back: T for 1, F for 2, T for 3.
TEST(CategoryFlags, FlagStringOfTypedText) {
  struct Case {
    std::string_view typed;
    std::optional<std::string> flags;
  } cases[] = {
      {"31", "TFT"},
      {"9", "FFFFFFFFT"},
      {"", ""},
      {"1 2 3", "TTT"},
      {"2 5 9", "FTFFTFFFT"},
      {"987654321", "TTTTTTTTT"},
      {"  5", "FFFFT"},
      {"0", ""},
      {"00", ""},  // 0 is no category, so it can't be doubled
      {"abc", ""},
      {"10", "T"},
      {"4a4", std::nullopt},
      {"1 1", std::nullopt},
      {"12321", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(flagStringOf(c.typed), c.flags) << '"' << c.typed << '"';
  }
}

TEST_F(CategoriesTest, EntryDrawsTheBoxAndGivesTheFlagString) {
  f.type("31\r");
  EXPECT_EQ(categoryEntry(f.ctx), "TFT");
  EXPECT_EQ(f.text(15, 1, 22), kTopEdge);
  EXPECT_EQ(f.text(19, 41, 10), "31       #");
  EXPECT_EQ(f.tones(), std::vector<Tone>{});
}

TEST_F(CategoriesTest, EntryStartsFromWhatIsShown) {
  printAt(f.screen(), 19, 41, "25       ");
  // End puts the cursor after "25", so the 9 is added to it and the flags cover 2, 5 and 9.
  f.press(kEnd);
  f.type("9\r");
  EXPECT_EQ(categoryEntry(f.ctx), "FTFFTFFFT");
}

TEST_F(CategoriesTest, DoubledDigitIsRejectedAndLeftForCorrection) {
  f.type("4a4\r");
  // A rejected entry goes back to the field, so without this Esc the loop would still be waiting
  // for a key.
  f.press(kEsc);
  EXPECT_EQ(categoryEntry(f.ctx), std::nullopt);
  EXPECT_EQ(f.tones(), std::vector<Tone>{Tone::Error});
  // Columns 28-77 hold the message and nothing else.
  EXPECT_EQ(f.text(21, 27, 52), "#4a4" + kRedo + std::string(50 - 3 - kRedo.size(), ' ') + "#");
  EXPECT_EQ(f.text(19, 41, 9), "4a4      ");
}

TEST_F(CategoriesTest, CorrectedEntryClearsTheMessage) {
  f.type("4a4\r");
  f.press(kHome);
  // Deleting the first 4 leaves "a4", where the letter is ignored and 4 alone gives FFFT.
  f.press(kDel);
  f.type("\r");
  EXPECT_EQ(categoryEntry(f.ctx), "FFFT");
  EXPECT_EQ(f.tones(), std::vector<Tone>{Tone::Error});
  // The message row is cleared before the flags are looked at, so an accepted entry wipes the old
  // message too.
  EXPECT_EQ(f.text(21, 27, 52), "#" + std::string(50, ' ') + "#");
}

TEST_F(CategoriesTest, ASecondRejectionLeavesNoTailOfTheFirst) {
  f.type(" 7 7  \r");
  f.press(kHome);
  f.press(kF4);
  f.type("11\r");
  f.press(kEsc);
  EXPECT_EQ(categoryEntry(f.ctx), std::nullopt);
  // The first message is longer than this one, so its end would still show if the row were not
  // cleared between them.
  EXPECT_EQ(f.text(21, 28, 50), "11" + kRedo + std::string(50 - 2 - kRedo.size(), ' '));
  EXPECT_EQ(f.tones(), (std::vector<Tone>{Tone::Error, Tone::Error}));
}

TEST_F(CategoriesTest, EscAndUpCancelWithoutTouchingTheMessageRow) {
  for (Key cancel : {kEsc, kUp}) {
    f.type("12");
    f.press(cancel);
    EXPECT_EQ(categoryEntry(f.ctx), std::nullopt);
    // Cancelling returns before the message row is cleared, so the marks there must be intact.
    EXPECT_EQ(f.text(21, 20, 61), std::string(61, '#'));
  }
}

TEST_F(CategoriesTest, ShowLabelCategoriesMarksAndListsThem) {
  struct Case {
    std::string_view flags;
    std::string_view marks;  // column 21 of rows 16-24
    std::string_view digits;
  } cases[] = {
      // clang-format off
      {"FTFFTFFFT", "_/__/___/", "259      "},
      {"TFT      ", "/_/______", "13       "},
      {"         ", "_________", "         "},
      {"TTTTTTTTT", "/////////", "123456789"},
      {"tFxT F  T", "___/____/", "49       "},  // only "T" counts
      // clang-format on
  };
  // The cases share one screen, so each must also blank the check marks of the one before: the
  // second has to remove those of 5 and 9.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    // Old text fills the digits field, to show that the digits are padded with blanks over its
    // full width.
    printAt(f.screen(), 19, 41, "XXXXXXXXX");
    showLabelCategories(f.ctx, c.flags);
    for (int k = 1; k <= 9; ++k) {
      // 251 is the check mark in code page 437; a category not chosen must hold a written blank,
      // not the '#' of the fixture.
      uint8_t want = c.marks[k - 1] == '/' ? 251 : ' ';
      EXPECT_EQ(f.screen().cell(15 + k, 21).ch, want) << "category " << k;
      EXPECT_EQ(f.text(15 + k, 20, 1) + f.text(15 + k, 22, 1), "##");
    }
    EXPECT_EQ(f.text(19, 41, 10), std::string(c.digits) + "#");
  }
}

}  // namespace
}  // namespace maildeck::testing
