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

// The encodings an imported file may be in.
enum class Encoding { Utf8, Windows1252, Utf16Le, Utf16Be };

// Turns an imported file into UTF-8 as its bytes arrive, in pieces of any
// size. A byte-order mark (UTF-8, UTF-16 LE or BE) decides the encoding;
// else the one given, else the file's first character beyond ASCII: UTF-8
// when it is a UTF-8 sequence, and otherwise the whole file is taken as
// Windows-1252 (which holds Latin-1), since everything before it reads the
// same either way. A file in UTF-8 with a bad sequence later keeps it, for
// the reader to report. A UTF-16 mark is dropped; a UTF-8 one is passed on.
class InputDecoder {
 public:
  explicit InputDecoder(std::optional<Encoding> given = std::nullopt) : given_(given) {}

  // Appends the UTF-8 of the bytes to `out`; a sequence cut by the end of the
  // piece waits for the next.
  void decode(std::string_view bytes, std::string& out);
  // The end of the file: what still waits is decoded as it is.
  void finish(std::string& out);

  // The encoding once told; nothing while only ASCII has come.
  std::optional<Encoding> encoding() const { return encoding_; }
  // The line of the first byte that is not UTF-8, when that made the file
  // Windows-1252.
  std::optional<int> notUtf8AtLine() const { return notUtf8AtLine_; }

 private:
  void take(std::string_view bytes, std::string& out, bool last);
  void convert(std::string_view bytes, std::string& out, bool last);

  std::optional<Encoding> given_;
  std::optional<Encoding> encoding_;
  std::optional<int> notUtf8AtLine_;
  bool started_ = false;  // past the byte-order mark, or sure there is none
  std::string waiting_;   // bytes held back for the next piece
  int line_ = 1;          // of the bytes passed on while the encoding is open
};

// Code page 437 bytes as UTF-8, each byte as the character the screen shows
// for it; a zero byte is a blank.
std::string fromCp437(std::string_view cp437);

// "1 label", "3 labels": a count and the word that goes with it.
std::string plural(int n, const char* one, const char* many);

}  // namespace maildeck
