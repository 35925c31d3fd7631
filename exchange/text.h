#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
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

// Text from a file as a message may show it on a terminal: each control
// character (and each byte that is not UTF-8) as '?', and no more than
// maxChars characters, the rest given as "...".
std::string shownText(std::string_view utf8, size_t maxChars);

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
void appendFromCp437(std::string& out, std::string_view cp437);

// The UTF-8 form of each code page 437 byte as appendFromCp437 writes it (a
// zero byte as a blank): at most 3 bytes.
struct Utf8Glyph {
  uint8_t length;
  char bytes[3];
};
const Utf8Glyph* utf8Glyphs();  // 256 of them

// appendFromCp437 at `out`, which has room for 3 bytes for each byte; gives
// the end of what was written.
char* writeFromCp437(char* out, std::string_view cp437);

// Text built in one block of memory: a writer asks for room once for a whole
// row or card and writes through a pointer, with no check for each byte.
class TextBuffer {
 public:
  // Where to write at least `n` more bytes.
  char* room(size_t n) {
    if (capacity_ - size_ < n) grow(n);
    return data_.get() + size_;
  }
  // The bytes up to `end` (from room()) are written.
  void grewTo(const char* end) { size_ = static_cast<size_t>(end - data_.get()); }
  void append(std::string_view text) {
    char* at = room(text.size());
    std::memcpy(at, text.data(), text.size());
    size_ += text.size();
  }
  std::string_view view() const { return {data_.get(), size_}; }
  size_t size() const { return size_; }
  void clear() { size_ = 0; }

 private:
  void grow(size_t n);
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// How many bytes from the start are printable ASCII (32-126), and, when
// csvSpecials is set, none of the characters that make a CSV field quoted
// (comma, double quote, semicolon). Eight bytes at a time.
inline size_t plainRun(std::string_view bytes, bool csvSpecials);

// The length of the bytes without the blanks and zero bytes that end them.
inline size_t lengthWithoutTrailingBlanks(std::string_view bytes);

// Appends one code point as UTF-8.
void appendUtf8(std::string& out, char32_t c);

// Bit i of each mask says it of byte i of a field of at most 32 bytes; `at`
// must have 32 readable bytes.
struct ByteMasks {
  uint32_t nonBlank = 0;  // neither a blank nor a zero byte
  uint32_t glyph = 0;     // not printable ASCII: written as its UTF-8 glyph
  uint32_t special = 0;   // glyph, or a comma, quote or semicolon
  uint32_t quote = 0;     // a double quote
};

inline __attribute__((always_inline)) ByteMasks masksOf(const uint8_t* at, int width) {
  ByteMasks m;
#if defined(__SSE2__)
  auto masks = [](__m128i v, uint32_t& nonBlank, uint32_t& glyph, uint32_t& special,
                  uint32_t& quote) {
    __m128i blank =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_setzero_si128()));
    // A signed compare: bytes from 128 up count as below 32 too.
    __m128i g =
        _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(32)), _mm_cmpeq_epi8(v, _mm_set1_epi8(127)));
    __m128i sp = _mm_or_si128(
        _mm_or_si128(g, _mm_cmpeq_epi8(v, _mm_set1_epi8(','))),
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8(';'))));
    nonBlank = ~static_cast<uint32_t>(_mm_movemask_epi8(blank)) & 0xFFFF;
    glyph = static_cast<uint32_t>(_mm_movemask_epi8(g));
    special = static_cast<uint32_t>(_mm_movemask_epi8(sp));
    quote = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('"'))));
  };
  uint32_t nb[2] = {}, g[2] = {}, sp[2] = {}, q[2] = {};
  masks(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), nb[0], g[0], sp[0], q[0]);
  // Most fields are no wider than one block.
  if (width > 16)
    masks(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16)), nb[1], g[1], sp[1], q[1]);
  m.nonBlank = nb[0] | nb[1] << 16;
  m.glyph = g[0] | g[1] << 16;
  m.special = sp[0] | sp[1] << 16;
  m.quote = q[0] | q[1] << 16;
#else
  for (int i = 0; i < 32; ++i) {
    uint8_t b = at[i];
    uint32_t bit = 1u << i;
    if (b != ' ' && b != 0) m.nonBlank |= bit;
    if (b < 32 || b >= 127) m.glyph |= bit;
    if (b < 32 || b >= 127 || b == ',' || b == '"' || b == ';') m.special |= bit;
    if (b == '"') m.quote |= bit;
  }
#endif
  uint32_t inField = width >= 32 ? ~0u : (1u << width) - 1;
  m.nonBlank &= inField;
  m.glyph &= inField;
  m.special &= inField;
  m.quote &= inField;
  return m;
}

namespace text_detail {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// A high bit in each byte of the word that is zero (and maybe in bytes above
// one that is: callers only use it to stop a fast scan early).
constexpr uint64_t zeroBytes(uint64_t w) { return (w - kOnes) & ~w & kHighs; }
constexpr uint64_t byteIs(uint64_t w, uint8_t c) { return zeroBytes(w ^ (kOnes * c)); }

}  // namespace text_detail

inline size_t plainRun(std::string_view bytes, bool csvSpecials) {
  size_t i = 0;
  while (i + 8 <= bytes.size()) {
    uint64_t w;
    std::memcpy(&w, bytes.data() + i, 8);
    // Below 32: subtracting 32 from each byte borrows; 127 and up: high bit
    // after adding 1.
    uint64_t odd = ((w - text_detail::kOnes * 32) | (w + text_detail::kOnes)) & text_detail::kHighs;
    odd |= w & text_detail::kHighs;
    if (csvSpecials)
      odd |=
          text_detail::byteIs(w, ',') | text_detail::byteIs(w, '"') | text_detail::byteIs(w, ';');
    if (odd) break;
    i += 8;
  }
  while (i < bytes.size()) {
    auto b = static_cast<uint8_t>(bytes[i]);
    if (b < 32 || b >= 127) break;
    if (csvSpecials && (b == ',' || b == '"' || b == ';')) break;
    ++i;
  }
  return i;
}

inline size_t lengthWithoutTrailingBlanks(std::string_view bytes) {
  size_t n = bytes.size();
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, bytes.data() + n - 8, 8);
    if (w & 0xDFDFDFDFDFDFDFDFull) break;  // a byte that is neither 0 nor 32
    n -= 8;
  }
  while (n > 0 && (static_cast<uint8_t>(bytes[n - 1]) & 0xDF) == 0) --n;
  return n;
}

}  // namespace maildeck
