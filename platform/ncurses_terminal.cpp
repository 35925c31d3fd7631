#include "platform/ncurses_terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/cp437.h"
#include "platform/terminal_colours.h"

// Functions, not macros: curses' function-like macros (clear, border, move ...)
// would otherwise rewrite ordinary member calls.
#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace maildeck {

namespace {

constexpr double kPollSlice = 0.1;  // how often a wait looks at the signal flag

double monotonicNow() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool isUtf8Locale() {
  const char* set = nl_langinfo(CODESET);
  return set != nullptr && (std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0);
}

const char* stringCap(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return nullptr;
  return s;
}

// A capability's bytes as the terminal must get them (padding worked out).
std::string* expandTarget = nullptr;
int appendByte(int c) {
  expandTarget->push_back(static_cast<char>(c));
  return c;
}
std::string expand(const char* cap) {
  std::string out;
  if (cap == nullptr) return out;
  expandTarget = &out;
  tputs(cap, 1, appendByte);
  expandTarget = nullptr;
  return out;
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a terminal that takes nothing more is seen on input
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// Checks the terminal type before curses takes the terminal over: a type
// without cursor addressing would run blind.
void checkTerminalType(const char* type, int fd) {
  const char* name = type != nullptr ? type : std::getenv("TERM");
  const std::string shown = name != nullptr && *name != '\0' ? name : "(not set)";
  int err = 0;
  if (setupterm(type, fd, &err) != OK) {
    throw std::runtime_error("this type of terminal (TERM=" + shown + ") is unknown");
  }
  const bool blind = stringCap("cup") == nullptr || tigetflag("hc") > 0;
  del_curterm(cur_term);
  if (blind) {
    throw std::runtime_error("this type of terminal (TERM=" + shown +
                             ") cannot place the cursor: MAILDECK needs a full-screen terminal");
  }
}

}  // namespace

struct NcursesTerminal::State {
  SCREEN* term = nullptr;
  FILE* out = nullptr;
  FILE* in = nullptr;
  bool active = false;
  ColourDepth depth = ColourDepth::None;
  std::array<wchar_t, 256> glyphs{};
  std::string underlineShape;  // Ss with the steady underline
  std::string resetShape;      // Se
  bool linuxConsole = false;

