/*
 * Checks the choice of the settings folder on plain strings, so the environment of the test run
 * has no say, and then reads and writes real files below a temporary folder. The file tests keep
 * two outcomes apart: a file that is not there reads as nothing, while a path that cannot be
 * followed throws.
 */
#include "platform/settings_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "testing/harness.h"

namespace maildeck {
namespace {

TEST(SettingsFolder, TheConfigurationHomeFirstThenTheHomeFolder) {
  struct Case {
    const char* xdg;
    const char* home;
    std::optional<std::string> folder;
  };
  const Case cases[] = {
      {"/cfg", "/home/ann", "/cfg/maildeck"},
      {nullptr, "/home/ann", "/home/ann/.config/maildeck"},
      {"", "/home/ann", "/home/ann/.config/maildeck"},
      // A relative configuration home is not to be used.
      {"cfg", "/home/ann", "/home/ann/.config/maildeck"},
      {nullptr, nullptr, std::nullopt},
      {nullptr, "relative", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(settingsFolderFrom(c.xdg, c.home), c.folder)
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
}

TEST(SettingsFile, WritingMakesTheMissingFoldersAndReplacesTheFileWhole) {
  testing::TempDir dir;
  const std::string path = (dir.path() / "cfg" / "maildeck" / "printer.conf").string();
  UserSettingsFile file(path);
  // The folders do not exist yet either, and that too counts as no settings, not as an error.
  EXPECT_EQ(file.read(), std::nullopt);
  file.write("output = pdf\n");
  EXPECT_EQ(file.read(), "output = pdf\n");
  file.write("output = queue\nqueue = x\n");
  EXPECT_EQ(file.read(), "output = queue\nqueue = x\n");
  // Nothing is left beside it.
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path() / "cfg" / "maildeck")) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

TEST(SettingsFile, AFolderInTheWayIsAnErrorNotAnEmptyFile) {
  testing::TempDir dir;
  dir.write("cfg", "a file where the folder should be");
  UserSettingsFile file((dir.path() / "cfg" / "maildeck" / "printer.conf").string());
  EXPECT_THROW(file.read(), IoError);
  // Making "cfg" reports that the name exists, which is passed over; making "maildeck" below a
  // plain file is what fails.
  EXPECT_THROW(file.write("output = pdf\n"), IoError);
  // With no path, writing must fail so that the settings are not lost silently, while reading just
  // finds none.
  EXPECT_THROW(UserSettingsFile("").write("x"), IoError);
  EXPECT_EQ(UserSettingsFile("").read(), std::nullopt);
}

}  // namespace
}  // namespace maildeck
