/*
 * Turns the raw text of vCard values into plain UTF-8 strings. The functions keep no state and
 * each undoes one layer of the encoding, so a caller chains those a value needs; telephone()
 * builds on unescaped(), which builds on splitEscaped(). Malformed input is passed through as text
 * and not reported.
 */
#include "exchange/vcard_values.h"

#include <cstdint>

#include "exchange/contact.h"
#include "exchange/text.h"
#include "platform/cp437.h"
#include "platform/ascii.h"

namespace maildeck {

namespace {

// Returns -1 for anything but a hex digit, which is how quotedPrintable() tells a real escape from
// a plain equals sign.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Windows-1252 bytes 0x80-0x9F; ISO-8859-1 has control codes there.
constexpr char32_t kWindows1252[32] = {
    U'€', U'?', U'‚', U'ƒ', U'„', U'…', U'†', U'‡', U'ˆ', U'‰', U'Š', U'‹', U'Œ', U'?', U'Ž', U'?',
    U'?', U'‘', U'’', U'“', U'”', U'•', U'–', U'—', U'˜', U'™', U'š', U'›', U'œ', U'?', U'ž', U'Ÿ'};

}  // namespace

// Splits at `sep` where it stands outside double quotes.
std::vector<std::string_view> splitOutsideQuotes(std::string_view s, char sep) {
  // The parts are views into `s` and keep their quotes, so `s` must outlive them. After an
  // unclosed quote nothing more is split.
  std::vector<std::string_view> out;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') quoted = !quoted;
    if (s[i] == sep && !quoted) {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(s.substr(start));
  return out;
}

// Splits at `sep` where it is not escaped with a backslash, and undoes the
// escapes of each part.
std::vector<std::string> splitEscaped(std::string_view s, char sep) {
  // Starts with one part, so even an empty value gives one empty string.
  std::vector<std::string> out(1);
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    // Looked at before the separator, so a\,b,c split at commas gives "a,b" and "c". A backslash
    // at the very end has nothing to escape and is kept.
    if (c == '\\' && i + 1 < s.size()) {
      char n = s[++i];
      if (n == 'n' || n == 'N') {
        out.back() += '\n';
      } else if (n == '\\' || n == ',' || n == ';' || n == ':') {
        out.back() += n;
      } else {
        out.back() += '\\';
        out.back() += n;
      }
    } else if (c == sep) {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

// The separator is a zero byte, so a value without one stays in a single part.
std::string unescaped(std::string_view s) { return splitEscaped(s, '\0').front(); }

std::string quotedPrintable(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // An equals sign without two hex digits after it is copied as it is. With =C3, 12 * 16 + 3
    // gives the byte 195.
    if (s[i] == '=' && i + 2 < s.size()) {
      int hi = hexValue(s[i + 1]);
      int lo = hexValue(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

std::string fromSingleByte(std::string_view s) {
  std::string out;
  for (char ch : s) {
    auto b = static_cast<uint8_t>(ch);
    if (b < 0x80) {
      out += ch;
    } else if (b < 0xA0) {
      appendUtf8(out, kWindows1252[b - 0x80]);
    } else {
      // From A0 up the byte is the code point itself: E9 becomes U+00E9.
      appendUtf8(out, b);
    }
  }
  return out;
}

std::string telephone(std::string_view value) {
  std::string v = trimmed(unescaped(value));
  if ((v.size() >= 4 && equalsIgnoringCase(std::string_view(v).substr(0, 4), "TEL:")))
    v = v.substr(4);
  // Searched in an upper-case copy but cut from `v`, so both must have the same length.
  // "+41-22-555-0199;ext=12" becomes "+41-22-555-0199 x12".
  size_t ext = upperCase(v).find(";EXT=");
  if (ext != std::string::npos) v = v.substr(0, ext) + " x" + v.substr(ext + 5);
  return v;
}

}  // namespace maildeck
