/*
 * Checks the name and address measures against fixed tables: similarity scores, Soundex codes,
 * folded text and address words. Each test walks its own table with EXPECT checks, so a failing
 * row does not hide the rows after it. The tests share no state and can run in any order.
 */
#include "dedupe/similarity.h"

#include <gtest/gtest.h>

namespace maildeck {
namespace {

// MARTHA and MARHTA match on six letters with one swap: (1 + 1 + 5/6) / 3 = 0.944444. Three shared
// leading letters then close 3 * 0.1 of the gap to 1, which gives 0.961111.
TEST(Similarity, JaroAndJaroWinklerOfKnownPairs) {
  struct Case {
    const char* a;
    const char* b;
    double jaro, winkler;
  } cases[] = {
      // The pairs the measure was published with.
      {"MARTHA", "MARHTA", 0.944444, 0.961111},
      {"DWAYNE", "DUANE", 0.822222, 0.840000},
      {"DIXON", "DICKSONX", 0.766667, 0.813333},
      {"JON", "JOHN", 0.916667, 0.933333},
      // No common start: no raise.
      {"CRATE", "TRACE", 0.733333, 0.733333},
      // Nothing within reach of each other.
      {"ABC", "XYZ", 0, 0},
      {"SMITH", "SMITH", 1, 1},
      {"", "", 1, 1},
      {"A", "", 0, 0},
      // The prefix counts four characters at most.
      {"ABCDEFGH", "ABCDEFGX", 0.916667, 0.950000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_NEAR(jaro(c.a, c.b), c.jaro, 1e-6);
    // Jaro must not depend on which text comes first, so each pair is also scored the other way
    // round.
    EXPECT_NEAR(jaro(c.b, c.a), c.jaro, 1e-6);
    EXPECT_NEAR(jaroWinkler(c.a, c.b), c.winkler, 1e-6);
  }
}

// Letters with the same digit merge across an H but not across a vowel: S and C in ASHCRAFT give
// one 2, while the A in TYMCZAK lets K add a second.
TEST(Similarity, SoundexOfKnownNames) {
  struct Case {
    const char* name;
    const char* code;
  } cases[] = {
      {"ROBERT", "R163"},   {"RUPERT", "R163"},  {"RUBIN", "R150"},   {"ASHCRAFT", "A261"},
      {"ASHCROFT", "A261"}, {"TYMCZAK", "T522"}, {"PFISTER", "P236"}, {"HONEYMAN", "H555"},
      {"LEE", "L000"},      {"SMITH", "S530"},   {"SMYTH", "S530"},   {"OBRIEN", "O165"},
      {"", ""},             {"1ST", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(soundex(c.name), c.code) << c.name;
}

// The input bytes are code page 437. An apostrophe vanishes without a break, while a run of other
// signs becomes one blank, trimmed at the ends; foldedName then drops the blanks too.
TEST(Similarity, FoldingTakesOffCaseAccentsAndPunctuation) {
  struct Case {
    const char* text;
    const char* folded;
    const char* name;
  } cases[] = {
      {"O'Brien", "OBRIEN", "OBRIEN"},
      {"Jos\x82", "JOSE", "JOSE"},                     // é
      {"M\x81ller", "MULLER", "MULLER"},               // ü
      {"Fran\x87ois", "FRANCOIS", "FRANCOIS"},         // ç
      {"Stra\xE1" "e", "STRASSE", "STRASSE"},          // ß
      {"\x92sop", "AESOP", "AESOP"},                   // Æ
      {"Smith-Jones", "SMITH JONES", "SMITHJONES"},
      {"Mc Donald", "MC DONALD", "MCDONALD"},
      {"12 Oak St.", "12 OAK ST", "12OAKST"},
      {"  a,,b  ", "A B", "AB"},
      {"\xB3\xC4 \x9C 5", "5", "5"},                   // frame lines and signs are breaks
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(foldedText(c.text), c.folded) << c.text;
    EXPECT_EQ(foldedName(c.text), c.name) << c.text;
  }
}

TEST(Similarity, AbbreviationsTakeTheirShortForm) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"12 North Oak Street, Apt. 4", {"12", "N", "OAK", "ST", "APT", "4"}},
      {"12 N Oak St", {"12", "N", "OAK", "ST"}},
      {"7 Elm Avenue", {"7", "ELM", "AVE"}},
      {"7 ELM AV", {"7", "ELM", "AVE"}},
      {"1 Mill Road", {"1", "MILL", "RD"}},
      {"Apartment 3B", {"APT", "3B"}},
      {"40 Sunset Boulevard", {"40", "SUNSET", "BLVD"}},
      // A word the table does not know stays as it is.
      {"5 Oakwood Way", {"5", "OAKWOOD", "WAY"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(addressWords(c.line), c.words) << c.line;
  // A short form must map to itself, and only whole words match, so STREETS is left alone.
  EXPECT_EQ(shortForm("STREET"), "ST");
  EXPECT_EQ(shortForm("ST"), "ST");
  EXPECT_EQ(shortForm("STREETS"), "STREETS");
}

}  // namespace
}  // namespace maildeck
