/*
 * Draws a vertical menu and works out where a key moves its highlight. Both methods take screen
 * rows, not item indexes, and the caller owns the highlighted row: moved() only answers with the
 * new one. The caller hands that to draw(), which repaints the whole menu, so the old bar
 * disappears without being tracked.
 */
#include "screen/highlight_bar.h"

#include "screen/toolkit.h"

namespace maildeck {

namespace {

struct HotPart {
  size_t begin = std::string_view::npos;
  size_t end = std::string_view::npos;
};

// A positive hotWidth wins over the search for a capital. "  bEta  " gives {3, 4}; with no capital
// both ends stay npos, which no index in drawItem reaches.
HotPart hotPart(std::string_view item, int hotWidth) {
  if (hotWidth > 0) return {0, static_cast<size_t>(hotWidth)};
  for (size_t i = 0; i < item.size(); ++i) {
    if (item[i] >= 'A' && item[i] <= 'Z') return {i, i + 1};
  }
  return {};
}

void drawItem(Context& ctx, int row, int col, std::string_view item, HotPart hot,
              bool highlighted) {
  const ColourScheme& scheme = ctx.state.scheme;
  int plainFg = highlighted ? scheme.background() : scheme.text();
  int hotFg = highlighted ? scheme.highlight() : scheme.emphasis();
  int bg = highlighted ? scheme.text() : scheme.background();
  Screen& s = ctx.screen();
  s.locate(row, col);
  for (size_t i = 0; i < item.size(); ++i) {
    s.setColor(i >= hot.begin && i < hot.end ? hotFg : plainFg, bg);
    s.put(static_cast<uint8_t>(item[i]));
  }
}

}  // namespace

void HighlightBar::draw(Context& ctx, int row) const {
  for (size_t i = 0; i < items.size(); ++i) {
    drawItem(ctx, firstRow + static_cast<int>(i), col, items[i], hotPart(items[i], hotWidth),
             false);
  }
  // The check also keeps the index below within items.
  if (row >= firstRow && row <= lastRow()) {
    std::string_view item = items[row - firstRow];
    drawItem(ctx, row, col, item, hotPart(item, hotWidth), true);
  }
  useText(ctx);
}

std::optional<int> HighlightBar::moved(int row, Key key) const {
  if (!key.extended) return std::nullopt;
  switch (key.code) {
    case scan::kHome:
      return firstRow;
    case scan::kEnd:
      return lastRow();
    case scan::kUp:
    case scan::kLeft:
      return row <= firstRow ? lastRow() : row - 1;
    case scan::kDown:
    case scan::kRight:
      return row >= lastRow() ? firstRow : row + 1;
    default:
      return std::nullopt;
  }
}

}  // namespace maildeck
