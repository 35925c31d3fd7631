#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace maildeck {

// The 80x25 text screen as a grid of cells. It knows nothing of terminals: the
// program draws here and reads cells back (the field editor takes its result from
// the cells); a Terminal presents it to the user.
class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  struct Cell {
    uint8_t ch = ' ';  // code page 437
    uint8_t fg = 7;    // 0-15, 16-31 blinking
    uint8_t bg = 0;    // 0-15, shown modulo 8
    friend bool operator==(const Cell&, const Cell&) = default;
  };

  Screen();

  // Rows and columns count from 1. Positions outside the screen are clamped.
  void locate(int row, int col);
  // Writes bytes from the cursor in the current colours; the cursor ends after
  // the text. A text running past column 80 goes on at column 1 of the next row.
  void print(std::string_view bytes);
  void put(uint8_t ch);
  void repeat(uint8_t ch, int count);
  // Column 1 of the next row; on row 25 the screen scrolls up one row.
  void endLine();
  // Fills the screen with blanks in the current colours; cursor to row 1, column 1.
  void clear();

  void setColor(int fg, int bg);
  void setForeground(int fg);
  void setBackground(int bg);
  int foreground() const { return fg_; }
  int background() const { return bg_; }

  int row() const { return row_; }
  // The cursor column; 81 after a text ended in column 80.
  int col() const { return col_; }

  const Cell& cell(int row, int col) const;
  // The characters of width cells from (row, col), as bytes.
  std::string text(int row, int col, int width) const;

  void setCursorVisible(bool visible) {
    cursorVisible_ = visible;
    ++version_;
  }
  bool cursorVisible() const { return cursorVisible_; }
  void setUnderlineCursor(bool underline) {
    underlineCursor_ = underline;
    ++version_;
  }
  bool underlineCursor() const { return underlineCursor_; }

  void setBorder(int colour) {
    border_ = colour & 15;
    ++version_;
  }
  int border() const { return border_; }

  // Counts every change, so a terminal can skip presenting an unchanged screen.
  uint64_t version() const { return version_; }

 private:
  Cell& at(int row, int col) { return cells_[(row - 1) * kCols + (col - 1)]; }
  void scrollUp();

  std::array<Cell, kRows * kCols> cells_{};
  int row_ = 1;
  int col_ = 1;
  uint8_t fg_ = 7;
  uint8_t bg_ = 0;
  bool cursorVisible_ = false;
  bool underlineCursor_ = true;
  int border_ = 0;
  uint64_t version_ = 0;
};

}  // namespace maildeck
