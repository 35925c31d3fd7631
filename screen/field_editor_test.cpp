#include "screen/field_editor.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <variant>

#include "testing/flow_fixture.h"

namespace maildeck::testing {
namespace {

// A key pressed several times over.
struct Times {
  Key key;
  int n;
};
using Step = std::variant<std::string_view, Key, Times>;

// Flattens mixed steps into one list and keeps their order. Text gives one key for each character,
// so a Right, a Times of two Lefts and the text "ab" become five keys.
std::vector<Key> keys(std::initializer_list<Step> steps) {
  std::vector<Key> out;
  for (const Step& step : steps) {
    if (const auto* text = std::get_if<std::string_view>(&step)) {
      for (Key key : keysOf(*text)) out.push_back(key);
    } else if (const auto* key = std::get_if<Key>(&step)) {
      out.push_back(*key);
    } else {
      const Times& t = std::get<Times>(step);
      out.insert(out.end(), t.n, t.key);
    }
  }
  return out;
}

// Where the cursor stood, and how it looked, each time the editor waited.
struct CursorSeen {
  int row;
  int col;
  bool visible;
  bool underline;
};

class WatchingTerminal : public ScriptTerminal {
 public:
  // Relies on the screen being presented once for each key waited for, after the editor has placed
  // the cursor.
  void present(const Screen& screen) override {
    ScriptTerminal::present(screen);
    seen.push_back({screen.row(), screen.col(), screen.cursorVisible(), screen.underlineCursor()});
  }
  // Grows through all the calls of one test and is not cleared between them; the last element
  // belongs to the latest wait.
  std::vector<CursorSeen> seen;
};

// The field covers columns 20 to 27, so column 28 is the position past the end, which the cases
// count as cursor 8.
constexpr int kRow = 10;
constexpr int kCol = 20;
constexpr int kWidth = 8;
constexpr ActiveField kField{kRow, kCol, kWidth};
// The two pairs differ in foreground and background, so a cell's colours tell whether the editor
// has rewritten it.
constexpr int kShownFg = 14, kShownBg = 0;   // how the caller drew the field's content
constexpr int kTypingFg = 7, kTypingBg = 1;  // the colours set for typing

// A context with a terminal that watches the cursor.
class FieldEditorTest : public ::testing::Test {
 protected:
  FieldEditorTest() {
    // Something in every cell, so a stray write anywhere shows.
    for (int row = 1; row <= Screen::kRows; ++row) {
      screen().locate(row, 1);
      for (int col = 1; col <= Screen::kCols; ++col)
        screen().put(static_cast<uint8_t>('A' + col % 26));
    }
  }

  Screen& screen() { return t.console.screen(); }

  // Draws the text as the field's content, blank-padded to the width.
  void show(std::string_view text, const ActiveField& field = kField) {
    std::string padded(text);
    // Cuts as well as pads: the text becomes exactly as wide as the field, so drawing it touches
    // no cell outside.
    padded.resize(field.width, ' ');
    screen().setColor(kShownFg, kShownBg);
    screen().locate(field.row, field.col);
    screen().print(padded);
    // The editor writes in whatever colours are current, so the typing colours have to be set
    // after the content is drawn.
    screen().setColor(kTypingFg, kTypingBg);
  }

  std::string edit(const std::vector<Key>& script,
                   std::optional<std::string_view> repeat = std::nullopt,
                   const ActiveField& field = kField) {
    // The script must hold a key that ends the call, because the editor goes on waiting after
    // every other key.
    terminal.queue(script);
    return editField(ctx, field, repeat);
  }

  std::string cells() { return screen().text(kRow, kCol, kWidth); }
  // The cursor at the last wait, counted from the field's first cell.
  int cursor() { return terminal.seen.back().col - kCol; }
  // Takes the tones away from the speaker, so a test that loops sees just those sounded since it
  // last asked.
  std::vector<Tone> tones() { return t.speaker.take(); }

