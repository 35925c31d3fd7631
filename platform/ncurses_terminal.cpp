#include "platform/ncurses_terminal.h"

#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <stdexcept>
#include <thread>
#include <unordered_map>

// Functions, not macros: curses' function-like macros (clear, border, move ...)
// would otherwise rewrite ordinary member calls.
#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace maildeck {

// --- Code page 437 ----------------------------------------------------------

namespace {

// Bytes 0-31: 0 shows as a blank, the rest as the pictures the PC shows.
constexpr char32_t kLowGlyphs[] = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
// Bytes 128-255, a row of sixteen a line.
constexpr char32_t kHighGlyphs[] =
    U"ÇüéâäàåçêëèïîìÄÅ"
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩"
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
static_assert(std::size(kLowGlyphs) == 32 + 1);
static_assert(std::size(kHighGlyphs) == 128 + 1);

constexpr std::array<char32_t, 256> makeGlyphTable() {
  std::array<char32_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    if (b < 32) {
      table[b] = kLowGlyphs[b];
    } else if (b < 127) {
      table[b] = static_cast<char32_t>(b);
    } else if (b == 127) {
      table[b] = U'⌂';
    } else {
      table[b] = kHighGlyphs[b - 128];
    }
  }
  return table;
}

constexpr std::array<char32_t, 256> kGlyphs = makeGlyphTable();

}  // namespace

char32_t cp437Glyph(uint8_t byte) { return kGlyphs[byte]; }

std::optional<uint8_t> cp437FromUnicode(char32_t ch) {
  static const std::unordered_map<char32_t, uint8_t> bytes = [] {
    std::unordered_map<char32_t, uint8_t> m;
    // From 1 up: the blank of byte 0 must not take the space's place.
    for (int b = 1; b < 256; ++b) m.emplace(kGlyphs[b], static_cast<uint8_t>(b));
    return m;
  }();
  auto it = bytes.find(ch);
  if (it == bytes.end()) return std::nullopt;
  return it->second;
}

// --- Colours ----------------------------------------------------------------

int cursesColour(int pc) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[pc & 7] + (pc & 8);
}

namespace {

// Rough brightness of the eight dark PC colours (blue counts least, green most),
// for choosing reverse video on a terminal without colours.
int brightness(int pc) { return (pc & 1 ? 1 : 0) + (pc & 2 ? 5 : 0) + (pc & 4 ? 3 : 0); }

}  // namespace

CursesLook cursesLook(int fg, int bg, ColourDepth depth) {
  CursesLook look;
  look.blink = (fg & 16) != 0;
  const int base = fg & 15;
  const int back = bg & 7;
  switch (depth) {
    case ColourDepth::Sixteen:
      look.fg = cursesColour(base);
      look.bg = cursesColour(back);
      break;
    case ColourDepth::Eight:
      look.fg = cursesColour(base & 7);
      look.bg = cursesColour(back);
      look.bold = (base & 8) != 0;
      break;
    case ColourDepth::None:
      look.bold = (base & 8) != 0;
      look.reverse = brightness(back) > brightness(base & 7);
      break;
  }
  return look;
}

int colourPair(const CursesLook& look, ColourDepth depth) {
  switch (depth) {
    case ColourDepth::Sixteen:
      return look.bg * 16 + look.fg;
    case ColourDepth::Eight:
      return look.bg * 8 + look.fg;
    case ColourDepth::None:
      return 0;
  }
  return 0;
}

int pairsNeeded(ColourDepth depth) {
  switch (depth) {
    case ColourDepth::Sixteen:
      return 8 * 16;
    case ColourDepth::Eight:
      return 8 * 8;
    case ColourDepth::None:
      return 1;
  }
  return 1;
}

// --- Keys -------------------------------------------------------------------

