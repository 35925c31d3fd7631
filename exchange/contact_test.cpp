#include "exchange/contact.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace maildeck {
namespace {

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A one-line note fills the first comment when its characters fit the 30 of
// the field, else it wraps at the last space that keeps the first part within
// them (or at the 30th character when there is none).
TEST(AddNote, AOneLineNoteFitsOrWrapsByCharactersNotBytes) {
  const std::string e = "\xC3\xA9";  // two bytes, one character
  struct Case {
    std::string note, comment1, comment2;
  };
  const std::vector<Case> cases = {
      {"ab", "ab", ""},
      {"  padded  ", "padded", ""},
      {repeat("x", 30), repeat("x", 30), ""},
      {repeat("x", 31), repeat("x", 30), "x"},
      {repeat("x", 24) + " yyyyy", repeat("x", 24) + " yyyyy", ""},
      {repeat("x", 25) + " yyyyy", repeat("x", 25), "yyyyy"},
      {repeat(e, 30), repeat(e, 30), ""},
      {repeat(e, 31), repeat(e, 30), e},
      {repeat(e, 14) + " " + repeat(e, 16), repeat(e, 14), repeat(e, 16)},
  };
  for (const Case& k : cases) {
    Contact c;
    addNote(c, k.note);
    EXPECT_EQ(c.comment1, k.comment1) << k.note;
    EXPECT_EQ(c.comment2, k.comment2) << k.note;
  }
}


// Notes and streets are read line by line (LF, CR LF or CR); blank lines at
// the end count for nothing, blank lines before the text do. A note after the
// first only fills the second comment, and only when the first has text.
TEST(AddNote, LinesFillTheCommentsInTurnAndTheRestCountAsUnused) {
  struct Case {
    std::vector<std::string> notes;
    std::string comment1, comment2;
    int unused;
  };
  const std::vector<Case> cases = {
      {{"one\r\ntwo\rthree\n\n  \r\n"}, "one", "two", 1},
      {{"  \n\t\r\n"}, "", "", 0},
      {{"\n  two  "}, "", "two", 0},
      {{"first", "\n \r\nsecond\nthird\n\n"}, "first", "second", 1},
      {{"first", "\n\n"}, "first", "", 0},
      {{"a\nb", "c\n\nd"}, "a", "b", 3},
      {{"\nonly the second", "more"}, "", "only the second", 1},
  };
  for (const Case& k : cases) {
    Contact c;
    for (const std::string& note : k.notes) addNote(c, note);
    std::string shown = ::testing::PrintToString(k.notes);
    EXPECT_EQ(c.comment1, k.comment1) << shown;
    EXPECT_EQ(c.comment2, k.comment2) << shown;
    EXPECT_EQ(c.unused, k.unused) << shown;
  }
}

TEST(AddStreet, TheFirstTwoLinesFillTheFreeAddressLines) {
  struct Case {
    std::string address2;  // filled before, by a column of its own
    std::string street, line1, line2;
    int unused;
  };
  const std::vector<Case> cases = {
      {"", " 1 Main St \r\n Apt 4 \r\n", "1 Main St", "Apt 4", 0},
      {"", "1 Main St\rApt 4\rBack door\n \n", "1 Main St", "Apt 4", 1},
      {"Floor 2", "1 Main St\nApt 4", "1 Main St", "Floor 2", 1},
      {"", "\n1 Main St", "", "1 Main St", 0},
      {"", " \t\n", "", "", 0},
  };
  for (const Case& k : cases) {
    Contact c;
    c.address2 = k.address2;
    addStreet(c, k.street);
    EXPECT_EQ(c.address1, k.line1) << k.street;
    EXPECT_EQ(c.address2, k.line2) << k.street;
    EXPECT_EQ(c.unused, k.unused) << k.street;
  }
}

TEST(SetFreeStyleLines, LinesUpToTheLastWithTextEachWithoutItsTrailingBlanks) {
  struct Case {
    std::string block;
    std::array<std::string, 5> lines;
    int unused;
  };
  const std::vector<Case> cases = {
      {"one\r\ntwo  \rthree\n\n \t\r\n", {"one", "two", "three", "", ""}, 0},
      {"1\n2\n3\n4\n5\n6\n\n7\n  \n", {"1", "2", "3", "4", "5"}, 3},
      {"\n  \nthird", {"", "", "third", "", ""}, 0},
      {" \t\n ", {"", "", "", "", ""}, 0},
      {"tab\t  ", {"tab\t", "", "", "", ""}, 0},
  };
  for (const Case& k : cases) {
    Contact c;
    setFreeStyleLines(c, k.block);
    EXPECT_EQ(c.lines, k.lines) << k.block;
    EXPECT_EQ(c.unused, k.unused) << k.block;
  }
}

}  // namespace
}  // namespace maildeck
