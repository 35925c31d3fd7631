/*
 * Drives the colour screen with queued keys at three levels: colorChange alone, colorChangeCommand
 * with its save, and the running application. The tests seed the five scheme entries or a set's
 * files, play keys through a closing Enter or Esc, then check the scheme, the tones, the cells
 * drawn and the bytes of the number file. The scheme in the context's state links the levels: the
 * screen changes it, the command writes it out, and later screens are drawn from it.
 */
#include "screen/color_change.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "screen/toolkit.h"
#include "testing/flow_fixture.h"

namespace maildeck::testing {
namespace {

using Entries = std::array<int, 5>;
// Digits and indexes are crossed for two colours: key 1 turns entry 2 (Text) and key 2 entry 1
// (Background), while keys 3 and 4 turn entries 3 and 4. Entry 0 has no key, yet it is saved with
// the rest.
constexpr Entries kDefaults{0, 1, 7, 15, 4};
// The screen takes an extended key as two characters: the first sounds the error tone, the second
// is the scan code, here 49, which turns the Text wheel from 7 to 8.
constexpr Key kAltN = Key::scan(49);  // its scan code is the character "1"

// Nine presses of 1 from 7 pass 8, wrap to 0 and end on 7 again. Highlight's default 4 lies
// outside its wheel: the first press gives 14, and seven more lead back to 14, not to 4.
TEST(ColorChange, KeysWheelTheColoursAndEnterOrEscEnds) {
  struct Case {
    const char* name;
    Entries start;
    std::vector<Key> keys;
    Entries end;
    // The check compares the whole list of tones, so a tone of another kind fails the case too.
    int errorTones;
  } cases[] = {
      {"1 nine times comes back to the same Text", kDefaults, keysOf("111111111\r"), kDefaults, 0},
      {"1 from 8 wraps to 0", {0, 1, 8, 15, 4}, keysOf("1\r"), {0, 1, 0, 15, 4}, 0},
      {"2 steps Background", kDefaults, keysOf("22\r"), {0, 3, 7, 15, 4}, 0},
      {"3 seven times comes back to 15", kDefaults, keysOf("3333333\r"), kDefaults, 0},
      {"3 once from 15 gives 11", kDefaults, keysOf("3\r"), {0, 1, 7, 11, 4}, 0},
      {"4 once from 4 gives 14", kDefaults, keysOf("4\r"), {0, 1, 7, 15, 14}, 0},
      {"4 never comes back to 4", kDefaults, keysOf("44444444\r"), {0, 1, 7, 15, 14}, 0},
      {"bright colours in their order", {0, 1, 7, 9, 9}, keysOf("3\r"), {0, 1, 7, 12, 9}, 0},
      {"Enter keeps every change", kDefaults, keysOf("1234\r"), {0, 2, 8, 11, 14}, 0},
      {"Esc puts all four back", {5, 3, 2, 10, 13}, keysOf("12341234\x1b"), {5, 3, 2, 10, 13}, 0},
      {"Esc at once changes nothing", kDefaults, keysOf("\x1b"), kDefaults, 0},
      {"other characters sound the error tone", kDefaults, keysOf("x59 \r"), kDefaults, 4},
      {"0 gives the four colours their defaults and keeps entry 0",
       {5, 3, 3, 10, 13},
       keysOf("0\r"),
       {5, 1, 7, 15, 4},
       0},
      {"the wheels turn on from the defaults", {0, 3, 3, 10, 13}, keysOf("1104\r"),
       {0, 1, 7, 15, 14}, 0},
      {"Esc after 0 puts the old colours back", {0, 3, 3, 10, 13}, keysOf("0\x1b"),
       {0, 3, 3, 10, 13}, 0},
      {"an arrow key is two characters, two tones", kDefaults, {kUp, kEnter}, kDefaults, 2},
      {"a scan code that reads as 1 still turns the wheel",
       kDefaults,
       {kAltN, kEnter},
       {0, 1, 8, 15, 4},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlowFixture f;
    f.state.scheme.entries = c.start;
    f.terminal.queue(c.keys);
    colorChange(f.ctx);
    // An empty queue shows that the closing key was reached and that no earlier key ended the
    // call.
    EXPECT_EQ(f.terminal.pending(), 0u);
    EXPECT_EQ(f.state.scheme.entries, c.end);
    EXPECT_EQ(f.tones(), std::vector<Tone>(static_cast<size_t>(c.errorTones), Tone::Error));
    EXPECT_EQ(f.screen().foreground(), c.end[2]);
    EXPECT_EQ(f.screen().background(), c.end[1]);
  }
}

TEST(ColorChange, DrawsOverTheReviewScreenAndShowsChangesInTheSwatches) {
  FlowFixture f;
  f.state.scheme.entries = {0, 2, 6, 13, 12};
  Screen& s = f.screen();
  // These colours are not in the scheme, so a cell found in 6 on 2 must have been drawn by the
  // screen under test.
  s.setColor(3, 5);
  // Each row gets its own letter, A in row 1 to Y in row 25, so the leftovers show which cells
  // were spared and whether a row has moved.
  for (int r = 1; r <= 25; ++r) repeatAt(s, r, 1, static_cast<uint8_t>('A' + r - 1), 80);
  f.terminal.keepScreens = true;
  f.type("1\r");
  colorChange(f.ctx);
  // One screen is kept for each key waited for: the first before 1 is handled, the second with its
  // effect and before Enter.
  ASSERT_EQ(f.terminal.screens.size(), 2u);
  const Screen& first = f.terminal.screens[0];

  using Cell = Screen::Cell;
  EXPECT_EQ(first.cell(1, 61), (Cell{201, 6, 2}));
  EXPECT_EQ(first.cell(1, 80), (Cell{187, 6, 2}));
  EXPECT_EQ(first.cell(11, 61), (Cell{200, 6, 2}));
  EXPECT_EQ(first.cell(11, 80), (Cell{188, 6, 2}));
  EXPECT_EQ(first.cell(6, 80), (Cell{186, 6, 2}));
  EXPECT_EQ(first.text(1, 62, 16), "\xcd Color Change \xcd");
  EXPECT_EQ(first.text(15, 1, 80), std::string(80, 'O'));  // nothing scrolled
  EXPECT_EQ(first.text(21, 26, 30), "Press 0 for the default colors");
  EXPECT_EQ(first.cell(21, 26).fg, 6);
  EXPECT_EQ(first.text(22, 26, 45), "Press 1 thru 4 to wheel through color choices");
  EXPECT_EQ(first.text(23, 26, 31), "Press <Enter> to set new colors");
  EXPECT_EQ(first.text(24, 26, 22), "Press <Esc> to go back");
  EXPECT_EQ(first.cell(24, 26).fg, 6);
  // Columns 28 to 36 of the bottom row are blanked, while the letters at 27 and 37 stay.
  EXPECT_EQ(first.text(25, 27, 11), "Y" + std::string(9, ' ') + "Y");
  EXPECT_EQ(first.text(23, 25, 1), "W");
  // Column 23 keeps its letter, which pins the right edge of the area cleared on the left.
  for (int r = 1; r <= 14; ++r) {
    EXPECT_EQ(first.text(r, 1, 23), std::string(22, ' ') + static_cast<char>('A' + r - 1)) << r;
    EXPECT_EQ(first.cell(r, 1), (Cell{' ', 6, 2})) << r;
  }

  const char* swatchRows[] = {
      "\xda\xc4\xbf", "\xb3\xdb\xb3 1 Text",     "\xc3\xc4\xb4", "\xb3\xdb\xb3 2 Background",
      "\xc3\xc4\xb4", "\xb3\xdb\xb3 3 Emphasis", "\xc3\xc4\xb4", "\xb3\xdb\xb3 4 Highlight",
      "\xc0\xc4\xd9"};
  for (int r = 2; r <= 10; ++r) {
    std::string row = swatchRows[r - 2];
    // Columns 62 to 79 lie inside the frame: one blank, then the row filled up to 17. The Text row
    // has 10 characters, so 7 blanks follow.
    EXPECT_EQ(first.text(r, 62, 18), " " + row + std::string(17 - row.size(), ' ')) << r;
    EXPECT_EQ(first.cell(r, 63), (Cell{static_cast<uint8_t>(row[0]), 7, 0})) << r;
    EXPECT_EQ(first.cell(r, 62).bg, 0) << r;
    EXPECT_EQ(first.cell(r, 79).bg, 0) << r;
  }
  struct Swatch {
    int row;
    int before;
    int after;
  } swatches[] = {{3, 6, 7}, {5, 2, 2}, {7, 13, 13}, {9, 12, 12}};
  // A swatch is a solid block whose foreground is the entry's value, even for Background. Key 1
  // takes Text from 6 to 7; the other three must be the same on both screens.
  for (const Swatch& w : swatches) {
    EXPECT_EQ(first.cell(w.row, 64), (Cell{219, static_cast<uint8_t>(w.before), 0})) << w.row;
    EXPECT_EQ(f.terminal.screens[1].cell(w.row, 64), (Cell{219, static_cast<uint8_t>(w.after), 0}))
        << w.row;
  }
  // Only the swatches show the new colour until the screen is left.
  EXPECT_EQ(f.terminal.screens[1].cell(24, 26).fg, 6);
}

// The file gets one entry a line in index order. Esc saves too: after 1234 and Esc the old values
// are written, and a Text equal to its Background goes out unchanged.
TEST(ColorChangeCommand, SavesTheSchemeAndRedrawsTheReviewScreen) {
  struct Case {
    Entries start;
    const char* keys;
    const char* file;
  } cases[] = {
      {kDefaults, "1\r", "0\r\n1\r\n8\r\n15\r\n4\r\n"},
      {kDefaults, "1234\x1b", "0\r\n1\r\n7\r\n15\r\n4\r\n"},
      // Unreadable colours (Text on a Background of the same colour) put right.
      {{3, 6, 6, 12, 12}, "0\r", "3\r\n1\r\n7\r\n15\r\n4\r\n"},
      {{3, 6, 6, 12, 12}, "0\x1b", "3\r\n6\r\n6\r\n12\r\n12\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    FlowFixture f;
    f.state.scheme.entries = c.start;
    f.type(c.keys);
    EXPECT_EQ(colorChangeCommand(f.ctx), Destination::review('B'));
    EXPECT_EQ(f.dir.bytes("DECK.RNI"), c.file);
  }
}

TEST(ColorChangeCommand, AFailedSaveKeepsTheColoursAndLeavesQuietlyForTheFrontMenu) {
  FlowFixture f;
  // An old file is needed to show that the failed replacement leaves its bytes alone, while the
  // scheme in memory already has Background 2.
  f.dir.write("DECK.RNI", "0\r\n1\r\n7\r\n15\r\n4\r\n");
  f.fs.fail(FaultyFileSystem::Op::Replace, ioerr::kDiskFull, "DECK.RNI");
  f.type("2\r");
  EXPECT_EQ(colorChangeCommand(f.ctx), Destination::frontMenu(3));
  EXPECT_EQ(f.state.scheme.entries, (Entries{0, 2, 7, 15, 4}));
  EXPECT_TRUE(f.tones().empty());
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(f.screen().text(r, 1, 80).find("ERROR"), std::string::npos) << r;
  }
  EXPECT_EQ(f.dir.bytes("DECK.RNI"), "0\r\n1\r\n7\r\n15\r\n4\r\n");
}

// A set with one free-style label, for the review screen to show.
void seedOneLabel(TempDir& dir) {
  // The file is two records of 320 bytes. Each replacement is as long as the stretch it replaces
  // (12 blanks and DD make 14), which keeps the second record in its place.
  std::string labels(320, '\0');
  labels.replace(0, 14, std::string(12, ' ') + "DD");
  std::string label(320, ' ');
  label.replace(0, 14, "NOTE        L ");
  label.replace(14, 5, "Hello");
  dir.write("DECK.PPU", labels + label);
  // Two entries of 16 bytes: 12 + 4, then 12 + 1 + 3. The explicit lengths are needed because
  // these literals begin with a zero byte, where a plain C string would end.
  dir.write("DECK.PND", std::string(12, ' ') + std::string("\0\0\x01\0", 4) + "NOTE        L" +
                            std::string("\0\x02\0", 3));
}

TEST(ColorChangeFromTheReviewScreen, RedrawsTheReviewScreenInTheNewColours) {
  TestApp app;
  seedOneLabel(app.dir());
  app.start();
  app.type("3");
  ASSERT_EQ(app.text(5, 28, 5), "Hello") << app.dump();
  app.press(kF2);
  EXPECT_EQ(app.text(1, 63, 14), " Color Change ");
  app.type("12");
  EXPECT_EQ(app.cell(5, 28).fg, 7);  // the review screen keeps the old colours meanwhile
  app.press(kEnter);
  // No number file was seeded, so the wheels start from the defaults: Text goes from 7 to 8 and
  // Background from 1 to 2.
  EXPECT_EQ(app.fileBytes("DECK.RNI"), "0\r\n2\r\n8\r\n15\r\n4\r\n");
  EXPECT_EQ(app.text(1, 61, 20).find("Color"), std::string::npos) << app.dump();
  EXPECT_EQ(app.text(5, 28, 5), "Hello");
  EXPECT_EQ(app.cell(5, 28), (Screen::Cell{'H', 8, 2}));
  EXPECT_EQ(app.text(2, 28, 10), "File: DECK");
  EXPECT_EQ(app.cell(2, 28).fg, 8);
  EXPECT_EQ(app.text(24, 28, 8), "   F2   ");
  // This key label is drawn reversed, so the new colours appear swapped: 2 on 8.
  EXPECT_EQ(app.cell(24, 28), (Screen::Cell{' ', 2, 8}));
  app.type("q");  // the front menu in the new colours too
  EXPECT_EQ(app.text(7, 33, 14), "***MAILDECK***");
  EXPECT_EQ(app.cell(7, 33).fg, 8);
  EXPECT_EQ(app.cell(7, 33).bg, 2);
}

TEST(ColorChangeFromTheReviewScreen, AFailedSaveLeavesQuietlyForTheFrontMenuOnItemThree) {
  TestApp app;
  seedOneLabel(app.dir());
  app.files().fail(FaultyFileSystem::Op::Replace, ioerr::kDiskFull, "DECK.RNI");
  app.start();
  app.type("3");
  app.press(kF2);
  app.type("1");
  app.press(kEnter);
  EXPECT_EQ(app.text(7, 33, 14), "***MAILDECK***") << app.dump();
  EXPECT_EQ(app.cell(14, 27).bg, 8);  // item 3 the bar, in the Text colour just chosen
  EXPECT_TRUE(app.tones().empty());
  // With no file to begin with, a failed replacement must not leave one behind.
  EXPECT_FALSE(app.dir().exists("DECK.RNI"));
  app.press(kEnter);  // item 3 again: the review screen, still in the new colours
  EXPECT_EQ(app.cell(5, 28), (Screen::Cell{'H', 8, 1}));
}

}  // namespace
}  // namespace maildeck::testing
