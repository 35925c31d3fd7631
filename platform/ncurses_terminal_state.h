#pragma once

// What the parts of NcursesTerminal share: its curses state and the helpers
// each part needs. Only the terminal's own files include this (it brings in
// curses.h, whose macros would collide with ordinary names elsewhere).

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/ncurses_terminal.h"
#include "platform/screen.h"
#include "platform/terminal_colours.h"

// Functions, not macros: curses' function-like macros (clear, border, move ...)
// would otherwise rewrite ordinary member calls.
#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace maildeck {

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

// Writes all of bytes to the terminal. A terminal that takes nothing more is
// seen on input (as a hang-up), so a failed write is let go here.
void sendBytes(int fd, std::string_view bytes);

}  // namespace maildeck
