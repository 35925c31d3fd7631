#include <sys/ioctl.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/ncurses_terminal_state.h"

// Drawing the screen model on the terminal, and keeping up with the window's size.

namespace maildeck {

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
  sendBytes(outFd_, t.afterFrame);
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

}  // namespace maildeck
