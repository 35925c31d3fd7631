/*
 * Converts text between code page 437 bytes and UTF-8, and capitalises code page bytes. One glyph
 * table, built at compile time, is the source for the rest: cp437Glyph reads it directly, the
 * capitals table finds its bytes by searching it, and cp437FromUnicode inverts it into a map on
 * first use. The string conversions go one character at a time through appendUtf8 and
 * decodeUtf8At. Bytes 32 to 126 and 128 to 255 survive a trip to UTF-8 and back; control bytes
 * don't.
 */
#include "platform/cp437.h"

#include <array>
#include <unordered_map>
#include <utility>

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
// The extra one is the literal's terminating zero. A glyph lost or added would shift every later
// byte's picture, so the length is pinned here.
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

// Searches from 1 because bytes 0 and 32 both show a blank, and a space must give 32.
constexpr uint8_t byteOf(char32_t glyph) {
  for (int b = 1; b < 256; ++b) {
    if (kGlyphs[b] == glyph) return static_cast<uint8_t>(b);
  }
  throw "not in code page 437";  // stops the table below from compiling
}

// The accented small letters of the upper half and their capitals.
constexpr std::pair<char32_t, char32_t> kCapitals[] = {
    {U'ç', U'Ç'}, {U'ü', U'Ü'}, {U'é', U'É'}, {U'â', U'A'}, {U'ä', U'Ä'},
    {U'à', U'A'}, {U'å', U'Å'}, {U'ê', U'E'}, {U'ë', U'E'}, {U'è', U'E'},
    {U'ï', U'I'}, {U'î', U'I'}, {U'ì', U'I'}, {U'æ', U'Æ'}, {U'ô', U'O'},
    {U'ö', U'Ö'}, {U'ò', U'O'}, {U'û', U'U'}, {U'ù', U'U'}, {U'ÿ', U'Y'},
    {U'á', U'A'}, {U'í', U'I'}, {U'ó', U'O'}, {U'ú', U'U'}, {U'ñ', U'Ñ'},
};

constexpr std::array<uint8_t, 256> makeUpperTable() {
  std::array<uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    table[b] = static_cast<uint8_t>(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
  }
  // Runs over the ASCII result, so accented letters without a capital of their own fall back to
  // the plain one: ç (135) becomes Ç (128), but â (131) becomes A (65).
  for (const auto& [small, capital] : kCapitals) table[byteOf(small)] = byteOf(capital);
  return table;
}

constexpr std::array<uint8_t, 256> kCapitalOf = makeUpperTable();

}  // namespace

uint8_t cp437Upper(uint8_t byte) { return kCapitalOf[byte]; }

std::string cp437UpperCase(std::string_view text) {
  // Sized in full beforehand, as cp437UpperInto gets only a bare pointer to write through.
  // Capitals are one byte each, so the length stays.
  std::string out(text.size(), ' ');
  cp437UpperInto(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out.data());
  return out;
}

char32_t cp437Glyph(uint8_t byte) { return kGlyphs[byte]; }

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Needs pos < text.size(), since the first byte is read unchecked. Length 0 reports a malformed or
// cut-off sequence. For é, C3 A9: 3 shifted left by 6, plus 0x29, gives 0xE9 with length 2.
Utf8Char decodeUtf8At(std::string_view text, size_t pos) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(text[pos + i]); };
  uint8_t b0 = byte(0);
  if (b0 < 0x80) return {b0, 1};
  size_t length;
  char32_t c;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    return {0, 0};
  }
  if (pos + length > text.size()) return {0, 0};
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {0, 0};
    c = (c << 6) | (byte(i) & 0x3F);
  }
  // The minimum rejects overlong forms: C0 80 would decode to 0, below 0x80.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
  return {c, length};
}

std::string utf8FromCp437(std::string_view cp437) {
  std::string out;
  for (char c : cp437) {
    const uint8_t byte = static_cast<uint8_t>(c);
    // Bytes below 128 pass through as ASCII, so a newline stays a newline instead of turning into
    // its picture.
    if (byte < 128) {
      out += c;
    } else {
      appendUtf8(out, cp437Glyph(byte));
    }
  }
  return out;
}

std::string cp437FromUtf8(std::string_view utf8) {
  std::string out;
  for (size_t pos = 0; pos < utf8.size();) {
    Utf8Char d = decodeUtf8At(utf8, pos);
    if (d.length == 0) {
      out += '?';  // one byte that is not UTF-8
      // Stepping a single byte lets decoding resume at the next valid character; a three-byte
      // sequence cut after two bytes gives two question marks.
      ++pos;
      continue;
    }
    std::optional<uint8_t> b = d.c < 32 || d.c == 127 ? std::nullopt : cp437FromUnicode(d.c);
    out += static_cast<char>(b.value_or('?'));
    pos += d.length;
  }
  return out;
}

// Control codes find nothing, because low bytes are filed under their pictures: U+263A gives 1,
// while U+0001 gives nullopt.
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
