#include "platform/shown_text.h"

#include <gtest/gtest.h>

namespace maildeck {
namespace {

// What a message may echo of a file: nothing that steers the terminal, and
// not a whole line of junk.
TEST(ShownText, HasNoControlsAndIsCutByCharacters) {
  const struct {
    std::string text;
    size_t max;
    std::string shown;
  } cases[] = {
      {"Zoë Ångström", 40, "Zoë Ångström"},
      {"\x1B[31mred\x1B[0m", 40, "?[31mred?[0m"},
      {"title\x1B]0;set\x07", 40, "title?]0;set?"},
      {"tab\tdel\x7F c1\xC2\x9B", 40, "tab?del? c1?"},
      {"latin-1 caf\xE9!", 40, "latin-1 caf?!"},
      {"ÅÅÅÅÅ", 3, "ÅÅÅ..."},
      {"exactly", 7, "exactly"},
  };
  for (const auto& c : cases) EXPECT_EQ(shownText(c.text, c.max), c.shown) << c.text;
}

}  // namespace
}  // namespace maildeck