  // The order of these members matters: fs needs the path of dir, t is built from terminal and fs,
  // and ctx refers into t. Members are built in the order declared and destroyed in reverse.
  TempDir dir;
  PosixFileSystem fs{dir.path().string()};
  WatchingTerminal terminal;
  TestContext t{terminal, fs};
  Context& ctx = t.ctx;
};

// Each case shows a text, presses its keys, then Esc; the field's cells, the
// cursor (8 is the position past the end) and the tones are checked.
struct KeyCase {
  const char* name;
  std::string_view shown;
  std::vector<Key> keys;
  // Holds all eight cells with their blanks, as it is compared with the full width of the field.
  std::string_view cells;
  // The position at the wait for the closing Esc, which is after every key of the case has been
  // handled.
  int cursor;
  std::vector<Tone> tones;
};

// Lets a failure report show the case by its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const KeyCase& c) { return os << c.name; }

const Tone E = Tone::Error;
const Tone N = Tone::Notice;

// In "abcdefgh" with Right and X, the last cell is not blank, so the notice tone sounds; b to g
// move over, h falls off, X goes in at 1 and the cursor ends at 2. Right stops at 7, so the cases
// reach 8 by typing or by End. The literal after \xa4 is split because a hex escape would swallow
// the letters a to f that follow.
const KeyCase kKeyCases[] = {
    // Typing: there is no overwrite mode.
    {"TypeIntoBlankField", "", keys({"abc"}), "abc     ", 3, {}},
    {"InsertShiftsTheRestRight", "abcd", keys({kRight, kRight, "X"}), "abXcd   ", 3, {}},
    {"InsertIntoFullFieldDropsLastWithNotice", "abcdefgh", keys({kRight, "X"}), "aXbcdefg", 2, {N}},
    {"EveryInsertIntoFullFieldWarns", "abcdefgh", keys({"XY"}), "XYabcdef", 2, {N, N}},
    {"TypingTheLastCellGoesPastTheEnd", "", keys({"abcdefgh"}), "abcdefgh", 8, {}},
    {"TypingPastTheEndIsRefused", "", keys({"abcdefghij"}), "abcdefgh", 8, {E, E}},
    {"SpaceAndBraceAreTyped", "ab", keys({" }"}), " }ab    ", 2, {}},
    // Code page 437's letters and signs: é, Ü, ß, ½ and the no-break space.
    {"LettersBeyondAsciiAreTyped", "", keys({"Jos\x82\x9a\xe1\xab\xff"}), "Jos\x82\x9a\xe1\xab\xff", 8,
     {}},
    {"ALetterBeyondAsciiIntoAFullFieldWarns", "abcdefgh", keys({"\xa4"}), "\xa4" "abcdefg", 1, {N}},
    {"ALetterWithoutAByteIsRefused", "ab", keys({"x", kUnknownCharacter, "y"}), "xyab    ", 2, {E}},
    {"ALetterWithoutAByteIsRefusedPastTheEnd", "abcdefgh", keys({kEnd, kUnknownCharacter}),
     "abcdefgh", 8, {E}},
    // Backspace.
    {"BackspaceAtFirstCellStillDeletes", "abc", keys({kBackspace}), "bc      ", 0, {E}},
    {"BackspaceDeletesLeftOfCursor", "abcd", keys({kRight, kRight, kBackspace}), "acd     ", 1, {}},
    {"BackspacePastTheEndTakesLastChar", "abcdefgh", keys({kEnd, kBackspace}), "abcdefg ", 7, {}},
    // Left and Right.
    {"LeftAtFirstCellIsRefused", "ab", keys({kLeft}), "ab      ", 0, {E}},
    {"RightStopsOnLastCell", "", keys({Times{kRight, 8}}), "        ", 7, {E}},
    {"RightFromPastTheEndIsRefused", "abcdefgh", keys({kEnd, kRight}), "abcdefgh", 8, {E}},
    {"LeftFromPastTheEnd", "abcdefgh", keys({kEnd, kLeft}), "abcdefgh", 7, {}},
    // Home and End.
    {"HomeFromPastTheEnd", "abcdefgh", keys({kEnd, kHome}), "abcdefgh", 0, {}},
    {"EndGoesAfterTheSecondWord", "ab cd", keys({kEnd}), "ab cd   ", 5, {}},
    {"EndFromTheBlankBetweenWords", "ab cd", keys({kRight, kRight, kEnd}), "ab cd   ", 5, {}},
    {"EndInTheBlankTailStays", "ab", keys({Times{kRight, 5}, kEnd}), "ab      ", 5, {}},
    {"EndOnEmptyFieldStays", "", keys({kEnd}), "        ", 0, {}},
    {"EndOnFullFieldGoesPastTheEnd", "abcdefgh", keys({kEnd}), "abcdefgh", 8, {}},
    {"EndAfterLeadingBlanks", "  ab", keys({kEnd}), "  ab    ", 4, {}},
    // Del and F4.
    {"DelTakesCharUnderCursor", "abcd", keys({kRight, kDel}), "acd     ", 1, {}},
    {"DelOnEmptyFieldIsSilent", "", keys({kDel}), "        ", 0, {}},
    {"DelPastTheEndBlanksLastCell", "abcdefgh", keys({kEnd, kDel}), "abcdefg ", 8, {}},
    {"F4ClearsFromCursor", "abcdef", keys({kRight, kRight, kF4}), "ab      ", 2, {}},
    {"F4PastTheEndBlanksLastCell", "abcdefgh", keys({kEnd, kF4}), "abcdefg ", 8, {}},
    {"F3WithoutRepeatValueIsRefused", "ab", keys({kF3}), "ab      ", 0, {E}},
};

class FieldEditorKeys : public FieldEditorTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(FieldEditorKeys, ChangeFieldCursorAndTones) {
  const KeyCase& c = GetParam();
  show(c.shown);
  // Copied after show, so any difference found later is the editor's doing.
  Screen before = screen();
  std::vector<Key> script = c.keys;
  // Esc changes no cell, moves no cursor and sounds no tone, so the checks see the work of the
  // case's own keys.
  script.push_back(kEsc);

