#include "exchange/category_map.h"

#include <gtest/gtest.h>

namespace maildeck {
namespace {

std::array<std::string, 9> names(std::initializer_list<std::pair<int, const char*>> named) {
  std::array<std::string, 9> out;
  for (const auto& [k, name] : named) out[static_cast<size_t>(k - 1)] = name;
  return out;
}

// A set without names takes an export's names at their numbers, and its
// labels' numbers count: a category used without a name stays without one.
TEST(CategoryNumbers, ASetWithoutNamesTakesTheFilesNumbers) {
  CategoryMap map{HeaderRecord{}};
  ASSERT_TRUE(map.takeNumbers(names({{2, "Work"}, {4, "Café"}, {9, "Never used"}})));
  EXPECT_EQ(map.name(2), "Work");
  EXPECT_EQ(map.name(4), "Cafe");
  EXPECT_EQ(map.name(9), "Never used");
  EXPECT_EQ(map.flagsFor({"Category 3", "Work"}, {3, 2}), "FTT");
  EXPECT_EQ(map.name(3), "");
  // A record without numbers goes by its names.
  EXPECT_EQ(map.flagsFor({"work", "Friends"}, {}), "TT");
  EXPECT_EQ(map.name(1), "Friends");
}

// A set that has names keeps them, and the file's categories go by name.
TEST(CategoryNumbers, ASetWithNamesMapsByName) {
  HeaderRecord header;
  header.set(HeaderRecord::categoryName(5), "Work");
  CategoryMap map(header);
  EXPECT_FALSE(map.takeNumbers(names({{1, "Friends"}, {2, "Work"}})));
  EXPECT_EQ(map.name(1), "");
  EXPECT_EQ(map.flagsFor({"Work", "Friends"}, {2, 1}), "TFFFT");
  EXPECT_EQ(map.name(1), "Friends");
}

TEST(CategoryNumbers, TheTextsReadBack) {
  const auto table = names({{1, "Friends"}, {2, "Work;Home"}, {9, "Last"}});
  EXPECT_EQ(categoryNamesText(table), "1 Friends\n2 Work;Home\n9 Last");
  EXPECT_EQ(categoryNamesFrom("1 Friends\r\n2 Work;Home\r\n9 Last"), table);
  // Lines without a number from 1 to 9 in front are passed over.
  EXPECT_EQ(categoryNamesFrom("Friends\n0 Zero\n10 Ten\n 9  Last \n\n1 Friends\n2 Work;Home"),
            table);
  EXPECT_EQ(categoryNamesFrom(""), (std::array<std::string, 9>{}));

  EXPECT_EQ(categoryNumbersText({2, 7, 9}), "2 7 9");
  const std::pair<const char*, std::vector<int>> numbers[] = {
      {"2 7 9", {2, 7, 9}}, {"2;7,9", {2, 7, 9}}, {"7 7 2", {7, 2}},
      {"0 10 27 3", {3}},   {"", {}},             {"x", {}},
  };
  for (const auto& [text, want] : numbers) EXPECT_EQ(categoryNumbersFrom(text), want) << text;
}

}  // namespace
}  // namespace maildeck
