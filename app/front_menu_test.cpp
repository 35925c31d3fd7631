/*
 * Checks the title screen and the front menu cell by cell against pictures built here by hand, and
 * the menu's answers to keys. frontMenuRows() and titleRows() give 25 strings of 80 characters;
 * expectRows() compares the characters and expectMenuColours() the colours. runFrontMenu() returns
 * only when a key makes a choice, so its keys are queued before the call. FlowFixture serves such
 * direct calls, while TestApp runs the whole program where frames, timing or its end matter.
 * Screen rows and columns count from 1, the strings from 0.
 */
#include "app/front_menu.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "screen/toolkit.h"
#include "testing/flow_fixture.h"
#include "testing/harness.h"
#include "testing/test_context.h"

namespace maildeck {
namespace {

using testing::charRun;

using testing::FlowFixture;
using testing::TestApp;
using Kind = Destination::Kind;
using Rows = std::array<std::string, 25>;

// Box characters of code page 437.
const std::string kTL = "\xC9", kTR = "\xBB", kBL = "\xC8", kBR = "\xBC";
const std::string kH = "\xCD", kV = "\xBA";
const std::string kTeeDown = "\xCB", kTeeUp = "\xCA", kTeeRight = "\xCC", kTeeLeft = "\xB9";
const std::string kCross = "\xCE";

// A count of zero or less gives an empty string.
std::string rep(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Two columns of number and 28 of label fill the 30 columns between the frame's sides.
const std::array<std::string, 7> kNumbers = {" 1", " 2", " 3", " 4", " 5", " 6", " 7"};
const std::array<std::string, 7> kLabels = {
    "  CREATE A FREE STYLE LABEL ", "  CREATE AN ADDRESS LABEL   ", "  REVIEW, EDIT OR PRINT     ",
    "  PRINT MAILING LISTS       ", "  CREATE LABEL CATEGORIES   ", "  CHANGE LABEL FILE         ",
    "  QUIT MAILDECK             ",
};

// The front menu as the user sees it, row by row, from columns 24 to 55.
Rows frontMenuRows(const std::string& baseName) {
  Rows rows;
  rows.fill(charRun(' ', 80));
  // The middle part must be 32 characters wide, since 23 + 32 + 25 makes the 80 of a row.
  auto put = [&](int row, const std::string& middle) {
    rows[row - 1] = charRun(' ', 23) + middle + charRun(' ', 25);
  };
  put(5, kTL + kTeeDown + rep(kH, 28) + kTeeDown + kTR);
  // Blank rows first, then the two title lines over rows 7 and 8; the other way round the titles
  // would be wiped.
  for (int r = 6; r <= 9; ++r) put(r, kV + kV + charRun(' ', 28) + kV + kV);
  put(7, kV + kV + charRun(' ', 7) + "***MAILDECK***" + charRun(' ', 7) + kV + kV);
  put(8, kV + kV + charRun(' ', 4) + "MAILING LIST MANAGER" + charRun(' ', 4) + kV + kV);
  put(10, kTeeRight + kTeeUp + rep(kH, 28) + kTeeUp + kTeeLeft);
  for (int r = 11; r <= 19; ++r) put(r, kV + charRun(' ', 30) + kV);
  // Item n stands on row 11 + n, so the items take rows 12 to 18, and rows 11 and 19 stay blank.
  for (int n = 1; n <= 7; ++n) put(11 + n, kV + kNumbers[n - 1] + kLabels[n - 1] + kV);
  std::string current = "CURRENT FILE: " + baseName;
  // The rule shrinks as the name grows: "CURRENT FILE: DECK" is 18 characters, so 5 + 18 + 7 fills
  // the 30 between the corners. This holds for names of up to 11 characters; a longer one would
  // make the expected row too wide.
  put(20, kBL + rep(kH, 5) + current + rep(kH, 25 - static_cast<int>(current.size())) + kBR);
  return rows;
}

template <typename S>
void expectRows(const S& screen, const Rows& rows) {
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(screen.text(r, 1, 80), rows[r - 1]) << "row " << r;
}

// Every cell in Text on Background, but the item numbers in Emphasis and the
// highlighted item as a Text bar with its number in Highlight.
template <typename S>
void expectMenuColours(const S& screen, const ColourScheme& scheme, int highlighted) {
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      int fg = scheme.text(), bg = scheme.background();
      // The bar covers the full 30 columns of an item, 25 to 54, of which 25 and 26 hold the
      // number.
      bool item = r >= 12 && r <= 18 && c >= 25 && c <= 54;
      bool number = item && c <= 26;
      if (item && r == 11 + highlighted) {
        fg = number ? scheme.highlight() : scheme.background();
        bg = scheme.text();
      } else if (number) {
        fg = scheme.emphasis();
      }
      const Screen::Cell& cell = screen.cell(r, c);
      // The first wrong cell ends this helper, which spares a report for each of 2000 cells, but
      // the calling test goes on.
      ASSERT_EQ(cell.fg, fg) << "row " << r << " col " << c;
      ASSERT_EQ(cell.bg, bg) << "row " << r << " col " << c;
    }
  }
}

TEST(FrontMenu, DrawsTheFrameItemsAndCurrentFileInTheDefaultColours) {
  FlowFixture f;
  // Typing 7 leaves the menu without moving the highlight, so the screen afterwards still shows
  // the item it was started with.
  f.type("7");
  runFrontMenu(f.ctx, 3);
  expectRows(f.screen(), frontMenuRows("DECK"));
  expectMenuColours(f.screen(), ColourScheme{}, 3);
  EXPECT_EQ(f.screenState.menuRow, 14);
  // The current-file line is ended.
  EXPECT_EQ(f.screen().row(), 21);
  EXPECT_EQ(f.screen().col(), 1);
}

TEST(FrontMenu, UsesTheSchemeForEveryRoleAndHighlightsTheNamedItem) {
  FlowFixture f;
  // Five different values, none shared between roles, so a colour taken from the wrong entry shows
  // up.
  f.state.scheme.entries = {0, 2, 6, 13, 12};
  f.state.baseName = "CLIENTS";
  // The same screen is used for all seven items, so each call must also paint over the bar left by
  // the one before.
  for (int item = 1; item <= 7; ++item) {
    SCOPED_TRACE(item);
    f.type("7");
    runFrontMenu(f.ctx, item);
    expectRows(f.screen(), frontMenuRows("CLIENTS"));
    expectMenuColours(f.screen(), f.state.scheme, item);
    EXPECT_EQ(f.screenState.menuRow, 11 + item);
    // The menu has to leave the pen in the text colours, not in those of the bar or the numbers.
    EXPECT_EQ(f.screen().foreground(), 6);
    EXPECT_EQ(f.screen().background(), 2);
  }
}

TEST(FrontMenu, MovingTheHighlightRedrawsOnlyTheItems) {
  FlowFixture f;
  f.type("7");
  runFrontMenu(f.ctx, 3);
  Screen& s = f.screen();
  // Marks in every cell outside the items must survive a move.
  s.setColor(3, 5);
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      if (r < 12 || r > 18 || c < 25 || c > 54) printAt(s, r, c, "#");
    }
  }
  drawMenuItems(f.ctx, 5);
  Rows rows = frontMenuRows("DECK");
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      bool item = r >= 12 && r <= 18 && c >= 25 && c <= 54;
      if (item) {
        ASSERT_EQ(s.cell(r, c).ch, static_cast<uint8_t>(rows[r - 1][c - 1])) << r << "," << c;
      } else {
        ASSERT_EQ(s.cell(r, c), (Screen::Cell{'#', 3, 5})) << r << "," << c;
      }
    }
  }
  // Item 5 is on row 16. Its number is in columns 25 and 26, and its label starts with two blanks,
  // so the first letter is in column 29. Item 3, on row 14, must be back in the plain colours.
  EXPECT_EQ(s.cell(16, 25), (Screen::Cell{' ', 4, 7}));
  EXPECT_EQ(s.cell(16, 26), (Screen::Cell{'5', 4, 7}));
  EXPECT_EQ(s.cell(16, 29), (Screen::Cell{'C', 1, 7}));
  EXPECT_EQ(s.cell(14, 26), (Screen::Cell{'3', 15, 1}));
  EXPECT_EQ(s.cell(14, 29), (Screen::Cell{'R', 7, 1}));
  EXPECT_EQ(f.screenState.menuRow, 16);
  EXPECT_EQ(s.foreground(), 7);
  EXPECT_EQ(s.background(), 1);
}

