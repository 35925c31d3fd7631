#include "exchange/contact.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace maildeck
