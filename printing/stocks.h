#pragma once

#include <array>
#include <string>
#include <string_view>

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

// What the program knows of a stock.
struct Stock {
  // The stock's name on the command line (maildeck print --stock) and its key
  // in the printer settings file.
  std::string_view key;
  // Its name in messages and on the printer setup screen.
  std::string_view title;
  std::string_view listText;   // 25 characters, in the stock list
  std::string_view shortText;  // shown in the review header
  int margin;                  // spaces in front of each body line
  // The lines a label of the stock can have on a sheet: its body's five, a
  // Rolodex card's index line and two phone lines, a shipping label's return
  // address and the blank line under it; and as many on an envelope, where a
  // shipping label's return address stands apart in its corner.
  int sheetLines;
  int envelopeLines;
};

// The stocks by number: stock n is kStocks[n - 1].
// The stock list says "Accross": that is the text the user knows these stocks by.
inline constexpr std::array<Stock, stock::kCount> kStocks{{
    {"one-across", "One Across", "3-1/2 x 15/16 One Accross", "15/16\" 1x", 0, 5, 5},
    {"two-across", "Two Across", "  4 x 15/16 Two Accross  ", "15/16\" 2x", 2, 5, 5},
    {"rolodex", "Rolodex", "     Rolodex labels      ", "Rolodex  ", 2, 1 + 5 + 2, 1 + 5 + 2},
    {"envelopes", "Envelopes", "       Envelopes         ", "Envelopes", 30, 5, 5},
    {"shipping", "Shipping", "       Shipping          ", "Shipping ", 0, 4 + 1 + 5, 5},
}};

inline bool isStock(int n) { return n >= 1 && n <= stock::kCount; }
// Stock n's entry; n must be a stock.
inline const Stock& stockInfo(int n) { return kStocks[static_cast<size_t>(n - 1)]; }
// The number of the stock with that key, 0 when none has it.
int stockNumber(std::string_view key);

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
