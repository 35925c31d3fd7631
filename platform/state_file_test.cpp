#include "platform/state_file.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "testing/harness.h"

namespace maildeck {
namespace {

namespace fs = std::filesystem;

TEST(StateFolder, TheStateHomeFirstThenTheHomeFolder) {
  struct Case {
    const char* xdg;
    const char* home;
    std::optional<std::string> folder;
  };
  const Case cases[] = {
      {"/st", "/home/ann", "/st/maildeck"},
      {nullptr, "/home/ann", "/home/ann/.local/state/maildeck"},
      {"", "/home/ann", "/home/ann/.local/state/maildeck"},
      {"st", "/home/ann", "/home/ann/.local/state/maildeck"},
      {nullptr, nullptr, std::nullopt},
      {nullptr, "relative", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stateFolderFrom(c.xdg, c.home), c.folder)
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
}

// What one run writes the next reads, for that set only: a set of the same
// name in another folder has a file of its own, and one set reached through
// a link is the same set.
TEST(SetStateFiles, KeptPerSetByItsFullPathAcrossRuns) {
  testing::TempDir dir;
  const fs::path state = dir.path() / "state" / "maildeck";
  fs::create_directories(dir.path() / "one");
  fs::create_directories(dir.path() / "two");
  for (const char* folder : {"one", "two"}) dir.write(std::string(folder) + "/DECK.PPU", "x");
  fs::create_directory_symlink(dir.path() / "one", dir.path() / "link");

  UserSetStateFiles(state.string(), (dir.path() / "one").string()).write("DECK.PPU", "2 3\n");
  UserSetStateFiles again(state.string(), (dir.path() / "one").string());
  EXPECT_EQ(again.read("DECK.PPU"), "2 3\n");
  EXPECT_EQ(UserSetStateFiles(state.string(), (dir.path() / "link").string()).read("DECK.PPU"),
            "2 3\n");
  UserSetStateFiles other(state.string(), (dir.path() / "two").string());
  EXPECT_EQ(other.read("DECK.PPU"), std::nullopt);
  EXPECT_NE(other.path("DECK.PPU"), again.path("DECK.PPU"));

  // The file names its set on its first line, and nothing of it is in the
  // set's folder.
  const std::string file = again.path("DECK.PPU");
  EXPECT_EQ(fs::path(file).parent_path(), state);
  EXPECT_EQ(dir.bytes(fs::relative(file, dir.path()).string()),
            fs::canonical(dir.path() / "one" / "DECK.PPU").string() + "\n2 3\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "one"), fs::directory_iterator()), 1);

  // A file whose first line names another set (two paths of one hash) is no
  // file of this one.
  dir.write(fs::relative(other.path("DECK.PPU"), dir.path()).string(), "/elsewhere/DECK.PPU\n4 5\n");
  EXPECT_EQ(other.read("DECK.PPU"), std::nullopt);
}

TEST(SetStateFiles, WithoutAFolderNothingIsReadAndWritingFails) {
  UserSetStateFiles none("");
  EXPECT_EQ(none.read("DECK.PPU"), std::nullopt);
  EXPECT_THROW(none.write("DECK.PPU", "2 3\n"), IoError);
}

TEST(SetStateFiles, AFileTooBigOrAFolderInTheWayIsAnError) {
  testing::TempDir dir;
  dir.write("DECK.PPU", "x");
  UserSetStateFiles files((dir.path() / "state").string(), dir.path().string());
  fs::create_directories(dir.path() / "state");
  const std::string name = fs::relative(files.path("DECK.PPU"), dir.path()).string();
  dir.write(name, std::string(kMaxStateFileBytes + 1, '#'));
  EXPECT_THROW(files.read("DECK.PPU"), IoError);
  fs::remove(dir.path() / name);
  fs::create_directory(dir.path() / name);
  EXPECT_THROW(files.read("DECK.PPU"), IoError);
}

}  // namespace
}  // namespace maildeck
