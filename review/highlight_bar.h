#pragma once

#include <span>
#include <string_view>

#include "screen/flow.h"

namespace maildeck {

// A vertical highlight-bar menu: one item a row from firstRow, all at one
// column. Each item's hot letter is its first capital letter.
struct HighlightBar {
  int firstRow;
  int col;
  std::span<const std::string_view> items;

  int lastRow() const { return firstRow + static_cast<int>(items.size()) - 1; }
  // Draws every item normally, then the one at `row` as the bar: Text
  // background, hot letter in Highlight, the rest in Background. The colours
  // are Text on Background afterwards.
  void draw(Context& ctx, int row) const;
  // The row above or below, wrapping round.
  int up(int row) const { return row <= firstRow ? lastRow() : row - 1; }
  int down(int row) const { return row >= lastRow() ? firstRow : row + 1; }
};

}  // namespace maildeck
