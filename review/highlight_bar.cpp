/*
 * Paints a vertical menu cell by cell: each item is first drawn plain, then the item on the chosen
 * row is drawn again over itself in reversed colours.
 */
#include "review/highlight_bar.h"

#include "screen/toolkit.h"

namespace maildeck {

namespace {

size_t hotIndex(std::string_view item) {
  for (size_t i = 0; i < item.size(); ++i) {
    if (item[i] >= 'A' && item[i] <= 'Z') return i;
  }
  // No index equals npos, so an item without an ASCII capital gets no hot letter.
  return std::string_view::npos;
}

void drawItem(Context& ctx, int row, int col, std::string_view item, bool highlighted) {
  const ColourScheme& scheme = ctx.state.scheme;
  int plainFg = highlighted ? scheme.background() : scheme.text();
  int hotFg = highlighted ? scheme.highlight() : scheme.emphasis();
  int bg = highlighted ? scheme.text() : scheme.background();
  size_t hot = hotIndex(item);
  Screen& s = ctx.screen();
  s.locate(row, col);
  for (size_t i = 0; i < item.size(); ++i) {
    s.setColor(i == hot ? hotFg : plainFg, bg);
    s.put(static_cast<uint8_t>(item[i]));
  }
}

}  // namespace

void HighlightBar::draw(Context& ctx, int row) const {
  for (size_t i = 0; i < items.size(); ++i) {
    drawItem(ctx, firstRow + static_cast<int>(i), col, items[i], false);
  }
  // A row outside the menu leaves no bar and never reaches into items.
  if (row >= firstRow && row <= lastRow()) drawItem(ctx, row, col, items[row - firstRow], true);
  useText(ctx);
}

}  // namespace maildeck
