/*
 * Fills a temporary folder with files, links, a pipe, a folder and a socket, then puts a table of
 * names through readRegularFile and compares the outcome, content and reason of each. The folder
 * must be complete before the loop, because the rows refer to its entries by name only. Sizes sit
 * on both sides of the bound, so the exact cut-off is tested too.
 */
#include "platform/regular_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "testing/harness.h"

namespace maildeck {
namespace {

namespace fs = std::filesystem;
using Outcome = RegularFileRead::Outcome;

// Every kind of thing a name can stand for, read with a bound of 16 bytes
// (and of 16 MB for a sparse file of a gigabyte): what is not a plain file,
// or is larger, is refused at once, without reading it.
TEST(RegularFile, OnlyPlainFilesUpToTheBoundAreRead) {
  testing::TempDir dir;
  const fs::path d = dir.path();
  dir.write("plain", "<x/>");
  dir.write("sixteen", std::string(16, 'a'));
  dir.write("seventeen", std::string(17, 'a'));
  dir.write("empty", "");
  fs::create_symlink("plain", d / "to-plain");
  fs::create_symlink("seventeen", d / "to-seventeen");
  // No writer ever opens this pipe, so a blocking open for reading would hang the test.
  ASSERT_EQ(::mkfifo((d / "pipe").c_str(), 0600), 0);
  fs::create_symlink("pipe", d / "to-pipe");
  fs::create_symlink("/dev/zero", d / "to-zero");
  fs::create_directory(d / "folder");
  fs::create_symlink("nowhere", d / "dangling");
  // A link to itself: stat gives up with ELOOP, which counts as Unreadable, whereas the dangling
  // link above gives ENOENT and counts as Missing.
  fs::create_symlink("round", d / "round");
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (d / "socket").string();
  // Strictly less, so that the zeroed array keeps a terminating zero after the copy, which writes
  // none itself.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // resize_file needs a file that exists, so an empty one is made first.
  std::ofstream(d / "gigabyte").close();
  fs::resize_file(d / "gigabyte", size_t{1} << 30);  // sparse: no disk taken

  struct Case {
    std::string name;
    size_t bound;
    Outcome outcome;
    std::string contentOrReason;
  };
  // The 16 MB bound is a whole multiple of 1 << 20, so its reason is worded in MB, while the bound
  // of 16 is worded in bytes. For plain/inside, stat fails with ENOTDIR, which is reported as
  // Missing.
  const std::vector<Case> cases{
      {"plain", 16, Outcome::Read, "<x/>"},
      {"to-plain", 16, Outcome::Read, "<x/>"},
      {"sixteen", 16, Outcome::Read, std::string(16, 'a')},
      {"empty", 16, Outcome::Read, ""},
      {"seventeen", 16, Outcome::TooLarge, "larger than 16 bytes"},
      {"to-seventeen", 16, Outcome::TooLarge, "larger than 16 bytes"},
      {"gigabyte", size_t{16} << 20, Outcome::TooLarge, "larger than 16 MB"},
      {"pipe", 16, Outcome::NotPlainFile, "a named pipe, not a plain file"},
      {"to-pipe", 16, Outcome::NotPlainFile, "a named pipe, not a plain file"},
      {"to-zero", 16, Outcome::NotPlainFile, "a device, not a plain file"},
      {"folder", 16, Outcome::NotPlainFile, "a folder, not a plain file"},
      {"socket", 16, Outcome::NotPlainFile, "a socket, not a plain file"},
      {"missing", 16, Outcome::Missing, "no such file"},
      {"dangling", 16, Outcome::Missing, "no such file"},
      {"plain/inside", 16, Outcome::Missing, "no such file"},
      {"round", 16, Outcome::Unreadable, "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    RegularFileRead got = readRegularFile((d / c.name).string(), c.bound);
    EXPECT_EQ(got.outcome, c.outcome) << c.name;
    if (c.outcome == Outcome::Read) {
      EXPECT_EQ(got.content, c.contentOrReason) << c.name;
      EXPECT_EQ(got.reason, "") << c.name;
    } else {
      EXPECT_EQ(got.reason, c.contentOrReason) << c.name;
      EXPECT_EQ(got.content, "") << c.name;
    }
  }
  ::close(sock);
  // A device named directly is refused as one through a link is.
  EXPECT_EQ(readRegularFile("/dev/null", 16).outcome, Outcome::NotPlainFile);
}

}  // namespace
}  // namespace maildeck
