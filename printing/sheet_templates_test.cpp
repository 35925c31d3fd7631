/*
 * Checks lookups in the built-in table and the text made of lengths. A lookup must match a whole
 * name or code in any letter case, and the empty source shows that the match came from the table.
 * The table itself is checked for names and codes used twice, since a lookup stops at the first
 * match.
 */
#include "printing/sheet_templates.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

namespace maildeck {
namespace {

TEST(SheetTemplateLookup, ByNameOrProductCodeInAnyCase) {
  struct Case {
    const char* asked;
    const char* found;
  };
  for (Case c : std::vector<Case>{{"letter-30", "letter-30"},
                                  {"LETTER-30", "letter-30"},
                                  {"5160", "letter-30"},
                                  {"18660", "letter-30"},
                                  {"l7160", "a4-21"},
                                  {"J8160", "a4-21"},
                                  {"L7159", "a4-24"},
                                  {"5385", "card-8"},
                                  {"DL", "envelope-dl"},
                                  {"com10", "envelope-10"}}) {
    const SheetTemplate* t = findSheetTemplate(c.asked);
    ASSERT_NE(t, nullptr) << c.asked;
    EXPECT_EQ(t->name, c.found) << c.asked;
    EXPECT_TRUE(t->source.empty()) << c.asked;
  }
  // None of these is in the table, so each lookup goes on through the loaded template files before
  // it gives nullptr.
  for (const char* unknown : {"", "letter", "letter-300", "5160 ", "a4_21"}) {
    EXPECT_EQ(findSheetTemplate(unknown), nullptr) << unknown;
  }
}

TEST(SheetTemplateLookup, NoNameOrCodeOfTheTableIsTakenTwice) {
  std::set<std::string> seen;
  for (const SheetTemplate& t : builtInSheetTemplates()) {
    for (const std::string& name : [&] {
           std::vector<std::string> all{t.name};
           all.insert(all.end(), t.aliases.begin(), t.aliases.end());
           return all;
         }()) {
      std::string key;
      // tolower is undefined for negative values other than EOF, which a signed char can hold.
      for (char c : name) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // Names and aliases share one set because a lookup searches them together.
      EXPECT_TRUE(seen.insert(key).second) << name;
    }
  }
}

TEST(DecimalText, PlacesAndZeros) {
  const struct {
    double v;
    int places;
    bool keepZeros;
    std::string text;
  } cases[] = {
      {6, 1, false, "6"},          {5.94, 1, false, "5.9"},    {1.25, 2, false, "1.25"},
      {-0.5, 2, false, "-0.5"},    {-0.001, 2, false, "0"},    {66.675, 2, false, "66.67"},
      {63, 1, true, "63.0"},       {215.9, 1, true, "215.9"},  {100, 2, false, "100"},
  };
  // 66.675 comes out as 66.67 because the nearest double lies just below it.
  for (const auto& c : cases) EXPECT_EQ(decimalText(c.v, c.places, c.keepZeros), c.text) << c.v;
}

}  // namespace
}  // namespace maildeck
