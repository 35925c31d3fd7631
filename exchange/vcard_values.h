#pragma once

// How a vCard writes a value: the escapes, quoted-printable, single-byte
// character sets and telephone numbers.

#include <string>
#include <string_view>
#include <vector>

namespace maildeck {

// Splits at `sep` where it stands outside double quotes.
std::vector<std::string_view> splitOutsideQuotes(std::string_view s, char sep);

// Splits at `sep` where it is not escaped with a backslash, and undoes the
// escapes (\n, \, \; \: and \\) of each part.
std::vector<std::string> splitEscaped(std::string_view s, char sep);
// The value with its escapes undone.
std::string unescaped(std::string_view s);

// Quoted-printable undone (=C3=A9 as the byte pair).
std::string quotedPrintable(std::string_view s);

// ISO-8859-1 or Windows-1252 bytes as UTF-8.
std::string fromSingleByte(std::string_view s);

// A TEL value as a phone field holds it: without a tel: in front, an
// extension as " x123".
std::string telephone(std::string_view value);

}  // namespace maildeck
