#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "platform/key.h"
#include "screen/flow.h"

namespace maildeck {

// A vertical highlight-bar menu: one item a row from firstRow, all at one
// column. Each item has a hot part, drawn in Emphasis (Highlight on the bar):
// its first capital letter, or, with hotWidth, its first hotWidth characters
// (the front menu's item numbers).
struct HighlightBar {
  int firstRow;
  int col;
  std::span<const std::string_view> items;
  int hotWidth = 0;

  int lastRow() const { return firstRow + static_cast<int>(items.size()) - 1; }
  // Draws every item normally, then the one at `row` as the bar: Text
  // background, hot part in Highlight, the rest in Background. The colours
  // are Text on Background afterwards.
  void draw(Context& ctx, int row) const;
  // Where a key moves the highlight from `row`: Home to the first item, End
  // to the last, Up and Left one up, Down and Right one down, wrapping round.
  // Nothing for any other key.
  std::optional<int> moved(int row, Key key) const;
};

}  // namespace maildeck
