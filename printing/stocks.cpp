/*
 * Finds label stocks by key or number, makes one current and draws their list. A key press becomes
 * a stock number, which is stored in the run state together with its margin; the list is then
 * drawn again from that state.
 */
#include "printing/stocks.h"

#include "screen/toolkit.h"

namespace maildeck {

namespace {

// The top row of stock n's frame in the list.
int frameTop(int n) { return 2 + 3 * (n - 1); }

void drawStockEntry(Context& ctx, int n) {
  // Frames are three rows high and do not share rows: stock 1 has rows 2 to 4 and stock 5 rows 14
  // to 16.
  int top = frameTop(n);
  drawSingleBox(ctx.screen(), top, top + 2, 52, 78);
  printAt(ctx.screen(), top + 1, 53, stockInfo(n).listText);
}

}  // namespace

int stockNumber(std::string_view key) {
  for (int n = 1; n <= stock::kCount; ++n) {
    if (stockInfo(n).key == key) return n;
  }
  return 0;
}

std::string stockName(int n) { return isStock(n) ? std::string(stockInfo(n).listText) : ""; }

std::string stockShortName(int n) {
  return isStock(n) ? std::string(stockInfo(n).shortText) : "        ";
}

std::string stockMargin(int n) {
  return isStock(n) ? std::string(static_cast<size_t>(stockInfo(n).margin), ' ') : "";
}

// Other code should change the number through here, or the margin stays that of the stock before.
void selectStock(RunState& state, int n) {
  state.currentStock = n;
  state.leftMargin = stockMargin(n);
}

void drawStockList(Context& ctx) {
  useText(ctx);
  drawDoubleBox(ctx.screen(), 1, 17, 51, 79);
  for (int n = 1; n <= stock::kCount; ++n) drawStockEntry(ctx, n);
  // The current entry is drawn a second time, over its plain one.
  if (isStock(ctx.state.currentStock)) {
    ctx.screen().setForeground(ctx.state.scheme.emphasis());
    drawStockEntry(ctx, ctx.state.currentStock);
  }
  useText(ctx);
}

bool applyStockKey(Context& ctx, const Key& key) {
  if (!key.extended) return false;
  // With no current stock, Down goes from 1 to 2 and Up wraps round to 5.
  int n = isStock(ctx.state.currentStock) ? ctx.state.currentStock : stock::kOneAcross;
  switch (key.code) {
    case scan::kHome:
      n = 1;
      break;
    case scan::kEnd:
      n = stock::kCount;
      break;
    case scan::kUp:
    case scan::kLeft:
      n = n == 1 ? stock::kCount : n - 1;
      break;
    case scan::kDown:
    case scan::kRight:
      n = n == stock::kCount ? 1 : n + 1;
      break;
    default:
      return false;
  }
  selectStock(ctx.state, n);
  drawStockList(ctx);
  return true;
}

}  // namespace maildeck