  Screen shown;  // the screen last presented, for redrawing after a resize
  bool haveShown = false;
  bool dirty = true;  // the terminal's content is unknown: draw everything
  bool messageShown = false;
  int drawnBorder = -1;
  int shape = -1;          // cursor shape sent last: 1 underline, 0 the terminal's own
  std::string afterFrame;  // bytes curses does not send, to follow the frame
};

NcursesTerminal::NcursesTerminal(std::function<int()> pendingSignal, int inFd, int outFd,
                                 const char* type)
    : pendingSignal_(std::move(pendingSignal)),
      inFd_(inFd),
      outFd_(outFd),
      st_(std::make_unique<State>()) {
  State& t = *st_;
  if (!isatty(inFd) || !isatty(outFd)) throw std::runtime_error("not started in a terminal");
  checkTerminalType(type, outFd);
  std::setlocale(LC_ALL, "");
  // The glyphs go out as Unicode, and without a UTF-8 character set the wide
  // calls draw blanks: a bare shell (LANG unset, or C) still gets one.
  if (!isUtf8Locale()) std::setlocale(LC_CTYPE, "C.UTF-8");
  for (int b = 0; b < 256; ++b) {
    auto g = static_cast<wchar_t>(cp437Glyph(static_cast<uint8_t>(b)));
    t.glyphs[b] = wcwidth(g) == 1 ? g : L'?';
  }

  // The modes as found, for a crash to give back.
  rescue_.fd = outFd;
  rescue_.haveMode = tcgetattr(outFd, &rescue_.mode) == 0;

  t.out = fdopen(dup(outFd), "w");
  t.in = fdopen(dup(inFd), "r");
  if (t.out == nullptr || t.in == nullptr)
    throw std::runtime_error("the terminal cannot be opened");
  t.term = newterm(type, t.out, t.in);
  if (t.term == nullptr) throw std::runtime_error("this type of terminal (TERM) is unknown");
  set_term(t.term);
  t.active = true;
  raw();  // Ctrl+C, Ctrl+S, Ctrl+Z arrive as characters
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // Curses reads no key: this only puts the terminal in the keypad mode its
  // key descriptions are written for.
  keypad(stdscr, TRUE);
  // Keys waiting must not cut a frame short: the program draws at each wait.
  typeahead(-1);
  scrollok(stdscr, FALSE);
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

  if (const char* ss = stringCap("Ss")) t.underlineShape = expand(tiparm(ss, 4));
  t.resetShape = expand(stringCap("Se"));
  const char* name = termname();
  t.linuxConsole = name != nullptr && std::strncmp(name, "linux", 5) == 0;
  learnTerminalKeys();
  prepareRescue();
  setTerminalRescue(&rescue_);
}

NcursesTerminal::~NcursesTerminal() {
  restore();
  if (st_->term != nullptr) delscreen(st_->term);
  if (st_->out != nullptr) std::fclose(st_->out);
  if (st_->in != nullptr) std::fclose(st_->in);
}

// The bytes a crash handler sends: what restore and endwin would send.
void NcursesTerminal::prepareRescue() {
  std::string bytes = st_->resetShape;
  for (const char* cap : {"cnorm", "rmkx", "sgr0", "rmcup"}) bytes += expand(stringCap(cap));
  rescue_.length = std::min(bytes.size(), rescue_.bytes.size());
  std::copy_n(bytes.begin(), rescue_.length, rescue_.bytes.begin());
}

void NcursesTerminal::restore() {
  State& t = *st_;
  if (!t.active) return;
  t.active = false;
  setTerminalRescue(nullptr);
  // endwin leaves the cursor shape alone.
  writeAll(outFd_, t.resetShape);
  curs_set(1);
  endwin();
}

// The keys of this terminal type by its description; the decoder adds the
// sequences of the common terminals where these leave them free.
void NcursesTerminal::learnTerminalKeys() {
  std::vector<KeySequence> own;
  for (const KeyCapability& cap : keyCapabilities()) {
    if (const char* s = stringCap(cap.name)) own.push_back({s, cap.key});
  }
  decoder_ = KeyDecoder(own);
}

bool NcursesTerminal::tooSmall() const {
  return getmaxy(stdscr) < Screen::kRows || getmaxx(stdscr) < Screen::kCols;
}

void NcursesTerminal::present(const Screen& screen) {
  State& t = *st_;
  if (!t.active || hungUp_) return;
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
  // Sent with the frame, not left in a buffer: curses knows no cursor shape.
  writeAll(outFd_, t.afterFrame);
  t.afterFrame.clear();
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
  t.afterFrame += underline ? t.underlineShape : t.resetShape;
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

// A resized window is seen by its size: the window size signal only cuts the
// wait short.
void NcursesTerminal::checkSize() {
  winsize ws{};
  if (ioctl(outFd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return;
  if (ws.ws_row == getmaxy(stdscr) && ws.ws_col == getmaxx(stdscr)) return;
  resizeterm(ws.ws_row, ws.ws_col);
  onResize();
}

// Waits up to `milliseconds` for the terminal to send something and hands
// what came to the decoder, stamped with its arrival time.
void NcursesTerminal::takeInput(int milliseconds) {
  pollfd p{inFd_, POLLIN, 0};
  const int ready = ::poll(&p, 1, milliseconds);
  const int pollError = errno;
  if (st_->active) checkSize();
  if (ready < 0 && pollError != EINTR && pollError != EAGAIN) {
    hungUp_ = true;
  } else if (ready > 0 && (p.revents & POLLIN) != 0) {
    char bytes[512];
    const ssize_t n = ::read(inFd_, bytes, sizeof bytes);
    if (n > 0) {
      decoder_.feed(std::string_view(bytes, static_cast<size_t>(n)), monotonicNow());
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      hungUp_ = true;  // end of input, or the terminal is gone (EIO)
    }
  } else if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    hungUp_ = true;
  }
  decoder_.expire(monotonicNow());
}

// Takes in what the terminal sends until `until` (the machine's clock), or,
// forKey, until a key is ready. True when a key is ready.
bool NcursesTerminal::pump(double until, bool forKey) {
  for (bool first = true;; first = false) {
    if (pendingSignal_) {
      if (int sig = pendingSignal_(); sig != 0) throw Shutdown{sig};
    }
    // A terminal that is gone ends the program the orderly way, as a
    // hang-up does, instead of reading nothing for ever.
    if (hungUp_) throw Shutdown{SIGHUP};
    while (std::optional<Key> key = decoder_.takeKey()) keys_.push_back(*key);
    // While the window is too small the program waits; keys typed meanwhile
    // are kept for when it can go on.
    if (forKey && !keys_.empty() && !tooSmall()) return true;
    const double now = monotonicNow();
    if (!first && now >= until) return false;
    double wait = std::min(until - now, kPollSlice);
    if (std::optional<double> deadline = decoder_.deadline())
      wait = std::min(wait, *deadline - now);
    takeInput(wait <= 0 ? 0 : static_cast<int>(std::ceil(wait * 1000)));
  }
}

std::optional<Key> NcursesTerminal::readKey(double timeoutSeconds) {
  if (!st_->active) return std::nullopt;
  const double until = timeoutSeconds < 0 ? std::numeric_limits<double>::infinity()
                                          : monotonicNow() + timeoutSeconds;
  if (!pump(until, true)) return std::nullopt;
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void NcursesTerminal::pause(Clock&, double seconds) { pauseFor(seconds); }

void NcursesTerminal::pauseFor(double seconds) {
  if (!st_->active) return;
  pump(monotonicNow() + std::max(0.0, seconds), false);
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
    if (!first) pauseFor(kNoteStepMs / 1000.0);
    first = false;
    char note[48];
    std::snprintf(note, sizeof note, "\033[10;%d]\033[11;%d]\a", hz, kNoteMs);
    writeAll(outFd_, note);
  }
  writeAll(outFd_, "\033[10]\033[11]");
}

void NcursesTerminal::bells(int count) {
  if (!st_->active) return;
  for (int i = 0; i < count; ++i) {
    if (i > 0) pauseFor(kBellGapMs / 1000.0);
    beep();
  }
}

}  // namespace maildeck
