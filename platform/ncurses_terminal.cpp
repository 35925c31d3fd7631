#include "platform/ncurses_terminal.h"

#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <stdexcept>
#include <string>

#include "platform/cp437.h"
#include "platform/ncurses_terminal_state.h"

// Taking the terminal over and giving it back: the type check, curses modes,
// colour pairs, the cursor shapes, the keys the description names, and the
// bytes a crash sends. Drawing, input and tones are in ncurses_terminal_*.cpp.

namespace maildeck {

namespace {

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

void sendBytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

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
  sendBytes(outFd_, t.resetShape);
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

}  // namespace maildeck