// One run of the menu. The keys must end with one that makes a choice, or the menu would go on
// waiting; flashes counts the refused keys before it.
struct KeyCase {
  const char* name;
  int startItem;
  std::vector<Key> keys;
  Destination expected;
  int flashes;
};

std::vector<Key> keys(std::string_view text) { return testing::keysOf(text); }
// Takes the first list by value and appends to that copy; the table uses it to put Enter, which is
// not text, after typed characters.
std::vector<Key> then(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Indexed by item number, with an empty entry at 0 so that kItem[3] is where item 3 leads.
const Destination kItem[8] = {
    {},
    Destination::of(Kind::FreeStyleEntry),
    Destination::of(Kind::AddressEntry),
    Destination::review('A'),
    Destination::of(Kind::MailingList),
    Destination::of(Kind::CategoryNames),
    Destination::of(Kind::ChangeFile),
    Destination::quit(),
};

TEST(FrontMenu, KeyTable) {
  const Key enter = kEnter;
  // A refused key must leave the highlight alone, so the closing Enter still picks the starting
  // item. A dot does nothing and costs no flash, unlike 8. The round trip goes from 3 through 4,
  // 5, 6, 7, 1 and 2 back to 3.
  const std::vector<KeyCase> cases = {
      {"1", 3, keys("1"), kItem[1], 0},
      {"2", 3, keys("2"), kItem[2], 0},
      {"3", 3, keys("3"), kItem[3], 0},
      {"4", 3, keys("4"), kItem[4], 0},
      {"5", 3, keys("5"), kItem[5], 0},
      {"6", 3, keys("6"), kItem[6], 0},
      {"7", 3, keys("7"), kItem[7], 0},
      {"Esc", 3, keys("\x1b"), kItem[7], 0},
      {"digit from another item", 6, keys("2"), kItem[2], 0},
      {"Enter on 1", 1, {enter}, kItem[1], 0},
      {"Enter on 2", 2, {enter}, kItem[2], 0},
      {"Enter on 3", 3, {enter}, kItem[3], 0},
      {"Enter on 4", 4, {enter}, kItem[4], 0},
      {"Enter on 5", 5, {enter}, kItem[5], 0},
      {"Enter on 6", 6, {enter}, kItem[6], 0},
      {"Enter on 7", 7, {enter}, kItem[7], 0},
      {"Home", 5, {kHome, enter}, kItem[1], 0},
      {"End", 2, {kEnd, enter}, kItem[7], 0},
      {"Up", 3, {kUp, enter}, kItem[2], 0},
      {"Left", 3, {kLeft, enter}, kItem[2], 0},
      {"Down", 3, {kDown, enter}, kItem[4], 0},
      {"Right", 3, {kRight, enter}, kItem[4], 0},
      {"Up on 1 wraps to 7", 1, {kUp, enter}, kItem[7], 0},
      {"Left on 1 wraps to 7", 1, {kLeft, enter}, kItem[7], 0},
      {"Down on 7 wraps to 1", 7, {kDown, enter}, kItem[1], 0},
      {"Right on 7 wraps to 1", 7, {kRight, enter}, kItem[1], 0},
      {"round trip", 3, {kDown, kDown, kDown, kDown, kDown, kDown, kDown, enter}, kItem[3], 0},
      {"dot is ignored", 4, then(keys("..."), {enter}), kItem[4], 0},
      {"8", 3, then(keys("8"), {enter}), kItem[3], 1},
      {"9", 5, then(keys("9"), {enter}), kItem[5], 1},
      {"0", 3, then(keys("0"), {enter}), kItem[3], 1},
      // The letters whose codes match the arrow and Home/End scan codes.
      {"GHKMOP", 3, then(keys("GHKMOP"), {enter}), kItem[3], 6},
      {"ghkmop", 4, then(keys("ghkmop"), {enter}), kItem[4], 6},
      {"other characters", 3, then(keys(" q\t\x08\xE1"), {enter}), kItem[3], 5},
      {"zero character", 3, {Key::character(0), enter}, kItem[3], 1},
      {"Ctrl+J is no Enter", 5, {Key::character(10), enter}, kItem[5], 1},
      {"F1", 3, {kF1, enter}, kItem[3], 1},
      {"other extended keys",
       2,
       {kF3, kPgUp, kPgDn, kIns, kDel, Key::scan(115), enter},
       kItem[2],
       6},
      // Extended keys count by their scan code only, never as characters.
      {"scan codes of digits, Enter and Esc",
       3,
       {Key::scan('1'), Key::scan('7'), Key::scan(13), Key::scan(27), Key::scan('.'), enter},
       kItem[3],
       5},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    FlowFixture f;
    f.terminal.queue(c.keys);
    double start = f.clock.now();
    Destination d = runFrontMenu(f.ctx, c.startItem);
    EXPECT_EQ(d, c.expected);
    // Every queued key was read, so the menu did not return before the last one.
    EXPECT_EQ(f.terminal.pending(), 0u);
    // Keys queued this way each get a tone of their own, while the storm further down arrives at
    // one instant and gets a single one.
    EXPECT_EQ(f.tones(), std::vector<Tone>(static_cast<size_t>(c.flashes), Tone::Error));
    // A flash holds the menu for 0.2 seconds, so the six refused keys of "GHKMOP" take 1.2, and
    // accepted keys take no time.
    EXPECT_NEAR(f.clock.now() - start, 0.2 * c.flashes, 1e-9);
  }
}

TEST(FrontMenu, MenuRowFollowsTheHighlight) {
  FlowFixture f;
  f.press(kHome);
  f.type(".");
  f.press(kUp);
  f.type("7");
  runFrontMenu(f.ctx, 3);
  // Home goes to 1, the dot changes nothing and Up wraps to 7, which is row 11 + 7.
  EXPECT_EQ(f.screenState.menuRow, 18);
  expectMenuColours(f.screen(), ColourScheme{}, 7);
}

TEST(FrontMenu, AnUnexpectedKeyFlashesOnRowTwentyOneAndChangesNothingElse) {
  TestApp app;
  app.keepFrames();
  app.start();
  // A copy, because the key press below changes the screen itself.
  Screen before = app.screen();
  double start = app.now();
  // Also the index of the first frame drawn after this point, which is the one with the flash.
  size_t framesBefore = app.frames().size();
  app.press(kF1);
  EXPECT_EQ(app.tones(), std::vector<Tone>{Tone::Error});
  EXPECT_NEAR(app.now() - start, 0.2, 1e-9);

  std::vector<FakeTerminal::Frame> frames = app.frames();
  // At least two: one showing the word and one with it blanked again.
  ASSERT_GE(frames.size(), framesBefore + 2);
  const FakeTerminal::Frame& flash = frames[framesBefore];
  EXPECT_EQ(flash.screen.text(21, 27, 5), "ERROR");
  EXPECT_EQ(flash.screen.cell(21, 27).fg, 14);
  EXPECT_EQ(flash.screen.cell(21, 27).bg, 1);
  EXPECT_DOUBLE_EQ(flash.time, start);
  EXPECT_NEAR(frames.back().time - flash.time, 0.2, 1e-9);

  // Every character and background as before; the foreground too, but where the
  // word was blanked.
  const Screen& after = app.screen();
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      ASSERT_EQ(after.cell(r, c).ch, before.cell(r, c).ch) << r << "," << c;
      ASSERT_EQ(after.cell(r, c).bg, before.cell(r, c).bg) << r << "," << c;
      // The five cells of the word may keep the flash's foreground, which cannot be seen on a
      // blank; their character and background were compared above.
      if (r == 21 && c >= 27 && c <= 31) continue;
      ASSERT_EQ(after.cell(r, c).fg, before.cell(r, c).fg) << r << "," << c;
    }
  }
  // Still on item 3, and still waiting.
  EXPECT_FALSE(app.ended());
  app.press(kEnd);
  // End has moved the bar to item 7 on row 18, whose number is now in the highlight colour.
  EXPECT_EQ(app.cell(18, 25).fg, 4);
  app.press(kEnter);
  EXPECT_TRUE(app.ended());
}

