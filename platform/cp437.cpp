#include "platform/cp437.h"

#include <array>
#include <unordered_map>

namespace maildeck {

namespace {

// Bytes 0-31: 0 shows as a blank, the rest as the pictures the PC shows.
constexpr char32_t kLowGlyphs[] = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
// Bytes 128-255, a row of sixteen a line.
constexpr char32_t kHighGlyphs[] =
    U"ÇüéâäàåçêëèïîìÄÅ"
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩"
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
static_assert(std::size(kLowGlyphs) == 32 + 1);
static_assert(std::size(kHighGlyphs) == 128 + 1);

constexpr std::array<char32_t, 256> makeGlyphTable() {
  std::array<char32_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    if (b < 32) {
      table[b] = kLowGlyphs[b];
    } else if (b < 127) {
      table[b] = static_cast<char32_t>(b);
    } else if (b == 127) {
      table[b] = U'⌂';
    } else {
      table[b] = kHighGlyphs[b - 128];
    }
  }
  return table;
}

constexpr std::array<char32_t, 256> kGlyphs = makeGlyphTable();

}  // namespace

char32_t cp437Glyph(uint8_t byte) { return kGlyphs[byte]; }

std::optional<uint8_t> cp437FromUnicode(char32_t ch) {
  static const std::unordered_map<char32_t, uint8_t> bytes = [] {
    std::unordered_map<char32_t, uint8_t> m;
    // From 1 up: the blank of byte 0 must not take the space's place.
    for (int b = 1; b < 256; ++b) m.emplace(kGlyphs[b], static_cast<uint8_t>(b));
    return m;
  }();
  auto it = bytes.find(ch);
  if (it == bytes.end()) return std::nullopt;
  return it->second;
}

}  // namespace maildeck
