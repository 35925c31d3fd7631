#include "platform/ncurses_terminal.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#define NCURSES_NOMACROS
#include <curses.h>

namespace maildeck {

// Readable keys in failure messages (found by argument-dependent lookup).
static void PrintTo(const Key& key, std::ostream* os) {
  *os << (key.extended ? "scan " : "char ") << key.code;
}

namespace {

// --- Code page 437 ----------------------------------------------------------

TEST(Cp437, BytesShowAsTheirGlyphs) {
  const std::pair<int, char32_t> cases[] = {
      {0, U' '},   {1, U'☺'},   {2, U'☻'},   {3, U'♥'},        {7, U'•'},   {8, U'◘'},
      {10, U'◙'},  {13, U'♪'},  {16, U'►'},  {19, U'‼'},       {26, U'→'},  {27, U'←'},
      {31, U'▼'},  {32, U' '},  {65, U'A'},  {126, U'~'},      {127, U'⌂'}, {128, U'Ç'},
      {154, U'Ü'}, {158, U'₧'}, {159, U'ƒ'}, {176, U'░'},      {177, U'▒'}, {178, U'▓'},
      {179, U'│'}, {185, U'╣'}, {186, U'║'}, {187, U'╗'},      {188, U'╝'}, {196, U'─'},
      {200, U'╚'}, {201, U'╔'}, {202, U'╩'}, {203, U'╦'},      {204, U'╠'}, {205, U'═'},
      {206, U'╬'}, {218, U'┌'}, {219, U'█'}, {220, U'▄'},      {223, U'▀'}, {224, U'α'},
      {225, U'ß'}, {227, U'π'}, {230, U'µ'}, {239, U'∩'},      {240, U'≡'}, {248, U'°'},
      {251, U'√'}, {253, U'²'}, {254, U'■'}, {255, U'\u00A0'},
  };
  for (const auto& [byte, glyph] : cases) {
    EXPECT_EQ(cp437Glyph(static_cast<uint8_t>(byte)), glyph) << "byte " << byte;
  }
}

TEST(Cp437, NoByteReachesTheTerminalAsAControlCode) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    char32_t g = cp437Glyph(static_cast<uint8_t>(b));
    EXPECT_GE(g, U' ') << "byte " << b;
    EXPECT_FALSE(g >= 0x7f && g <= 0x9f) << "byte " << b;
    // Every byte but the blank 0 has a glyph of its own.
    if (b != 0) {
      EXPECT_TRUE(seen.insert(g).second) << "byte " << b << " repeats a glyph";
    }
  }
}

TEST(Cp437, GlyphsMapBackToTheirBytes) {
  for (int b = 1; b < 256; ++b) {
    auto byte = cp437FromUnicode(cp437Glyph(static_cast<uint8_t>(b)));
    ASSERT_TRUE(byte.has_value()) << "byte " << b;
    EXPECT_EQ(*byte, b);
  }
  EXPECT_EQ(cp437FromUnicode(U' '), 32);  // not the blank of byte 0
  for (char32_t missing : {U'€', U'ō', U'\u0085', U'\0', U'\u2603'}) {
    EXPECT_FALSE(cp437FromUnicode(missing).has_value()) << static_cast<int>(missing);
  }
}

// --- Colours ----------------------------------------------------------------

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

// --- Keys -------------------------------------------------------------------

using In = TerminalInput;

// Decodes a run of input the way the terminal does: the first unit, with the
// rest available at once behind it.
std::vector<Key> decodeAll(const KeyDecoder& decoder, std::vector<In> input) {
  std::deque<Key> out;
  size_t at = 0;
  auto next = [&] { return at < input.size() ? input[at++] : In::none(); };
  while (at < input.size()) decoder.decode(input[at++], next, out);
  return {out.begin(), out.end()};
}

std::vector<In> chars(std::string_view text) {
  std::vector<In> in;
  for (char c : text) in.push_back(In::chr(static_cast<unsigned char>(c)));
  return in;
}

struct KeyCase {
  const char* what;
  std::vector<In> input;
  std::vector<Key> keys;
};

Key ch(int c) { return Key::character(c); }
Key sc(int s) { return Key::scan(s); }