// A storm of keys the menu refuses, all arrived before the menu reads the
// first: only the last of them, with nothing behind it, has the tone and the
// flash, and an Esc typed five seconds later quits the moment it arrives. The
// keys after it are never read.
TEST(FrontMenu, AStormOfRefusedKeysHoldsNothingUpAndHasOneTone) {
  TestApp app;
  app.start();
  const double menu = app.now();
  std::vector<Key> storm;
  // A character and an extended key in turn, both of which the menu refuses.
  for (int i = 0; i < 2000; ++i) storm.push_back(i % 2 == 0 ? Key::character('8') : kF1);
  // All 2000 get the same arrival time, so each but the last has another key waiting behind it.
  app.terminal().queueAt(menu, storm);
  app.terminal().queueAt(menu + 5, {kEsc, kEsc, kEsc, Key::character('7')});
  // No new key is given; the program just runs on with those already queued.
  app.press(std::vector<Key>{});
  ASSERT_TRUE(app.ended());
  EXPECT_EQ(app.outcome().status, 0);
  EXPECT_EQ(app.tones(), std::vector<Tone>{Tone::Error});
  // At 0.2 seconds a flash, 2000 of them would take 400 seconds, and the Esc would be answered
  // long after its arrival.
  EXPECT_NEAR(app.now(), menu + 5, 1e-9);
  const std::vector<FakeTerminal::Taken> taken = app.terminal().taken();
  // The whole storm and one Esc were read. The two further Escs and the 7 stay behind, as the
  // pending count of 3 confirms.
  ASSERT_EQ(taken.size(), storm.size() + 1);
  EXPECT_EQ(taken.back().key, kEsc);
  EXPECT_EQ(app.terminal().pending(), 3u);
}

