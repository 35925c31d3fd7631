/*
 * Checks the text conversions through tables of inputs and expected results, with the counts of
 * changed characters where they are kept. The decoder cases run with the input cut into pieces of
 * several sizes, so that marks, sequences and surrogate pairs are split at different places and
 * must still give the same text, encoding and line.
 */
#include "exchange/text.h"

#include <gtest/gtest.h>

namespace maildeck {
namespace {

// The expected bytes are a std::string so that they compare by content with the result of toCp437.
struct CharCase {
  const char* utf8;
  std::string cp437;
  int transliterated;
  int replaced;
};

TEST(Cp437Text, CharactersTakeTheirCodePageByteOrAPlainForm) {
  // Some byte strings are split in two because a hex escape takes in every hex digit after it:
  // "\xE1" directly followed by "e" would read as one longer escape.
  const CharCase cases[] = {
      {"plain ASCII 123", "plain ASCII 123", 0, 0},
      {"é", "\x82", 0, 0},  // 130
      {"Müller Straße",
       "M\x81ller Stra\xE1"
       "e",
       0, 0},  // ü 129, ß 225
      {"Ñandú ¿½",
       "\xA5"
       "and\xA3 \xA8\xAB",
       0, 0},
      {"ł Ł ő Ş č", "l L o S c", 5, 0},
      {"“quoted” ‘single’", "\"quoted\" 'single'", 4, 0},
      {"a—b–c…", "a-b-c...", 3, 0},
      {"€5 Œuvre", "EUR5 OEuvre", 2, 0},
      {"tab\there\r\nnext", "tab here  next", 0, 0},
      {"e\u0301", "e", 0, 0},  // a combining accent goes with its letter
      {"zero\u200Bwidth", "zerowidth", 0, 0},
      {"☺ ♪ •", "? ? *", 1, 2},  // pictures of control codes never become them
      {"漢字 😀", "?? ?", 0, 3},
      {"bell\x07", "bell?", 0, 1},
  };
  for (const CharCase& c : cases) {
    // The counts add up over calls, so each case starts with fresh ones.
    TextStats stats;
    EXPECT_EQ(toCp437(c.utf8, stats), c.cp437) << c.utf8;
    EXPECT_EQ(stats.transliterated, c.transliterated) << c.utf8;
    EXPECT_EQ(stats.replaced, c.replaced) << c.utf8;
  }
}

TEST(PlainAscii, LettersLoseTheirAccentsAndWhatHasNoFormGoes) {
  const std::pair<const char*, const char*> cases[] = {
      {"Café", "Cafe"},
      {"Ärzte", "Arzte"},
      {"Straße", "Strasse"},
      {"ÆØÅ æøå", "AEOA aeoa"},
      {"Ñandú Ünal Ç", "Nandu Unal C"},  // letters code page 437 holds as they are
      {"Łódź Şişli", "Lodz Sisli"},      // letters it lacks
      {"“Büro” – Köln", "\"Buro\" - Koln"},
      {"tab\tand\nline", "tab and line"},
      {"e\u0301", "e"},
      {"李 Wang", " Wang"},
      {"李", ""},
      {"☺\x07\x1B", ""},
      {"bad\xC3", "bad"},
  };
  for (const auto& [utf8, plain] : cases) EXPECT_EQ(toPlainAscii(utf8), plain) << utf8;
}

// Bytes below 128 are left out on purpose: the pictures of control codes do not turn back into
// their bytes.
TEST(Cp437Text, EveryUpperByteComesBackThroughUtf8) {
  for (int b = 128; b < 256; ++b) {
    std::string byte(1, static_cast<char>(b));
    std::string utf8 = fromCp437(byte);
    EXPECT_FALSE(invalidUtf8At(utf8).has_value()) << b;
    TextStats stats;
    EXPECT_EQ(toCp437(utf8, stats), byte) << b;
  }
  EXPECT_EQ(fromCp437("caf\x82 \xB1"), "café ▒");
  // The length is given because a plain literal would end at the zero byte.
  EXPECT_EQ(fromCp437(std::string("a\0b", 3)), "a b");  // a never-written byte is a blank
}

// Offsets count from 0 and point at the first byte of the bad sequence: "overlong " is 9 bytes
// long, so the answer is 9.
TEST(Cp437Text, InvalidUtf8IsFoundAtItsByte) {
  const std::pair<std::string, std::optional<size_t>> cases[] = {
      {"fine ümlaut 😀", std::nullopt}, {"cut \xC3", 4},
      {"overlong \xC0\xAF", 9},        {"surrogate \xED\xA0\x80", 10},
      {"beyond \xF4\x90\x80\x80", 7},  {"stray \x80 byte", 6},
      {"latin-1 caf\xE9", 11},
  };
  for (const auto& [text, at] : cases) EXPECT_EQ(invalidUtf8At(text), at) << text;
}


// A file's bytes in UTF-8, handed to the decoder in pieces of `piece` bytes.
std::string decoded(std::string_view bytes, size_t piece,
                    std::optional<Encoding> given = std::nullopt, InputDecoder* out = nullptr) {
  // Used only when the caller passes no decoder; a caller that wants to ask for the encoding
  // afterwards hands in its own.
  InputDecoder own(given);
  InputDecoder& d = out ? *out : own;
  std::string text;
  // substr cuts the last piece short when fewer bytes are left.
  for (size_t at = 0; at < bytes.size(); at += piece) d.decode(bytes.substr(at, piece), text);
  d.finish(text);
  return text;
}

TEST(InputDecoder, TheMarkTheGivenEncodingOrTheFirstCharacterBeyondAsciiDecides) {
  using E = Encoding;
  // UTF-16 inputs give their length in bytes because they hold zeros: the little-endian one is a
  // 2-byte mark, six 2-byte units and one 4-byte pair, 18 in all.
  const struct {
    const char* what;
    std::string bytes;
    std::optional<E> given;
    std::string text;
    std::optional<E> encoding;
    std::optional<int> notUtf8AtLine;
  } cases[] = {
      {"ASCII only", "Name\nRoe\n", {}, "Name\nRoe\n", {}, {}},
      {"UTF-8", "Name\nM\xC3\xBCller\n", {}, "Name\nMüller\n", E::Utf8, {}},
      {"Windows-1252 on line 3", "Name\nRoe\nM\xFCller \x80 5\n", {},
       "Name\nRoe\nMüller € 5\n", E::Windows1252, 3},
      {"Windows-1252 at the very end", "Caf\xE9", {}, "Café", E::Windows1252, 1},
      {"UTF-8, a bad byte later kept", "\xC3\xA9 \xE9\n", {}, "é \xE9\n", E::Utf8, {}},
      {"given Windows-1252, read so from the start", "\xC3\xA9", E::Windows1252, "Ã©",
       E::Windows1252, {}},
      {"given UTF-8, a bad byte kept", "\xE9t\xE9", E::Utf8, "\xE9t\xE9", E::Utf8, {}},
      {"a UTF-8 mark over the given Windows-1252", "\xEF\xBB\xBF\xC3\xA9", E::Windows1252,
       "\xEF\xBB\xBF" "é", E::Utf8, {}},
      {"UTF-16 LE", std::string("\xFF\xFEN\0a\0m\0e\0\n\0\xFC\0\x3D\xD8\x00\xDE", 18), E::Utf8,
       "Name\nü😀", E::Utf16Le, {}},
      {"UTF-16 BE", std::string("\xFE\xFF\0N\0\xE9\xD8\x3D\xDE\x00", 10), {}, "Né😀",
       E::Utf16Be, {}},
      {"UTF-16, a lone surrogate and half a character", std::string("\xFF\xFE\x00\xDCx\0y", 7),
       {}, "\uFFFDx\uFFFD", E::Utf16Le, {}},
      {"shorter than a mark", "\xE9", {}, "é", E::Windows1252, 1},
  };
  for (const auto& c : cases) {
    // One-byte pieces hold back the most, while 64 passes each of these inputs whole, so both the
    // waiting and the direct path run.
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{64}}) {
      // A decoder keeps its encoding and line count, so each run needs a new one.
      InputDecoder d(c.given);
      EXPECT_EQ(decoded(c.bytes, piece, c.given, &d), c.text) << c.what << ", pieces of " << piece;
      EXPECT_EQ(d.encoding(), c.encoding) << c.what;
      EXPECT_EQ(d.notUtf8AtLine(), c.notUtf8AtLine) << c.what;
    }
  }
}

}  // namespace
}  // namespace maildeck
