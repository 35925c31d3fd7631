#pragma once

#include <string>

#include "screen/flow.h"

namespace maildeck {

// The five label stocks, numbered as on the printing option screen.
namespace stock {
inline constexpr int kOneAcross = 1;
inline constexpr int kTwoAcross = 2;
inline constexpr int kRolodex = 3;
inline constexpr int kEnvelopes = 4;
inline constexpr int kShipping = 5;
inline constexpr int kCount = 5;
}  // namespace stock

// The 25-character text of the stock list; empty for a number that is no stock.
std::string stockName(int n);
// The text the review screen's header shows after "Type: "; 8 blanks for a
// number that is no stock.
std::string stockShortName(int n);
// The margin in front of each line of a label body on the stock.
std::string stockMargin(int n);

// Makes n the current stock; leftMargin follows it.
void selectStock(RunState& state, int n);

// The stock list: a double frame at rows 1-17, columns 51-79, one single frame a
// stock, the current one in Emphasis.
void drawStockList(Context& ctx);

// Home, End and the arrows change the current stock and draw the list again.
// True when the key was one of them.
bool applyStockKey(Context& ctx, const Key& key);

}  // namespace maildeck
