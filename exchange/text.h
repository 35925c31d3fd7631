#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace maildeck {

// What happened to the characters of the values turned into record text.
struct TextStats {
  int transliterated = 0;  // characters stored in a plain form (ł as l, “ as ")
  int replaced = 0;        // characters with no form at all, stored as ?
};

// Where a text stops being UTF-8: the byte offset of the first bad sequence.
std::optional<size_t> invalidUtf8At(std::string_view text);

// True when every byte is printable ASCII (32-126): text that is the same
// in UTF-8 and in code page 437.
inline bool isPrintableAscii(std::string_view text) {
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b < 32 || b >= 127) return false;
  }
  return true;
}

// UTF-8 text as code page 437 bytes. Characters the code page lacks take a
// plain form where one exists, else '?'; tabs and line breaks become spaces,
// other control characters '?', so no control byte reaches a record. The text
// must be valid UTF-8 (see invalidUtf8At); a bad sequence becomes '?'.
std::string toCp437(std::string_view utf8, TextStats& stats);

// UTF-8 text in printable ASCII (32-126): letters without their accents
// (é as e, Ä as A), ß as ss, Æ as AE, typographic quotes and dashes as their
// plain forms; tabs and line breaks as spaces. Characters with no plain form
// (李, control characters, bad sequences) are left out.
std::string toPlainAscii(std::string_view utf8);

// Code page 437 bytes as UTF-8, each byte as the character the screen shows
// for it; a zero byte is a blank.
std::string fromCp437(std::string_view cp437);

}  // namespace maildeck