std::map<int, int> KeyDecoder::standardCodes() {
  std::map<int, int> codes;
  for (int n = 1; n <= 10; ++n) codes[KEY_F(n)] = scan::kF1 + n - 1;
  codes[KEY_F(11)] = 133;
  codes[KEY_F(12)] = 134;
  // Curses numbers the shifted function keys on: Shift+F1 is F13, Ctrl+F1 F25,
  // Alt+F1 F49. The PC gives F1-F10 of each shift state a run of scan codes
  // and F11, F12 a pair of their own.
  struct ShiftedKeys {
    int firstCurses, firstScan, f11Scan;
  };
  for (const ShiftedKeys& k : {ShiftedKeys{13, 84, 135}, {25, 94, 137}, {49, 104, 139}}) {
    for (int n = 0; n < 10; ++n) codes[KEY_F(k.firstCurses + n)] = k.firstScan + n;
    codes[KEY_F(k.firstCurses + 10)] = k.f11Scan;
    codes[KEY_F(k.firstCurses + 11)] = k.f11Scan + 1;
  }
  const std::pair<int, int> keys[] = {
      {KEY_HOME, scan::kHome},
      {KEY_UP, scan::kUp},
      {KEY_PPAGE, scan::kPgUp},
      {KEY_LEFT, scan::kLeft},
      {KEY_RIGHT, scan::kRight},
      {KEY_END, scan::kEnd},
      {KEY_DOWN, scan::kDown},
      {KEY_NPAGE, scan::kPgDn},
      {KEY_IC, scan::kIns},
      {KEY_DC, scan::kDel},
      // The keypad's corners, where a terminal names them apart. Its middle
      // key (KEY_B2) has no scan code of its own and is left out.
      {KEY_A1, scan::kHome},
      {KEY_A3, scan::kPgUp},
      {KEY_C1, scan::kEnd},
      {KEY_C3, scan::kPgDn},
      // Shift leaves the PC's grey keys as they are.
      {KEY_SLEFT, scan::kLeft},
      {KEY_SRIGHT, scan::kRight},
      {KEY_SR, scan::kUp},
      {KEY_SF, scan::kDown},
      {KEY_SHOME, scan::kHome},
      {KEY_SEND, scan::kEnd},
      {KEY_SPREVIOUS, scan::kPgUp},
      {KEY_SNEXT, scan::kPgDn},
      {KEY_SIC, scan::kIns},
      {KEY_SDC, scan::kDel},
      // Shift+Tab.
      {KEY_BTAB, 15},
  };
  for (const auto& [code, scanCode] : keys) codes[code] = scanCode;
  return codes;
}

void KeyDecoder::decode(TerminalInput first, const std::function<TerminalInput()>& next,
                        std::deque<Key>& out) const {
  switch (first.kind) {
    case TerminalInput::Kind::None:
      return;
    case TerminalInput::Kind::Char:
      if (first.value == 27) {
        decodeEscape(next, out);
      } else {
        decodeChar(first.value, out);
      }
      return;
    case TerminalInput::Kind::Code:
      if (first.value == KEY_ENTER) {
        out.push_back(kEnter);
      } else if (first.value == KEY_BACKSPACE) {
        out.push_back(kBackspace);
      } else if (auto it = codes_.find(first.value); it != codes_.end()) {
        out.push_back(Key::scan(it->second));
      }
      // Any other key the program has no name for is dropped.
      return;
  }
}

void KeyDecoder::decodeChar(int ch, std::deque<Key>& out) const {
  switch (ch) {
    case 0:
      out.push_back(Key::scan(3));
      return;  // Ctrl+@, as the PC gives it
    case 10:
    case 13:
      out.push_back(kEnter);
      return;
    case 8:
    case 127:
      out.push_back(kBackspace);
      return;
    default:
      break;
  }
  if (ch < 127) {
    out.push_back(Key::character(ch));
  } else if (auto byte = cp437FromUnicode(static_cast<char32_t>(ch))) {
    out.push_back(Key::character(*byte));
  }
  // Characters code page 437 cannot hold are dropped.
}