  EXPECT_EQ(edit(script), kEscResult);
  EXPECT_EQ(cells(), c.cells);
  EXPECT_EQ(cursor(), c.cursor);
  EXPECT_EQ(tones(), c.tones);
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int col = 1; col <= Screen::kCols; ++col) {
      bool inField = row == kRow && col >= kCol && col <= kField.lastCol();
      if (!inField) {
        // A cell is compared with its colours, so rewriting the same character in the typing
        // colours also counts as a stray write. ASSERT stops at the first one instead of reporting
        // a screenful.
        ASSERT_EQ(screen().cell(row, col), before.cell(row, col)) << row << "," << col;
      }
    }
  }
}

// The name becomes part of the test's name, so names in the table must be unique and made of
// letters and digits, without blanks.
INSTANTIATE_TEST_SUITE_P(FieldEditor, FieldEditorKeys, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FieldEditorTest, UnusableCharactersAreIgnoredSilently) {
  // 8, 13 and 27 are left out because they have actions of their own. 126 is the tilde: typed
  // characters run from 32 to 125 and from 128 up, and the rest falls to the silent last row of
  // the loop's table.
  for (int code : {0, 1, 7, 9, 10, 12, 14, 26, 28, 31, 126, 127}) {
    SCOPED_TRACE(code);
    show("ab");
    // Right moves off the first cell, so a change on either side of the cursor would show.
    EXPECT_EQ(edit({kRight, Key::character(code), kEsc}), kEscResult);
    EXPECT_EQ(cells(), "ab      ");
    EXPECT_EQ(cursor(), 1);
    EXPECT_EQ(tones(), std::vector<Tone>{});
  }
}

// A field that keeps to ASCII refuses the other letters aloud; the rest of
// the keys work as in any field.
TEST_F(FieldEditorTest, AnAsciiFieldRefusesLettersBeyondAscii) {
  const ActiveField ascii{kRow, kCol, kWidth, FieldCharacters::Ascii};
  show("ab", ascii);
  // C and d go in before ab. The four tones come from \x82, \x80, \xff and the unknown character;
  // the tilde and Tab stay silent, as in any field.
  EXPECT_EQ(edit(keys({"C\x82~\x80\xff", kUnknownCharacter, "d\x09\r"}), std::nullopt, ascii),
            "Cdab");
  EXPECT_EQ(tones(), (std::vector<Tone>{E, E, E, E}));
}

TEST_F(FieldEditorTest, ExtendedKeysWithoutAMeaningSoundTheErrorTone) {
  const Key unused[] = {kF1,
                        kF2,
                        Key::scan(scan::kF5),
                        Key::scan(scan::kF10),
                        kPgUp,
                        kPgDn,
                        kIns,
                        Key::scan(altScanCode('a')),
                        Key::scan(altScanCode('m')),
                        Key::scan(scan::kAlt1),
                        Key::scan(scan::kAlt0),
                        Key::scan(scan::kCtrlLeft),
                        Key::scan(scan::kCtrlRight),
                        Key::scan(scan::kCtrlHome),
                        Key::scan(scan::kCtrlEnd)};
  // No row names these keys, so the catch-all for extended keys answers them. The tones are taken
  // in each round, so each key must sound exactly one.
  for (Key key : unused) {
    SCOPED_TRACE(key.code);
    show("ab");
    EXPECT_EQ(edit({kRight, key, kEsc}), kEscResult);
    EXPECT_EQ(cells(), "ab      ");
    EXPECT_EQ(cursor(), 1);
    EXPECT_EQ(tones(), std::vector<Tone>{E});
  }
}

