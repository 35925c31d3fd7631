#include "platform/cp437.h"

#include <array>
#include <utility>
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

constexpr uint8_t byteOf(char32_t glyph) {
  for (int b = 1; b < 256; ++b) {
    if (kGlyphs[b] == glyph) return static_cast<uint8_t>(b);
  }
  throw "not in code page 437";  // stops the table below from compiling
}

// The accented small letters of the upper half and their capitals.
constexpr std::pair<char32_t, char32_t> kCapitals[] = {
    {U'ç', U'Ç'}, {U'ü', U'Ü'}, {U'é', U'É'}, {U'â', U'A'}, {U'ä', U'Ä'}, {U'à', U'A'},
    {U'å', U'Å'}, {U'ê', U'E'}, {U'ë', U'E'}, {U'è', U'E'}, {U'ï', U'I'}, {U'î', U'I'},
    {U'ì', U'I'}, {U'æ', U'Æ'}, {U'ô', U'O'}, {U'ö', U'Ö'}, {U'ò', U'O'}, {U'û', U'U'},
    {U'ù', U'U'}, {U'ÿ', U'Y'}, {U'á', U'A'}, {U'í', U'I'}, {U'ó', U'O'}, {U'ú', U'U'},
    {U'ñ', U'Ñ'},
};

constexpr std::array<uint8_t, 256> makeUpperTable() {
  std::array<uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    table[b] = static_cast<uint8_t>(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
  }
  for (const auto& [small, capital] : kCapitals) table[byteOf(small)] = byteOf(capital);
  return table;
}

constexpr std::array<uint8_t, 256> kCapitalOf = makeUpperTable();

}  // namespace

uint8_t cp437Upper(uint8_t byte) { return kCapitalOf[byte]; }

std::string cp437UpperCase(std::string_view text) {
  std::string out(text.size(), ' ');
  cp437UpperInto(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out.data());
  return out;
}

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
