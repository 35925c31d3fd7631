/*
 * Checks folderOf and fileNameOf against one table of sample paths.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

namespace maildeck {
namespace {

TEST(Paths, FolderAndNameOfAPath) {
  // A trailing slash leaves the name empty: "lists/" splits into "lists" and "".
  const struct {
    std::string path, folder, name;
  } cases[] = {
      {"DECK.PPU", ".", "DECK.PPU"},
      {"/DECK.PPU", "/", "DECK.PPU"},
      {"lists/old/DECK.PPU", "lists/old", "DECK.PPU"},
      {"/home/me/.config/maildeck/printer.conf", "/home/me/.config/maildeck", "printer.conf"},
      {"lists/", "lists", ""},
  };
  for (const auto& c : cases) {
    // A failed row doesn't stop the loop, so the message carries its path.
    EXPECT_EQ(folderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(fileNameOf(c.path), c.name) << c.path;
  }
}

}  // namespace
}  // namespace maildeck