namespace {

bool isAsciiAlnum(int c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

void KeyDecoder::decodeEscape(const std::function<TerminalInput()>& next,
                              std::deque<Key>& out) const {
  TerminalInput after = next();
  if (after.kind == TerminalInput::Kind::None) {
    out.push_back(kEsc);
    return;
  }
  if (after.kind == TerminalInput::Kind::Char) {
    if (isAsciiAlnum(after.value)) {
      out.push_back(Key::scan(altScanCode(after.value)));
      return;
    }
    if (after.value == '[') {
      // A control sequence curses does not know (Alt or Shift with a cursor
      // key, say): its parameter bytes, then one final byte. Dropped whole.
      TerminalInput in = next();
      if (in.kind == TerminalInput::Kind::None) {
        out.push_back(kEsc);
        out.push_back(Key::character('['));
        return;
      }
      while (in.kind == TerminalInput::Kind::Char && in.value >= 0x20 && in.value <= 0x3f) {
        in = next();
      }
      if (in.kind == TerminalInput::Kind::Char && in.value >= 0x40 && in.value <= 0x7e) return;
      decode(in, next, out);
      return;
    }
  }
  // Esc, then a key of its own (another Esc, a function key, punctuation).
  out.push_back(kEsc);
  decode(after, next, out);
}

// --- The terminal -----------------------------------------------------------

namespace {

constexpr int kPollSliceMs = 100;  // how often a wait looks at the signal flag
constexpr int kEscDelayMs = 25;    // how long curses waits for the rest of a key
// Private key codes for sequences the terminal description does not name.
constexpr int kFirstPrivateCode = 0x5000;

bool isUtf8Locale() {
  const char* set = nl_langinfo(CODESET);
  return set != nullptr && (std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0);
}

const char* stringCap(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return nullptr;
  return s;
}

// The key code curses gives a capability of this terminal type, or 0.
int codeOfCapability(const char* cap) {
  if (const char* s = stringCap(cap)) {
    int code = key_defined(s);
    if (code > 0) return code;
  }
  for (int code = KEY_MAX + 1; code < KEY_MAX + 2048; ++code) {
    const char* name = keyname(code);
    if (name != nullptr && std::strcmp(name, cap) == 0) return code;
  }
  return 0;
}

void writeOut(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n <= 0) return;  // a tone is not worth an error
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void sleepMs(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace

struct NcursesTerminal::State {
  SCREEN* term = nullptr;
  bool active = false;
  ColourDepth depth = ColourDepth::None;
  std::array<wchar_t, 256> glyphs{};
  const char* setShape = nullptr;    // Ss
  const char* resetShape = nullptr;  // Se
  bool linuxConsole = false;

  Screen shown;  // the screen last presented, for redrawing after a resize
  bool haveShown = false;
  bool dirty = true;  // the terminal's content is unknown: draw everything
  bool messageShown = false;
  int drawnBorder = -1;
  int shape = -1;  // cursor shape sent last: 1 underline, 0 the terminal's own
};

NcursesTerminal::NcursesTerminal(std::function<int()> pendingSignal)
    : pendingSignal_(std::move(pendingSignal)), st_(std::make_unique<State>()) {
  State& t = *st_;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    throw std::runtime_error("not started in a terminal");
  }
  std::setlocale(LC_ALL, "");
  // The glyphs go out as Unicode, and without a UTF-8 character set the wide
  // calls draw blanks: a bare shell (LANG unset, or C) still gets one.
  if (!isUtf8Locale()) std::setlocale(LC_CTYPE, "C.UTF-8");
  for (int b = 0; b < 256; ++b) {
    auto g = static_cast<wchar_t>(cp437Glyph(static_cast<uint8_t>(b)));
    t.glyphs[b] = wcwidth(g) == 1 ? g : L'?';
  }

  t.term = newterm(nullptr, stdout, stdin);
  if (t.term == nullptr) throw std::runtime_error("this type of terminal (TERM) is unknown");
  set_term(t.term);
  t.active = true;
  raw();  // Ctrl+C, Ctrl+S, Ctrl+Z arrive as characters
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  set_escdelay(kEscDelayMs);
  curs_set(0);

  if (has_colors() && start_color() == OK) {
    if (COLORS >= 16 && COLOR_PAIRS >= pairsNeeded(ColourDepth::Sixteen)) {
      t.depth = ColourDepth::Sixteen;
    } else if (COLORS >= 8 && COLOR_PAIRS >= pairsNeeded(ColourDepth::Eight)) {
      t.depth = ColourDepth::Eight;
    }
  }
  if (t.depth != ColourDepth::None) {
    // Pair 0 is black on black like every other pair, not the terminal's own
    // colours, so every cell shows the colour the program asked for.
    assume_default_colors(COLOR_BLACK, COLOR_BLACK);
    const int fgs = t.depth == ColourDepth::Sixteen ? 16 : 8;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < fgs; ++fg) {
        CursesLook look;
        look.fg = fg;
        look.bg = bg;
        int pair = colourPair(look, t.depth);
        if (pair != 0) {
          init_pair(static_cast<short>(pair), static_cast<short>(fg), static_cast<short>(bg));
        }
      }
    }
  }

  t.setShape = stringCap("Ss");
  t.resetShape = stringCap("Se");
  const char* name = termname();
  t.linuxConsole = name != nullptr && std::strncmp(name, "linux", 5) == 0;
  findTerminalKeys();
}

NcursesTerminal::~NcursesTerminal() {
  restore();
  if (st_->term != nullptr) delscreen(st_->term);
}

void NcursesTerminal::restore() {
  State& t = *st_;
  if (!t.active) return;
  t.active = false;
  // endwin leaves the cursor shape alone.
  if (t.resetShape != nullptr) putp(t.resetShape);
  curs_set(1);
  endwin();
}

// Ctrl and Alt with the cursor keys: the codes curses gives them depend on the
// terminal type, so they are looked up by capability name. Where the terminal
// description lacks them, the sequences most terminals send are taught to
// curses under private codes.
void NcursesTerminal::findTerminalKeys() {
  struct ModifiedKey {
    const char* cap;
    int scanCode;
    const char* sequence;
  };
  static const ModifiedKey kKeys[] = {
      {"kLFT5", scan::kCtrlLeft, "\033[1;5D"},
      {"kRIT5", scan::kCtrlRight, "\033[1;5C"},
      {"kEND5", scan::kCtrlEnd, "\033[1;5F"},
      {"kHOM5", scan::kCtrlHome, "\033[1;5H"},
      {"kNXT5", 118, "\033[6;5~"},
      {"kPRV5", 132, "\033[5;5~"},
      {"kUP5", 141, "\033[1;5A"},
      {"kDN5", 145, "\033[1;5B"},
      {"kIC5", 146, "\033[2;5~"},
      {"kDC5", 147, "\033[3;5~"},
      {"kHOM3", 151, "\033[1;3H"},
      {"kUP3", 152, "\033[1;3A"},
      {"kPRV3", 153, "\033[5;3~"},
      {"kLFT3", 155, "\033[1;3D"},
      {"kRIT3", 157, "\033[1;3C"},
      {"kEND3", 159, "\033[1;3F"},
      {"kDN3", 160, "\033[1;3B"},
      {"kNXT3", 161, "\033[6;3~"},
      {"kIC3", 162, "\033[2;3~"},
      {"kDC3", 163, "\033[3;3~"},
  };
  int privateCode = kFirstPrivateCode;
  for (const ModifiedKey& k : kKeys) {
    int code = codeOfCapability(k.cap);
    if (code <= 0 && key_defined(k.sequence) == 0) {
      code = privateCode++;
      if (define_key(k.sequence, code) != OK) code = 0;
    }
    if (code > 0) decoder_.addCode(code, k.scanCode);
  }
  // A terminal type that does not quite match the terminal (a common sight
  // over ssh) still gets its cursor keys: the other usual spellings of them.
  struct Spelling {
    const char* sequence;
    int code;
  };
  static const Spelling kSpellings[] = {
      {"\033[A", KEY_UP},     {"\033OA", KEY_UP},     {"\033[B", KEY_DOWN},
      {"\033OB", KEY_DOWN},   {"\033[C", KEY_RIGHT},  {"\033OC", KEY_RIGHT},
      {"\033[D", KEY_LEFT},   {"\033OD", KEY_LEFT},   {"\033[H", KEY_HOME},
      {"\033OH", KEY_HOME},   {"\033[1~", KEY_HOME},  {"\033[7~", KEY_HOME},
      {"\033[F", KEY_END},    {"\033OF", KEY_END},    {"\033[4~", KEY_END},
      {"\033[8~", KEY_END},   {"\033[2~", KEY_IC},    {"\033[3~", KEY_DC},
      {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE}, {"\033OP", KEY_F(1)},
      {"\033OQ", KEY_F(2)},   {"\033OR", KEY_F(3)},   {"\033OS", KEY_F(4)},
      {"\033[11~", KEY_F(1)}, {"\033[12~", KEY_F(2)}, {"\033[13~", KEY_F(3)},
      {"\033[14~", KEY_F(4)},
  };
  for (const Spelling& s : kSpellings) {
    if (key_defined(s.sequence) == 0) define_key(s.sequence, s.code);
  }
}

bool NcursesTerminal::tooSmall() const {
  return getmaxy(stdscr) < Screen::kRows || getmaxx(stdscr) < Screen::kCols;
}

void NcursesTerminal::present(const Screen& screen) {
  State& t = *st_;
  if (!t.active) return;
  // The program presents at every wait; an unchanged screen costs nothing.
  // Every change of a cell, the cursor or the border moves the screen's
  // version; the cursor and the border are compared besides, at no cost.
  if (t.haveShown && !t.dirty && screen.version() == t.shown.version() &&
      screen.cursorVisible() == t.shown.cursorVisible() &&
      screen.underlineCursor() == t.shown.underlineCursor() &&
      screen.border() == t.shown.border()) {
    return;
  }
  t.shown = screen;
  t.haveShown = true;
  redraw();
}

void NcursesTerminal::redraw() {
  State& t = *st_;
  if (tooSmall()) {
    if (t.dirty || !t.messageShown) showTooSmall();
    t.dirty = false;
    return;
  }
  if (t.dirty || t.messageShown) {
    // After a resize the terminal's content cannot be trusted: repaint it all.
    clearok(curscr, TRUE);
    werase(stdscr);
    t.messageShown = false;
    t.drawnBorder = -1;
  }
  t.dirty = false;
  if (t.haveShown) {
    if (t.shown.border() != t.drawnBorder) drawOutside();
    drawModel();
    placeCursor();
  }
  wrefresh(stdscr);
}

void NcursesTerminal::drawModel() {
  State& t = *st_;
  for (int r = 1; r <= Screen::kRows; ++r) {
    for (int c = 1; c <= Screen::kCols; ++c) {
      const Screen::Cell& cell = t.shown.cell(r, c);
      CursesLook look = cursesLook(cell.fg, cell.bg, t.depth);
      attr_t attrs = A_NORMAL;
      if (look.bold) attrs |= A_BOLD;
      if (look.blink) attrs |= A_BLINK;
      if (look.reverse) attrs |= A_REVERSE;
      wchar_t text[2] = {t.glyphs[cell.ch], L'\0'};
      cchar_t cc;
      setcchar(&cc, text, attrs, static_cast<short>(colourPair(look, t.depth)), nullptr);
      // The bottom-right cell reports ERR (the cursor cannot move past it) but
      // is drawn without scrolling.
      mvwadd_wch(stdscr, r - 1, c - 1, &cc);
    }
  }
}

// A window larger than the screen shows the border colour around it, as the
// overscan of a PC monitor does.
void NcursesTerminal::drawOutside() {
  State& t = *st_;
  t.drawnBorder = t.shown.border();
  CursesLook look = cursesLook(0, t.drawnBorder, t.depth);
  cchar_t blank;
  setcchar(&blank, L" ", A_NORMAL, static_cast<short>(colourPair(look, t.depth)), nullptr);
  const int rows = getmaxy(stdscr);
  const int cols = getmaxx(stdscr);
  for (int r = 0; r < rows; ++r) {
    for (int c = r < Screen::kRows ? Screen::kCols : 0; c < cols; ++c) {
      mvwadd_wch(stdscr, r, c, &blank);
    }
  }
}

void NcursesTerminal::placeCursor() {
  const Screen& s = st_->shown;
  // After a text that ended in column 80 the cursor stands in column 81; the
  // terminal shows it on the last column.
  wmove(stdscr, std::clamp(s.row(), 1, Screen::kRows) - 1,
        std::clamp(s.col(), 1, Screen::kCols) - 1);
  if (s.cursorVisible()) {
    curs_set(1);
    setCursorShape(s.underlineCursor());
  } else {
    curs_set(0);
    // Some terminals reset the shape when the cursor is shown again: send it
    // afresh next time.
    st_->shape = -1;
  }
}

void NcursesTerminal::setCursorShape(bool underline) {
  State& t = *st_;
  const int wanted = underline ? 1 : 0;
  if (t.shape == wanted) return;
  t.shape = wanted;
  if (underline && t.setShape != nullptr) {
    putp(tiparm(t.setShape, 4));  // steady underline
  } else if (!underline && t.resetShape != nullptr) {
    putp(t.resetShape);
  }
}

void NcursesTerminal::showTooSmall() {
  State& t = *st_;
  const int rows = getmaxy(stdscr);
  const int cols = std::max(1, getmaxx(stdscr));
  char size[64];
  std::snprintf(size, sizeof size, "%d columns by %d rows", getmaxx(stdscr), rows);
  const std::string text =
      std::string("MAILDECK needs a window of at least 80 columns by 25 rows. ") + "This one is " +
      size + ". Please make it larger.";
  werase(stdscr);
  CursesLook grey = cursesLook(7, 0, t.depth);
  wattr_set(stdscr, A_NORMAL, static_cast<short>(colourPair(grey, t.depth)), nullptr);
  // Word-wrapped to the width there is.
  int row = 0;
  std::string line;
  size_t at = 0;
  while (at < text.size() && row < rows) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > cols) {
      mvwaddnstr(stdscr, row++, 0, line.c_str(), cols);
      line.clear();
    }
    line += line.empty() ? word : " " + word;
  }
  if (!line.empty() && row < rows) mvwaddnstr(stdscr, row, 0, line.c_str(), cols);
  wattr_set(stdscr, A_NORMAL, 0, nullptr);
  curs_set(0);
  wrefresh(stdscr);
  t.messageShown = true;
}

