/*
 * Draws characters into a grid of coloured cells at a cursor that wraps and scrolls. Text goes
 * through put one byte at a time, taking the colours set beforehand; drawing and cursor moves
 * raise the version, while a colour change alone does not.
 */
#include "platform/screen.h"

#include <algorithm>

namespace maildeck {

Screen::Screen() { cells_.fill(Cell{}); }

void Screen::locate(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
  ++version_;
}

void Screen::put(uint8_t ch) {
  // The wrap waits for the next character, so filling row 25 up to column 80 does not scroll yet.
  if (col_ > kCols) {
    col_ = 1;
    if (row_ == kRows) {
      scrollUp();
    } else {
      ++row_;
    }
  }
  at(row_, col_) = Cell{ch, fg_, bg_};
  ++col_;
  ++version_;
}

void Screen::print(std::string_view bytes) {
  for (char c : bytes) put(static_cast<uint8_t>(c));
}

void Screen::repeat(uint8_t ch, int count) {
  for (int i = 0; i < count; ++i) put(ch);
}

void Screen::endLine() {
  // After text that ended in column 80 this moves down one row, not two.
  col_ = 1;
  if (row_ == kRows) {
    scrollUp();
  } else {
    ++row_;
  }
  ++version_;
}

void Screen::scrollUp() {
  std::copy(cells_.begin() + kCols, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kCols, cells_.end(), Cell{' ', fg_, bg_});
  ++version_;
}

void Screen::clear() {
  cells_.fill(Cell{' ', fg_, bg_});
  row_ = 1;
  col_ = 1;
  ++version_;
}

// Colours that no screen can show are folded into range, so no stored value can
// reach a terminal as an invalid colour.
void Screen::setColor(int fg, int bg) {
  setForeground(fg);
  setBackground(bg);
}

void Screen::setForeground(int fg) { fg_ = static_cast<uint8_t>(fg & 31); }

void Screen::setBackground(int bg) { bg_ = static_cast<uint8_t>(bg & 15); }

const Screen::Cell& Screen::cell(int row, int col) const {
  row = std::clamp(row, 1, kRows);
  col = std::clamp(col, 1, kCols);
  return cells_[(row - 1) * kCols + (col - 1)];
}

std::string Screen::text(int row, int col, int width) const {
  std::string out;
  // Stops at column 80, so text(1, 78, 5) gives 3 characters.
  for (int c = col; c < col + width && c <= kCols; ++c) {
    out.push_back(static_cast<char>(cell(row, c).ch));
  }
  return out;
}

}  // namespace maildeck
