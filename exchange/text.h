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

// UTF-8 text as code page 437 bytes. Characters the code page lacks take a
// plain form where one exists, else '?'; tabs and line breaks become spaces,
// other control characters '?', so no control byte reaches a record. The text
// must be valid UTF-8 (see invalidUtf8At); a bad sequence becomes '?'.
std::string toCp437(std::string_view utf8, TextStats& stats);

// Code page 437 bytes as UTF-8, each byte as the character the screen shows
// for it; a zero byte is a blank.
std::string fromCp437(std::string_view cp437);
void appendFromCp437(std::string& out, std::string_view cp437);

// How many bytes from the start are printable ASCII (32-126), and, when
// csvSpecials is set, none of the characters that make a CSV field quoted
// (comma, double quote, semicolon). Eight bytes at a time.
size_t plainRun(std::string_view bytes, bool csvSpecials);

// The length of the bytes without the blanks and zero bytes that end them.
size_t lengthWithoutTrailingBlanks(std::string_view bytes);

// Appends one code point as UTF-8.
void appendUtf8(std::string& out, char32_t c);

}  // namespace maildeck