void NcursesTerminal::onResize() {
  st_->dirty = true;
  redraw();
}

TerminalInput NcursesTerminal::readInput(int milliseconds) {
  wtimeout(stdscr, milliseconds);
  wint_t ch = 0;
  int got = wget_wch(stdscr, &ch);
  if (got == ERR) return TerminalInput::none();
  if (got == KEY_CODE_YES) {
    if (ch == KEY_RESIZE) {
      onResize();
      return TerminalInput::none();
    }
    return TerminalInput::code(static_cast<int>(ch));
  }
  return TerminalInput::chr(static_cast<int>(ch));
}

std::optional<Key> NcursesTerminal::readKey(double timeoutSeconds) {
  if (!st_->active) return std::nullopt;
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  const auto next = [this] { return readInput(0); };
  for (;;) {
    if (pendingSignal_) {
      if (int sig = pendingSignal_(); sig != 0) throw Shutdown{sig};
    }
    // While the window is too small the program waits; keys typed meanwhile
    // are kept for when it can go on.
    if (!keys_.empty() && !tooSmall()) {
      Key key = keys_.front();
      keys_.pop_front();
      return key;
    }
    int wait = kPollSliceMs;
    if (timeoutSeconds >= 0) {
      double left = timeoutSeconds - elapsed();
      wait = left <= 0 ? 0 : std::min(kPollSliceMs, static_cast<int>(std::ceil(left * 1000)));
    }
    TerminalInput in = readInput(wait);
    if (in.kind == TerminalInput::Kind::None) {
      if (timeoutSeconds >= 0 && elapsed() >= timeoutSeconds) return std::nullopt;
      continue;
    }
    decoder_.decode(in, next, keys_);
  }
}

