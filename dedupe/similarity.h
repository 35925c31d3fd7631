#pragma once

// The measures the duplicate finder compares labels with: text brought to one
// form (capitals, no accents, no punctuation, the usual abbreviations), the
// Jaro-Winkler similarity of two short strings and a sound code of a name.

#include <string>
#include <string_view>
#include <vector>

namespace maildeck {

// Code page 437 text in the form labels are compared in: plain ASCII capitals
// and digits, an accented letter as its letter (é E, ñ N, ß SS, æ AE), an
// apostrophe or full stop left out (O'Brien OBRIEN, St. ST), every other
// character a word break; words one space apart, no space at either end.
std::string foldedText(std::string_view cp437);

// The same, run together without the spaces, for names: "Mc Donald" and
// "McDonald", "Smith-Jones" and "Smith Jones" are one name.
std::string foldedName(std::string_view cp437);

// The folded words of a street line, each in its short form from the table of
// abbreviations (STREET ST, AVENUE AVE, NORTH N, APARTMENT APT, ...).
std::vector<std::string> addressWords(std::string_view cp437);

// The short form of one folded word, or the word itself when the table has
// none (ROAD gives RD, RD gives RD, OAK gives OAK).
std::string_view shortForm(std::string_view word);

// The Jaro similarity of two strings, 0 (nothing in common) to 1 (equal).
double jaro(std::string_view a, std::string_view b);

// Jaro's similarity raised for a common start of up to four characters (the
// usual scale, 0.1): names typed wrong are mostly wrong towards their end.
double jaroWinkler(std::string_view a, std::string_view b);

// The American Soundex code of a folded name: its first letter and three
// digits ("ROBERT" R163, "ASHCRAFT" A261, "LEE" L000); empty for a name with no
// letter at its start.
std::string soundex(std::string_view folded);

}  // namespace maildeck
