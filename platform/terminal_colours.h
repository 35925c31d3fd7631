#pragma once

// The PC colours of the screen model in the terms of a curses terminal.

namespace maildeck {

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

}  // namespace maildeck