TEST_F(FieldEditorTest, EnterAndDownGiveTheCellsRightTrimmed) {
  struct Case {
    std::string_view shown;
    std::vector<Key> keys;
    std::string result;
  } cases[] = {
      {"ab c", {kEnter}, "ab c"},           // untouched: what the caller showed
      {"", {kEnter}, ""},                   // empty field, empty text
      {"", keys({"  ab", kDown}), "  ab"},  // leading blanks stay
      {"abcdefgh", {kDown}, "abcdefgh"},
      {"abc", keys({kEnd, " ", kEnter}), "abc"},
  };
  // Trimming cannot tell a typed blank from padding: End, a blank and Enter on "abc" give "abc",
  // while the leading blanks of the third case are kept.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    show(c.shown);
    EXPECT_EQ(edit(c.keys), c.result);
  }
}

TEST_F(FieldEditorTest, EscAndUpLeaveWhatWasTyped) {
  for (Key cancel : {kEsc, kUp}) {
    show("ab");
    // The cancelling key does not undo the two characters typed before ab; a caller that wants the
    // old text on the screen has to draw it again.
    EXPECT_EQ(edit(keys({"xy", cancel})), kEscResult);
    EXPECT_EQ(cells(), "xyab    ");
  }
}

TEST_F(FieldEditorTest, CursorIsAVisibleUnderlineOnlyDuringTheCall) {
  // Switched off first, so the underline seen at the waits must have been set by the editor.
  screen().setUnderlineCursor(false);
  show("ab");
  edit(keys({"x", kEnd, kEnter}));
  // One wait for each key, the ending one included. ASSERT is needed because the indexes below
  // would otherwise run past a shorter list.
  ASSERT_EQ(terminal.seen.size(), 3u);
  for (const CursorSeen& seen : terminal.seen) {
    EXPECT_EQ(seen.row, kRow);
    EXPECT_TRUE(seen.visible);
    EXPECT_TRUE(seen.underline);
  }
  EXPECT_EQ(terminal.seen[0].col, kCol);
  EXPECT_EQ(terminal.seen[1].col, kCol + 1);
  // After x the cells hold "xab", so End puts the cursor three cells from the start, just after b.
  EXPECT_EQ(terminal.seen[2].col, kCol + 3);
  EXPECT_FALSE(screen().cursorVisible());
}

TEST_F(FieldEditorTest, WritesInTheCurrentColours) {
  show("abc");
  edit(keys({kRight, "X", kEnter}));
  for (int col = kCol; col <= kField.lastCol(); ++col) {
    const Screen::Cell& cell = screen().cell(kRow, col);
    // Inserting rewrites every cell from the last one back to the cursor, blanks too, so seven of
    // the eight cells take the typing colours.
    bool rewritten = col > kCol;  // the first cell was not touched
    EXPECT_EQ(cell.fg, rewritten ? kTypingFg : kShownFg) << col;
    EXPECT_EQ(cell.bg, rewritten ? kTypingBg : kShownBg) << col;
  }
}

TEST_F(FieldEditorTest, FieldEndingInColumn80NeverWrapsToTheNextRow) {
  // 73 + 8 - 1 is 80, so the field's past-the-end position lies beyond the last column of the
  // screen.
  const ActiveField edge{kRow, 73, 8};
  show("", edge);
  std::string nextRow = screen().text(kRow + 1, 1, Screen::kCols);
  // Eight letters fill the field and i is refused. Backspace takes h, z fills the last cell
  // without a notice because it is blank by then, and q is refused: two error tones.
  EXPECT_EQ(edit(keys({"abcdefghi", kBackspace, "zq", kEnter}), std::nullopt, edge), "abcdefgz");
  EXPECT_EQ(tones(), (std::vector<Tone>{E, E}));
  EXPECT_EQ(screen().text(kRow + 1, 1, Screen::kCols), nextRow);
}