// --- Tones ------------------------------------------------------------------

namespace {
constexpr int kNoteMs = 55;      // 7/8 of a thirty-second note at tempo 120
constexpr int kNoteStepMs = 63;  // the whole thirty-second note
constexpr int kBellGapMs = 150;  // long enough for two bells to count as two
}  // namespace

void NcursesTerminal::errorTone() {
  if (st_->linuxConsole) {
    playNotes({123, 82});  // B then E, both of the lowest octave
  } else {
    bells(2);
  }
}

void NcursesTerminal::noticeTone() {
  if (st_->linuxConsole) {
    playNotes({87});  // F of the lowest octave
  } else {
    bells(1);
  }
}

// The Linux console sets the pitch and length of its bell by escapes, so the
// tones can be played as notes. The bell's own settings come back afterwards.
void NcursesTerminal::playNotes(std::initializer_list<int> hertz) {
  if (!st_->active) return;
  wrefresh(stdscr);
  bool first = true;
  for (int hz : hertz) {
    if (!first) sleepMs(kNoteStepMs);
    first = false;
    char note[48];
    std::snprintf(note, sizeof note, "\033[10;%d]\033[11;%d]\a", hz, kNoteMs);
    writeOut(note);
  }
  writeOut("\033[10]\033[11]");
}

void NcursesTerminal::bells(int count) {
  if (!st_->active) return;
  for (int i = 0; i < count; ++i) {
    if (i > 0) sleepMs(kBellGapMs);
    beep();
  }
}

}  // namespace maildeck
