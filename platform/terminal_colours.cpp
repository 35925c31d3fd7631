/*
 * Translates PC colours into curses colours and attributes and numbers the resulting pairs;
 * cursesLook comes first, and colourPair must get its result together with the same depth, or the
 * number can reach past pairsNeeded.
 */
#include "platform/terminal_colours.h"

namespace maildeck {

int cursesColour(int pc) {
  // The table swaps the red and blue bits, and the bright bit is added back unchanged: 14 gives
  // kAnsi[6] + 8 = 11.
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
      // Light grey on blue compares 1 > 9 and stays normal; blue on light grey compares 9 > 1 and
      // is reversed.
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

}  // namespace maildeck