TEST_F(FieldEditorTest, OneCellField) {
  const ActiveField one{kRow, kCol, 1};
  show("", one);
  EXPECT_EQ(edit(keys({"ab", kEnter}), std::nullopt, one), "a");
  EXPECT_EQ(tones(), std::vector<Tone>{E});
  // The cell still holds a from the call before, so b pushes it out with the notice tone. The
  // first Backspace comes from past the end and removes b silently; the second is already at the
  // first cell and sounds the error tone.
  EXPECT_EQ(edit(keys({"b", kBackspace, kBackspace, kEnter}), std::nullopt, one), "");
  EXPECT_EQ(tones(), (std::vector<Tone>{N, E}));
}

// F3 "Rept last" works until the first key that reaches the key loop; the key
// actions F4, Del, Home and End do not count.
TEST_F(FieldEditorTest, F3FillsTheFieldAndPutsTheCursorOnTheLastCell) {
  struct Case {
    std::string_view repeat;
    std::string_view cells;
  } cases[] = {{"Smith", "Smith   "}, {"Washington", "Washingt"}, {"", "        "}};
  // A longer value is cut to the width, ten letters to eight here. An empty value still counts as
  // given: F3 then blanks the field, where without any value it would sound the error tone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.repeat);
    show("abcdefgh");
    EXPECT_EQ(edit({kF3, kEsc}, c.repeat), kEscResult);
    EXPECT_EQ(cells(), c.cells);
    EXPECT_EQ(cursor(), kWidth - 1);
    EXPECT_EQ(tones(), std::vector<Tone>{});
  }
}

TEST_F(FieldEditorTest, F3AfterKeyActionsAndAgainAfterItself) {
  show("abc");
  // Each key before Enter is a key action, so F3 stays armed throughout. The second F3 has to
  // write the value anew, because Home and F4 have just blanked the whole field.
  EXPECT_EQ(edit({kEnd, kHome, kDel, kF4, kF3, kHome, kF4, kF3, kEnter}, "Smith"), "Smith");
  EXPECT_EQ(tones(), std::vector<Tone>{});
}

TEST_F(FieldEditorTest, F3AfterAKeyOfTheLoopDoesNothing) {
  struct Case {
    Key first;
    std::string_view cells;
    std::vector<Tone> tones;
  } cases[] = {
      {Key::character('x'), "xab     ", {}},
      {kTab, "ab      ", {}},  // ignored, but it reached the loop
      {kLeft, "ab      ", {E}},
      {kRight, "ab      ", {}},
      {kBackspace, "b       ", {E}},
      {kF1, "ab      ", {E}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first.code);
    show("ab");
    // Once the first key has reached the loop, F3 is ignored without a tone, so the expected tones
    // are those of that key alone. Home between the two F3 presses shows that a key action does
    // not arm it again.
    EXPECT_EQ(edit({c.first, kF3, kHome, kF3, kEsc}, "Smith"), kEscResult);
    EXPECT_EQ(cells(), c.cells);
    EXPECT_EQ(tones(), c.tones);
  }
}

TEST_F(FieldEditorTest, TypingAfterF3InsertsAtTheLastCell) {
  show("");
  // F3 leaves the cursor on the last cell, which is blank after "Smith", so X goes in there
  // without a notice. The cursor is then past the end and Y is refused.
  EXPECT_EQ(edit(keys({kF3, "X", "Y", kEnter}), "Smith"), "Smith  X");
  EXPECT_EQ(tones(), std::vector<Tone>{E});
}

// Keys that arrive together (a paste, a key held down while the program was
// busy) are edited as typed, each refused one in silence while another waits
// behind it; the refused key with nothing behind it has its tone. The next
// burst comes a second later.
TEST(FieldEditorBurst, RefusedKeysWithKeysBehindThemAreSilentAndEveryKeyActsInOrder) {
  TempDir dir;
  PosixFileSystem fs{dir.path().string()};
  FakeTerminal terminal;
  TestContext t{terminal, fs};
  terminal.useClock(t.clock);
  const double start = t.clock.now();
  // "abc", two keys without a byte, four Lefts of which the last is refused at
  // the first cell, X; then past the end of the field: seven more letters,
  // of which three are refused, and a key without a byte.
  terminal.queueAt(start, keys({"ab", kUnknownCharacter, "c", kUnknownCharacter, Times{kLeft, 4},
                                "X", kEnd, "defghij", kUnknownCharacter}));
  terminal.queueAt(start + 1, {kEnter});
  EXPECT_EQ(editField(t.ctx, kField), "Xabcdefg");
  EXPECT_EQ(t.speaker.take(), std::vector<Tone>{Tone::Error});
  EXPECT_EQ(terminal.pending(), 0u);
}

}  // namespace
}  // namespace maildeck::testing
