#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/devices.h"
#include "platform/key.h"
#include "platform/screen.h"

// This header stays free of curses.h: its macros would collide with ordinary
// names (Screen::clear, Screen::border) in every file that includes it.

namespace maildeck {

// --- Code page 437 ----------------------------------------------------------

// The Unicode glyph shown for a code page 437 byte. Codes 1-31 and 127 are
// their pictures (a smiley, card suits, arrows, a house), 0 is a blank: no byte
// is ever sent to a terminal as a control code.
char32_t cp437Glyph(uint8_t byte);

// The byte whose glyph is ch (1-255; a space is 32), or nothing when code page
// 437 has no such character.
std::optional<uint8_t> cp437FromUnicode(char32_t ch);

// --- Colours ----------------------------------------------------------------

// How many colours the terminal can show in text.
enum class ColourDepth {
  Sixteen,  // foregrounds 0-15, backgrounds 0-7
  Eight,    // bright foregrounds become bold
  None,     // monochrome: reverse video stands in for a light background
};

// The curses form of a PC colour pair: colour numbers in the terminal's (ANSI)
// order plus the attributes that stand in for what the colours cannot say.
struct CursesLook {
  int fg = 7;
  int bg = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  friend bool operator==(const CursesLook&, const CursesLook&) = default;
};

// The curses colour of PC colour 0-15: the PC counts blue, green, cyan, red and
// ANSI counts red, green, yellow, blue.
int cursesColour(int pc);

// fg 0-31 (16-31 blink), bg 0-15 (shown modulo 8).
CursesLook cursesLook(int fg, int bg, ColourDepth depth);

// The colour pair that shows look's fg on look's bg: a unique number below
// pairsNeeded(depth). Pair 0 is black on black.
int colourPair(const CursesLook& look, ColourDepth depth);
int pairsNeeded(ColourDepth depth);

// --- Keys -------------------------------------------------------------------

// One unit of input as curses delivers it: a character (a Unicode code point
// or a control byte) or a curses key code.
struct TerminalInput {
  enum class Kind { None, Char, Code };
  Kind kind = Kind::None;
  int value = 0;

  static TerminalInput none() { return {}; }
  static TerminalInput chr(int c) { return {Kind::Char, c}; }
  static TerminalInput code(int c) { return {Kind::Code, c}; }
};

// Turns terminal input into the program's keys. Curses names the common keys
// itself; keys whose codes depend on the terminal type (Ctrl with the arrows)
// are added by the terminal once it has looked them up.
class KeyDecoder {
 public:
  // Curses key codes of the standard keys (arrows, F1-F12, Home, keypad ...)
  // mapped to PC scan codes.
  static std::map<int, int> standardCodes();

  explicit KeyDecoder(std::map<int, int> codes = standardCodes()) : codes_(std::move(codes)) {}

  void addCode(int cursesCode, int scanCode) { codes_[cursesCode] = scanCode; }

  // Decodes first and appends its keys (none, one or two) to out. `next` gives
  // the input that is already waiting, or none at once: an Esc with a letter or
  // digit right behind it is Alt with that key.
  void decode(TerminalInput first, const std::function<TerminalInput()>& next,
              std::deque<Key>& out) const;

 private:
  void decodeEscape(const std::function<TerminalInput()>& next, std::deque<Key>& out) const;
  void decodeChar(int ch, std::deque<Key>& out) const;

  std::map<int, int> codes_;
};

// --- The terminal -----------------------------------------------------------

// The real terminal through ncursesw: draws the 80x25 screen at the top left of
// the window, reads the keyboard, and sounds the tones.
class NcursesTerminal : public Terminal, public Speaker {
 public:
  // pendingSignal is asked at least every 100 ms while a key is awaited; a
  // non-zero answer ends the wait with Shutdown{signal}.
  explicit NcursesTerminal(std::function<int()> pendingSignal);
  ~NcursesTerminal() override;
  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;

  void present(const Screen& screen) override;
  std::optional<Key> readKey(double timeoutSeconds) override;

  void errorTone() override;
  void noticeTone() override;

  // Gives the terminal back as it was found: cursor shape and cursor, normal
  // screen and modes. Safe to call more than once; later calls do nothing.
  void restore();

 private:
  struct State;

  bool tooSmall() const;
  void redraw();
  void drawModel();
  void drawOutside();
  void placeCursor();
  void setCursorShape(bool underline);
  void showTooSmall();
  TerminalInput readInput(int milliseconds);
  void onResize();
  void findTerminalKeys();
  void playNotes(std::initializer_list<int> hertz);
  void bells(int count);

  std::function<int()> pendingSignal_;
  KeyDecoder decoder_;
  std::deque<Key> keys_;
  std::unique_ptr<State> st_;
};

}  // namespace maildeck
