#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace maildeck {

// The Unicode glyph shown for a code page 437 byte. Codes 1-31 and 127 are
// their pictures (a smiley, card suits, arrows, a house), 0 is a blank: no byte
// is ever sent to a terminal as a control code.
char32_t cp437Glyph(uint8_t byte);

// The byte whose glyph is ch (1-255; a space is 32), or nothing when code page
// 437 has no such character.
std::optional<uint8_t> cp437FromUnicode(char32_t ch);

// The UTF-8 sequence at text[pos]: its code point and length, or a length of 0
// where it is not well-formed (overlong forms, surrogates and code points past
// U+10FFFF included).
struct Utf8Char {
  char32_t c;
  size_t length;
};
Utf8Char decodeUtf8At(std::string_view text, size_t pos);

// Appends one code point as UTF-8.
void appendUtf8(std::string& out, char32_t c);

// UTF-8 text from outside (a file name, say) as the code page 437 bytes that
// show it on screen: '?' for a character the code page lacks, a control
// character, or a byte that is not UTF-8.
std::string cp437FromUtf8(std::string_view utf8);

// Code page 437 text (what the screen shows, a typed path) in UTF-8: bytes
// below 128 as they are, each other byte as its glyph.
std::string utf8FromCp437(std::string_view cp437);

// The capital of a code page 437 byte, for printing in capitals and for
// comparing without regard to case: a-z become A-Z, an accented small letter
// its capital where the code page has one (é É, ñ Ñ, ü Ü, æ Æ) and the plain
// capital where it has none (á A, ú U, ÿ Y). Every other byte, the Greek and
// mathematical signs among them (α, ß, σ, µ), is its own capital.
uint8_t cp437Upper(uint8_t byte);
std::string cp437UpperCase(std::string_view text);

// The capitals of n bytes into out, as cp437Upper gives them. A search puts
// every byte of every label through here, so it is written out in the header:
// where n is a constant the compiler does text of plain ASCII, as most is, many
// bytes at a time, and only text holding a byte above 127 is looked up byte by
// byte.
inline void cp437UpperInto(const uint8_t* bytes, size_t n, char* out) {
  uint8_t seen = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = bytes[i];
    out[i] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    seen |= c;
  }
  if ((seen & 0x80) == 0) return;
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(cp437Upper(bytes[i]));
}

}  // namespace maildeck
