#pragma once

#include <initializer_list>
#include <string_view>

#include "screen/flow.h"

namespace maildeck {

// Code page 437 characters the screens draw with.
namespace cp437 {
inline constexpr uint8_t kShade = 177;      // ▒
inline constexpr uint8_t kFullBlock = 219;  // █
inline constexpr uint8_t kUpperHalf = 223;  // ▀
inline constexpr uint8_t kLowerHalf = 220;  // ▄
inline constexpr uint8_t kCheck = 251;      // √
}  // namespace cp437

// Fixed colours that do not come from the scheme.
namespace colour {
inline constexpr int kBlack = 0;
inline constexpr int kCyan = 3;
inline constexpr int kLightGrey = 7;
inline constexpr int kLightCyan = 11;
inline constexpr int kYellow = 14;
inline constexpr int kBlinkingLightCyan = 27;
inline constexpr int kBlinkingWhite = 31;
}  // namespace colour

// Colour roles of the scheme.
void useText(Context& ctx);      // Text on Background
void useEmphasis(Context& ctx);  // Emphasis on Background
void useReverse(Context& ctx);   // Background on Text
void setForegroundText(Context& ctx);

// Writes pieces one after another from (row, col): the one-letter pieces (hot
// letters) in Emphasis, the others in Text, all on Background.
void printHotPieces(Context& ctx, int row, int col, std::initializer_list<std::string_view> pieces);

// Writes text at (row, col) in the current colours.
void printAt(Screen& screen, int row, int col, std::string_view text);
void repeatAt(Screen& screen, int row, int col, uint8_t ch, int count);

void clearBox(Screen& screen, int top, int bottom, int left, int right);
void drawDoubleBox(Screen& screen, int top, int bottom, int left, int right);
void drawSingleBox(Screen& screen, int top, int bottom, int left, int right);

// The function-key legends at the foot of the screens.
void showF2Legend(Context& ctx);
void showF3Legend(Context& ctx);
void showF4Legend(Context& ctx);

// The error tone, unless a key typed already waits behind the refused one.
void errorTone(Context& ctx);
void noticeTone(Context& ctx);
// The error tone and "ERROR" at column 27 of the row for the given time, then
// blanked again; nothing of it while a key typed already waits. The
// foreground is Text afterwards.
void errorFlash(Context& ctx, int row, double seconds);

// Waits for one key and drops it.
void waitAnyKey(Context& ctx);
// Upper case of a plain character key; extended keys give 0.
int upperKey(const Key& key);

}  // namespace maildeck