Rows titleRows() {
  Rows rows;
  rows.fill(charRun(' ', 80));
  // The lattice must be 63 characters wide, since 8 + 63 + 9 makes 80.
  auto put = [&](int row, const std::string& lattice) {
    rows[row - 1] = charRun(' ', 8) + lattice + charRun(' ', 9);
  };
  put(4, kTL + rep(kTeeDown, 61) + kTR);
  // The full lattice goes down first, and rows 10 to 15 are then replaced by the window; its edges
  // would be lost in the opposite order.
  for (int r = 5; r <= 20; ++r) put(r, kTeeRight + rep(kCross, 61) + kTeeLeft);
  put(10, kTeeRight + rep(kCross, 11) + rep(kTeeUp, 39) + rep(kCross, 11) + kTeeLeft);
  put(15, kTeeRight + rep(kCross, 11) + rep(kTeeDown, 39) + rep(kCross, 11) + kTeeLeft);
  // The window's inside: 1 + 10 + 1 + 39 + 1 + 10 + 1 is again 63, with the blank part in columns
  // 21 to 59.
  for (int r = 11; r <= 14; ++r) {
    put(r, kTeeRight + rep(kCross, 10) + kTeeLeft + charRun(' ', 39) + kTeeRight + rep(kCross, 10) +
               kTeeLeft);
  }
  put(21, kBL + rep(kTeeUp, 61) + kBR);
  return rows;
}

TEST(TitleScreen, IsALatticeWithAWindowInTheMiddle) {
  FlowFixture f;
  // Set to another value beforehand, so that the border of 1 checked at the end must come from
  // drawTitleScreen().
  f.screen().setBorder(0);
  f.state.scheme.entries = {0, 2, 6, 13, 12};
  drawTitleScreen(f.ctx);
  expectRows(f.screen(), titleRows());
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      // The whole screen, blank margins and window included, is in the scheme's text and
      // background colours.
      ASSERT_EQ(f.screen().cell(r, c).fg, 6) << r << "," << c;
      ASSERT_EQ(f.screen().cell(r, c).bg, 2) << r << "," << c;
    }
  }
  EXPECT_EQ(f.screen().border(), 1);
}

}  // namespace
}  // namespace maildeck
