/*
 * Runs openByteSink against real files in a temporary folder: links, permissions, leftover partial
 * files, pipes and refusals. A sink is opened for a path, takes bytes, and puts them under that
 * name at commit(); writeThrough does the three steps in one go. Where a running export matters,
 * the test holds a sink open itself. Most checks end by listing the folder with namesIn, so a
 * stray partial file fails them as surely as wrong contents do. The last test covers sameFile,
 * which tells whether two paths lead to one file.
 */
#include "platform/streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/files.h"
#include "testing/harness.h"

namespace maildeck {
namespace {

namespace fs = std::filesystem;

void writeThrough(const std::string& path, std::string_view bytes) {
  std::unique_ptr<ByteSink> sink = openByteSink(path);
  sink->write(bytes);
  sink->commit();
}

// What is left in the folder besides the files named.
std::vector<std::string> namesIn(const fs::path& dir) {
  // A directory iterator gives entries in no set order, so the names are sorted before a test
  // compares them with a literal list.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ByteSinkFile, ReplacesTheFileALinkNamesAndKeepsItsPermissions) {
  testing::TempDir dir;
  std::string file = (dir.path() / "list.csv").string();
  std::string link = (dir.path() / "latest.csv").string();
  dir.write("list.csv", "old rows\n");
  // With a umask of 022 a new file would come out as 0644, so finding 0600 at the end shows that
  // the old file's mode was carried over.
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  // The target is relative and is resolved from the link's own folder, not from the working
  // directory of the test.
  fs::create_symlink("list.csv", link);

  writeThrough(link, "new rows\n");

  // Renaming a new file onto the path as given would put a plain file where the link was; the
  // target has to be replaced instead.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(dir.bytes("list.csv"), "new rows\n");
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"latest.csv", "list.csv"}));
}

TEST(ByteSinkFile, ANewFileGetsThePermissionsTheUmaskLeaves) {
  testing::TempDir dir;
  for (mode_t mask : {mode_t{077}, mode_t{022}, mode_t{0}}) {
    SCOPED_TRACE(::testing::Message() << "umask " << std::oct << mask);
    std::string file = (dir.path() / "new.csv").string();
    // Each round needs a file that does not exist yet: one left from the round before would keep
    // its own permissions.
    fs::remove(file);
    // The umask belongs to the whole process, so it is put back before the ASSERT below can leave
    // the test. The masks 077, 022 and 0 should give 0600, 0644 and 0666.
    mode_t old = ::umask(mask);
    writeThrough(file, "rows\n");
    ::umask(old);
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
  }
}

// A partial file that an export cut short (killed, say) left behind goes with
// the next export of that name; one that a running export holds stays.
TEST(ByteSinkFile, PartialFilesLeftBehindAreRemovedButNotOnesInUse) {
  testing::TempDir dir;
  std::string file = (dir.path() / "list.csv").string();
  dir.write("list.csv.partial-4711", "half a file");
  dir.write("list.csv.partial-Ab3xYz", "half a file from an older export");
  // A space instead of the dash after "partial" makes this a user's file, which has to survive the
  // clean-up.
  dir.write("list.csv.partial notes", "not a partial file");
  dir.write("other.csv.partial-4711", "another file's");
  std::unique_ptr<ByteSink> running = openByteSink(file);
  running->write("first\n");
  std::vector<std::string> names = namesIn(dir.path());
  // The two leftovers are gone once the sink is open, and the one match remaining is the running
  // export's own partial file.
  EXPECT_EQ(std::count_if(names.begin(), names.end(),
                          [](const std::string& n) { return n.starts_with("list.csv.partial-"); }),
            1)
      << ::testing::PrintToString(names);
  writeThrough(file, "second\n");  // the running export's file stays
  // The commit that comes last wins: "second" was already in place and is replaced by "first".
  running->commit();
  EXPECT_EQ(dir.bytes("list.csv"), "first\n");
  EXPECT_EQ(namesIn(dir.path()),
            (std::vector<std::string>{"list.csv", "list.csv.partial notes",
                                      "other.csv.partial-4711"}));
}

TEST(ByteSinkFile, ANamedPipeIsWrittenIntoNotReplaced) {
  testing::TempDir dir;
  std::string pipe = (dir.path() / "to-merge").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // The reading end first, so that opening the writing end does not wait.
  int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // The few bytes fit in the pipe's buffer, so the write finishes although nothing has read yet,
  // and they wait there while the reader is open.
  writeThrough(pipe, "a row\r\n");
  char received[16] = {};
  ssize_t got = ::read(reader, received, sizeof received);
  ::close(reader);
  // read gives -1 on failure; raising that to 0 keeps the cast from turning it into an enormous
  // length.
  EXPECT_EQ(std::string(received, static_cast<size_t>(std::max<ssize_t>(got, 0))), "a row\r\n");
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"to-merge"});
}

TEST(ByteSinkFile, AFolderOrADanglingLinkIsRefusedAndNothingIsLeft) {
  testing::TempDir dir;
  fs::create_directory(dir.path() / "out");
  fs::create_symlink("gone.csv", dir.path() / "dangling.csv");
  for (const char* name : {"out", "dangling.csv"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(openByteSink((dir.path() / name).string()), IoError);
  }
  EXPECT_TRUE(fs::is_directory(dir.path() / "out"));
  // The iterator lists the dangling link by its own name without following it, so the link must
  // still be there.
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"dangling.csv", "out"}));
}

TEST(ByteSinkFile, AReadOnlyFileInAWritableFolderIsRefusedAndKept) {
  testing::TempDir dir;
  dir.write("kept.pdf", "earlier\n");
  const std::string file = (dir.path() / "kept.pdf").string();
  // Renaming over a file needs write permission on the folder, not on the file, so a plain
  // replacement would succeed here. The refusal has to come from looking at the file's own mode.
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  try {
    openByteSink(file);
    ADD_FAILURE() << "a read-only file was to be replaced";
  } catch (const IoError& e) {
    EXPECT_EQ(e.number(), ioerr::kPermissionDenied);
  }
  EXPECT_EQ(dir.bytes("kept.pdf"), "earlier\n");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"kept.pdf"});
}

TEST(SameFile, FollowsLinksAndOtherSpellings) {
  testing::TempDir dir;
  dir.write("DECK.PPU", "labels");
  // The contents equal those of DECK.PPU, so comparing bytes would wrongly call the two the same
  // file.
  dir.write("OTHER.PPU", "labels");
  fs::path set = dir.path() / "DECK.PPU";
  // A hard link shares no path with the original; what the two have in common is the file itself.
  fs::create_hard_link(set, dir.path() / "hard.csv");
  fs::create_symlink("DECK.PPU", dir.path() / "soft.csv");
  const struct {
    fs::path other;
    bool same;
  } cases[] = {
      {dir.path() / "." / "DECK.PPU", true}, {dir.path() / "hard.csv", true},
      {dir.path() / "soft.csv", true},       {dir.path() / "OTHER.PPU", false},
      {dir.path() / "missing.csv", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.other);
    EXPECT_EQ(sameFile(c.other.string(), set.string()), c.same);
  }
}

}  // namespace
}  // namespace maildeck