TEST(KeyDecoder, MapsTerminalInputToPcKeys) {
  const KeyCase cases[] = {
      {"a letter", chars("a"), {ch('a')}},
      {"text in order",
       chars("Doe, J."),
       {ch('D'), ch('o'), ch('e'), ch(','), ch(' '), ch('J'), ch('.')}},
      {"CR is Enter", {In::chr(13)}, {kEnter}},
      {"LF is Enter", {In::chr(10)}, {kEnter}},
      {"keypad Enter", {In::code(KEY_ENTER)}, {kEnter}},
      {"Backspace key", {In::code(KEY_BACKSPACE)}, {kBackspace}},
      {"DEL is Backspace", {In::chr(127)}, {kBackspace}},
      {"Ctrl+H is Backspace", {In::chr(8)}, {kBackspace}},
      {"Ctrl+C is a character", {In::chr(3)}, {ch(3)}},
      {"Ctrl+A", {In::chr(1)}, {ch(1)}},
      {"Tab", {In::chr(9)}, {kTab}},
      {"Ctrl+@", {In::chr(0)}, {sc(3)}},
      {"F1", {In::code(KEY_F(1))}, {kF1}},
      {"F10", {In::code(KEY_F(10))}, {sc(68)}},
      {"F11, F12", {In::code(KEY_F(11)), In::code(KEY_F(12))}, {sc(133), sc(134)}},
      // Curses counts Shift+F1 as F13, Ctrl+F1 as F25 and Alt+F1 as F49; the
      // PC gives each shift state its own scan codes.
      {"Shift+F1, Shift+F10, Shift+F11, Shift+F12",
       {In::code(KEY_F(13)), In::code(KEY_F(22)), In::code(KEY_F(23)), In::code(KEY_F(24))},
       {sc(84), sc(93), sc(135), sc(136)}},
      {"Ctrl+F1, Ctrl+F10, Ctrl+F11, Ctrl+F12",
       {In::code(KEY_F(25)), In::code(KEY_F(34)), In::code(KEY_F(35)), In::code(KEY_F(36))},
       {sc(94), sc(103), sc(137), sc(138)}},
      {"Alt+F1, Alt+F10, Alt+F11, Alt+F12",
       {In::code(KEY_F(49)), In::code(KEY_F(58)), In::code(KEY_F(59)), In::code(KEY_F(60))},
       {sc(104), sc(113), sc(139), sc(140)}},
      {"Shift+F3 is not F3", {In::code(KEY_F(15))}, {sc(86)}},
      {"cursor keys",
       {In::code(KEY_HOME), In::code(KEY_UP), In::code(KEY_PPAGE), In::code(KEY_LEFT),
        In::code(KEY_RIGHT), In::code(KEY_END), In::code(KEY_DOWN), In::code(KEY_NPAGE),
        In::code(KEY_IC), In::code(KEY_DC)},
       {kHome, kUp, kPgUp, kLeft, kRight, kEnd, kDown, kPgDn, kIns, kDel}},
      {"keypad corners",
       {In::code(KEY_A1), In::code(KEY_A3), In::code(KEY_C1), In::code(KEY_C3)},
       {kHome, kPgUp, kEnd, kPgDn}},
      {"keypad middle has no key", {In::code(KEY_B2)}, {}},
      {"shifted cursor keys",
       {In::code(KEY_SLEFT), In::code(KEY_SR), In::code(KEY_SDC)},
       {kLeft, kUp, kDel}},
      {"Shift+Tab", {In::code(KEY_BTAB)}, {sc(15)}},
      {"an unknown key is dropped", {In::code(KEY_F(40)), In::chr('x')}, {ch('x')}},
      {"lone Esc", {In::chr(27)}, {kEsc}},
      {"Alt+x", {In::chr(27), In::chr('x')}, {sc(45)}},
      {"Alt+Shift+X", {In::chr(27), In::chr('X')}, {sc(45)}},
      {"Alt+Q, Alt+M", {In::chr(27), In::chr('q'), In::chr(27), In::chr('m')}, {sc(16), sc(50)}},
      {"Alt+1, Alt+0",
       {In::chr(27), In::chr('1'), In::chr(27), In::chr('0')},
       {sc(scan::kAlt1), sc(scan::kAlt0)}},
      {"Esc Esc", {In::chr(27), In::chr(27)}, {kEsc, kEsc}},
      {"Esc then Alt+a", {In::chr(27), In::chr(27), In::chr('a')}, {kEsc, sc(30)}},
      {"Esc then punctuation", {In::chr(27), In::chr('-')}, {kEsc, ch('-')}},
      {"Esc then Enter", {In::chr(27), In::chr(13)}, {kEsc, kEnter}},
      {"Esc then a cursor key", {In::chr(27), In::code(KEY_UP)}, {kEsc, kUp}},
      {"Esc then [", {In::chr(27), In::chr('[')}, {kEsc, ch('[')}},
      {"an unknown control sequence is dropped whole", chars("\x1b[1;6Dz"), {ch('z')}},
      {"a sequence cut short gives way to the next key",
       {In::chr(27), In::chr('['), In::chr('2'), In::code(KEY_UP)},
       {kUp}},
      {"Latin letters", {In::chr(0xE9), In::chr(0xC7), In::chr(0xF1)}, {ch(130), ch(128), ch(164)}},
      {"box and shade glyphs", {In::chr(0x2550), In::chr(0x2588)}, {ch(205), ch(219)}},
      {"pictures of control codes", {In::chr(0x263A), In::chr(0x2302)}, {ch(1), ch(127)}},
      {"characters without a byte are dropped",
       {In::chr(0x20AC), In::chr(0x85), In::chr('k')},
       {ch('k')}},
  };
  KeyDecoder decoder;
  for (const KeyCase& c : cases) {
    EXPECT_EQ(decodeAll(decoder, c.input), c.keys) << c.what;
  }
}

TEST(KeyDecoder, TerminalSpecificCodesAreAdded) {
  // Ctrl with the cursor keys gets codes above KEY_MAX that vary by terminal.
  KeyDecoder decoder;
  const int ctrlLeft = KEY_MAX + 7;
  const int ctrlHome = KEY_MAX + 40;
  EXPECT_EQ(decodeAll(decoder, {In::code(ctrlLeft)}), std::vector<Key>{});
  decoder.addCode(ctrlLeft, scan::kCtrlLeft);
  decoder.addCode(ctrlHome, scan::kCtrlHome);
  EXPECT_EQ(decodeAll(decoder, {In::code(ctrlHome), In::code(ctrlLeft), In::code(KEY_LEFT)}),
            (std::vector<Key>{sc(scan::kCtrlHome), sc(scan::kCtrlLeft), kLeft}));
}

}  // namespace
}  // namespace maildeck
