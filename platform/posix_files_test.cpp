/*
 * Runs PosixFileSystem against real files in a temporary folder. Tests with the fixture set up the
 * disk through dir_ or the standard library, act through fs_, which has the same folder as its
 * root, and mostly check the result through dir_ again, so that fs_ is not its own witness.
 * Failures are told apart by the number an IoError carries, and a table test ties those numbers to
 * errno values. Two tests fork a child: one to meet a limit on file size, one to see a lock from
 * outside.
 */
#include "platform/posix_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/harness.h"
#include "testing/test_context.h"

namespace maildeck {
namespace {

using testing::charRun;

using testing::TempDir;

std::vector<uint8_t> bytesOf(std::string_view s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

struct ErrnoCase {
  int err;
  int number;
};

TEST(ErrorNumbers, ErrnoValuesMapToTheSystemsNumbers) {
  const ErrnoCase cases[] = {
      {ENOSPC, 61}, {EDQUOT, 61}, {ENOENT, 76},    {ENOTDIR, 76}, {ENAMETOOLONG, 64}, {EINVAL, 64},
      {ENXIO, 71},  {ENODEV, 71}, {ENOMEDIUM, 71}, {EACCES, 70},  {EPERM, 70},        {EROFS, 70},
      {EIO, 57},    {EMFILE, 67}, {ENFILE, 67},    {ELOOP, 75},   {EBUSY, 75},
  };
  for (const ErrnoCase& c : cases) {
    EXPECT_EQ(errorNumberFromErrno(c.err), c.number) << std::strerror(c.err);
  }
}

TEST(ErrorNumbers, EveryNumberHasItsOwnText) {
  EXPECT_EQ(ioErrorText(61), "Disk is full");
  EXPECT_EQ(ioErrorText(71), "Disk drive not ready");
  EXPECT_EQ(ioErrorText(76), "Path not found");
  EXPECT_EQ(ioErrorText(75), "Path/file access error");
  // A number with no text of its own is not described as some other error.
  EXPECT_EQ(ioErrorText(99).find("access"), std::string::npos) << ioErrorText(99);
}

class PosixFilesTest : public ::testing::Test {
 protected:
  PosixFilesTest() : fs_(dir_.path().string()) {}

  // Opening a record file under this name fails with this error number, and the
  // error names the file.
  void expectOpenFails(const std::string& name, int number) {
    try {
      fs_.openRecordFile(name, 16);
      ADD_FAILURE() << "opening " << name << " did not fail";
    } catch (const IoError& e) {
      EXPECT_EQ(e.number(), number) << name << ": " << e.what();
      // An empty name would be found in any path, so looking for it would prove nothing.
      if (!name.empty()) {
        EXPECT_NE(e.path().find(name), std::string::npos) << e.path();
      }
    }
  }

  // Declared before fs_, because members are built in this order and fs_ takes the folder's path.
  TempDir dir_;
  PosixFileSystem fs_;
};

TEST_F(PosixFilesTest, OpeningCreatesAMissingFileAndNeverTruncates) {
  { auto f = fs_.openRecordFile("NEW.PND", 16); }
  EXPECT_TRUE(dir_.exists("NEW.PND"));
  EXPECT_EQ(dir_.bytes("NEW.PND"), "");

  dir_.write("OLD.PND", charRun('x', 40));
  auto f = fs_.openRecordFile("OLD.PND", 16);
  EXPECT_EQ(f->recordLength(), 16);
  // 40 / 16 leaves two whole records and 8 bytes over; the part record is not counted, yet its
  // bytes stay.
  EXPECT_EQ(f->recordCount(), 2);
  EXPECT_EQ(dir_.bytes("OLD.PND"), charRun('x', 40));
}

TEST_F(PosixFilesTest, ReadsPastTheEndGiveZeroBytesAndLeaveTheFileAlone) {
  dir_.write("R.PND", "0123456789ABCDEF" + std::string("ghij"));  // one record and 4 bytes
  auto f = fs_.openRecordFile("R.PND", 16);
  // The filler makes bytes that readRecord left alone show up in the comparison.
  std::vector<uint8_t> out(16, 0xEE);
  f->readRecord(2, out);
  // Record 2 starts at byte (2 - 1) * 16 = 16, so the file gives 4 bytes and zeros must fill the
  // other 12.
  EXPECT_EQ(out, bytesOf("ghij" + charRun('\0', 12)));
  std::fill(out.begin(), out.end(), 0xEE);
  f->readRecord(7, out);
  EXPECT_EQ(out, bytesOf(charRun('\0', 16)));
  f->readRecord(1, out);
  EXPECT_EQ(out, bytesOf("0123456789ABCDEF"));
  EXPECT_EQ(dir_.bytes("R.PND").size(), 20u);
  EXPECT_EQ(f->recordCount(), 1);
}

TEST_F(PosixFilesTest, WritingOverAPartialRecordReplacesItWhole) {
  dir_.write("P.PND", charRun('a', 16) + "tail");
  auto f = fs_.openRecordFile("P.PND", 16);
  EXPECT_EQ(f->recordCount(), 1);
  // The next free number is 1 + 1 = 2, and record 2 starts at byte 16, on top of "tail"; the file
  // grows from 20 to 32 bytes.
  f->writeRecord(f->recordCount() + 1, bytesOf(charRun('b', 16)));
  EXPECT_EQ(dir_.bytes("P.PND"), charRun('a', 16) + charRun('b', 16));
  EXPECT_EQ(f->recordCount(), 2);
}

TEST_F(PosixFilesTest, WritingBeyondTheEndLeavesZeroBytesBetween) {
  auto f = fs_.openRecordFile("G.PND", 4);
  // Record 3 of 4 bytes starts at byte 8, so the 8 bytes of records 1 and 2 come into being as
  // zeros.
  f->writeRecord(3, bytesOf("WXYZ"));
  EXPECT_EQ(dir_.bytes("G.PND"), charRun('\0', 8) + "WXYZ");
  f->writeRecord(1, bytesOf("abcd"));
  f->flush();
  EXPECT_EQ(dir_.bytes("G.PND"), "abcd" + charRun('\0', 4) + "WXYZ");
}

TEST_F(PosixFilesTest, BadNamesAndPathsFailWithTheirNumbers) {
  dir_.write("PLAIN", "x");
  std::filesystem::create_directory(dir_.path() / "FOLDER.PPU");
  expectOpenFails("NOSUCHDIR/DECK.PPU", 76);
  expectOpenFails("PLAIN/DECK.PPU", 76);  // a file used as a folder
  // 304 characters, more than the 255 that common file systems allow in one name.
  expectOpenFails(charRun('N', 300) + ".PPU", 64);
  expectOpenFails("", 64);
  // A folder cannot hold records; the number says the name is no file's name.
  expectOpenFails("FOLDER.PPU", 64);
}

TEST_F(PosixFilesTest, AReadOnlyFileFailsWithPermissionDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  dir_.write("RO.PPU", "x");
  // With the write bit gone the file can still be read, but a record file is opened for writing
  // too.
  std::filesystem::permissions(dir_.path() / "RO.PPU", std::filesystem::perms::owner_read);
  expectOpenFails("RO.PPU", 70);
}

TEST_F(PosixFilesTest, TextFilesAreReadWholeAndReplaced) {
  EXPECT_EQ(fs_.readText("NONE.RNI"), std::nullopt);
  fs_.writeText("T.RNI", "0\r\n1\r\n7\r\n15\r\n4\r\n");
  EXPECT_EQ(fs_.readText("T.RNI"), "0\r\n1\r\n7\r\n15\r\n4\r\n");
  fs_.writeText("T.RNI", "short");
  EXPECT_EQ(dir_.bytes("T.RNI"), "short");
  // The count 2 keeps the zero byte, where a plain literal would end; 10002 bytes in all.
  std::string big = charRun('z', 10000) + std::string("\0\xFF", 2);
  fs_.writeText("BIG", big);
  EXPECT_EQ(fs_.readText("BIG"), big);
}

TEST_F(PosixFilesTest, ATextFileIsReadNoFurtherThanAskedFor) {
  dir_.write("T.RNI", "0123456789");
  EXPECT_EQ(fs_.readText("T.RNI", 4), "0123");
  EXPECT_EQ(fs_.readText("T.RNI", 10), "0123456789");
  EXPECT_EQ(fs_.readText("T.RNI", 11), "0123456789");
  // A limit of 0 still tells a file that is there (an empty text) from a missing one (no value).
  EXPECT_EQ(fs_.readText("T.RNI", 0), "");
  EXPECT_EQ(fs_.readText("NONE.RNI", 4), std::nullopt);
  // Past the size of the read buffer, and from a sparse file of 64 MiB.
  std::filesystem::resize_file(dir_.path() / "T.RNI", int64_t{64} << 20);
  // The growth reads as zeros: 10 old bytes and 4990 zeros make up the 5000 asked for.
  std::optional<std::string> head = fs_.readText("T.RNI", 5000);
  ASSERT_TRUE(head.has_value());
  EXPECT_EQ(*head, "0123456789" + charRun('\0', 4990));
}

TEST_F(PosixFilesTest, ReadingAFolderAsTextIsAnError) {
  // POSIX lets a folder be opened for reading, so a successful open does not yet mean there is
  // text.
  std::filesystem::create_directory(dir_.path() / "D.RNI");
  EXPECT_THROW(fs_.readText("D.RNI"), IoError);
}

TEST_F(PosixFilesTest, ReadingAPipeAsTextDoesNotWaitForAWriter) {
  std::string path = (dir_.path() / "PIPE.RNI").string();
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // Without care the open would block until some other program wrote to it.
  EXPECT_THROW(fs_.readText("PIPE.RNI"), IoError);
}

TEST_F(PosixFilesTest, WritingTextOverAPipeOrAFolderFailsInsteadOfHanging) {
  std::string pipe = (dir_.path() / "PIPE.RNI").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::filesystem::create_directory(dir_.path() / "DIR.RNI");
  // Should the write wait for a reader, one turns up after two seconds, so the
  // test fails instead of hanging.
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  std::thread rescue([&] {
    std::unique_lock lock(mutex);
    // False only when done is still unset after two seconds; the predicate also covers a wake-up
    // without cause.
    if (!cv.wait_for(lock, std::chrono::seconds(2), [&] { return done; })) {
      // A reader opens without waiting thanks to O_NONBLOCK, and its presence lets a writer stuck
      // in open go on.
      int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (reader >= 0) ::close(reader);
    }
  });
  for (const char* name : {"PIPE.RNI", "DIR.RNI"}) {
    try {
      fs_.writeText(name, "0\r\n1\r\n7\r\n15\r\n4\r\n");
      ADD_FAILURE() << "writing " << name << " did not fail";
    } catch (const IoError& e) {
      EXPECT_EQ(e.number(), 64) << name << ": " << e.what();
      EXPECT_NE(e.path().find(name), std::string::npos) << e.path();
    }
  }
  {
    // Set under the mutex, or the thread could test done, miss the notification and wait out its
    // two seconds.
    std::lock_guard lock(mutex);
    done = true;
  }
  cv.notify_all();
  // A thread still joinable when it is destroyed ends the program, and this one uses the locals
  // above.
  rescue.join();
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  EXPECT_TRUE(std::filesystem::is_directory(dir_.path() / "DIR.RNI"));
}

TEST_F(PosixFilesTest, RemovingAMissingFileIsPathNotFound) {
  dir_.write("GONE", "x");
  fs_.remove("GONE");
  EXPECT_FALSE(dir_.exists("GONE"));
  try {
    fs_.remove("GONE");
    ADD_FAILURE() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.number(), 76);
  }
}

TEST_F(PosixFilesTest, ListsBaseNamesOfOneExtensionInAnyCase) {
  // Names with bytes above 127 (not UTF-8 either) are compared safely.
  for (const char* name : {"DECK.PPU", "clients.ppu", "DECK.PND", "NOTES.PPUX", ".PPU", "X.PP",
                           "\xC9T\xC9.pPu", "\xFF.\xD0PU"}) {
    dir_.write(name, "");
  }
  // Left out are a longer extension (.PPUX), a shorter one (.PP), a name with nothing before the
  // dot, and byte 0xD0, which is 'P' only if its top bit is dropped.
  std::vector<std::string> names = fs_.listBaseNames(".PPU");
  // A folder has no fixed order. Strings compare as unsigned bytes, so 'D' comes before 'c' and
  // 0xC9 last.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"DECK", "clients", "\xC9T\xC9"}));
}

TEST_F(PosixFilesTest, RecordNumbersBelowOneAreRefusedBeforeTheFileIsTouched) {
  dir_.write("R.PND", charRun('r', 32));
  auto f = fs_.openRecordFile("R.PND", 16);
  std::vector<uint8_t> out(16, 7);
  // Records count from 1; number 0 would lie at byte -16.
  for (int n : {0, -1, -32768}) {
    try {
      f->readRecord(n, out);
      ADD_FAILURE() << "read of record " << n << " did not fail";
    } catch (const IoError& e) {
      EXPECT_EQ(e.number(), ioerr::kBadRecordNumber) << n;
    }
    EXPECT_THROW(f->writeRecord(n, bytesOf(charRun('w', 16))), IoError) << n;
  }
  EXPECT_EQ(dir_.bytes("R.PND"), charRun('r', 32));
}

TEST_F(PosixFilesTest, ReplacingAFileLeavesNothingBesideItAndKeepsItsPermissions) {
  dir_.write("T.RNI", "old");
  std::filesystem::permissions(dir_.path() / "T.RNI", std::filesystem::perms(0640));
  // A stale file from a replacement cut short, and a link where the new
  // content is first written, change nothing.
  dir_.write("T.RNI.NEW", "stale");
  std::filesystem::remove(dir_.path() / "T.RNI.NEW");
  // VICTIM does not exist, so writing through the link would create it.
  std::filesystem::create_symlink(dir_.path() / "VICTIM", dir_.path() / "T.RNI.NEW");
  fs_.replaceFile("T.RNI", "new content");
  EXPECT_EQ(dir_.bytes("T.RNI"), "new content");
  // symlink_status looks at the link itself; a plain exists would follow it and miss a dangling
  // one left behind.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir_.path() / "T.RNI.NEW")));
  EXPECT_FALSE(dir_.exists("VICTIM"));
  EXPECT_EQ(std::filesystem::status(dir_.path() / "T.RNI").permissions(),
            std::filesystem::perms(0640));
  // A file that was not there is created; an empty content gives an empty file.
  fs_.replaceFile("FRESH.PND", "");
  EXPECT_TRUE(dir_.exists("FRESH.PND"));
  EXPECT_EQ(dir_.bytes("FRESH.PND"), "");
}

TEST_F(PosixFilesTest, ReplacingThroughASymbolicLinkReplacesTheFileItNamesAndKeepsTheLink) {
  namespace fs = std::filesystem;
  fs::create_directory(dir_.path() / "kept");
  dir_.write("kept/deck.pnd", "old index");
  fs::permissions(dir_.path() / "kept/deck.pnd", fs::perms(0600));
  struct Case {
    const char* link;
    fs::path target;
  } cases[] = {
      {"DECK.PND", "kept/deck.pnd"},                    // relative
      {"ABS.PND", dir_.path() / "kept" / "deck.pnd"},  // absolute
      {"TWICE.PND", "DECK.PND"},                        // a link to a link
  };
  // The order counts: the third link leads through DECK.PND, made in the first round.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    fs::create_symlink(c.target, dir_.path() / c.link);
    // Each round writes its own text, so a replacement that did nothing would leave the text of
    // the round before.
    fs_.replaceFile(c.link, std::string("new by ") + c.link);
    EXPECT_TRUE(fs::is_symlink(dir_.path() / c.link));
    EXPECT_EQ(fs::read_symlink(dir_.path() / c.link), c.target);
    EXPECT_EQ(dir_.bytes("kept/deck.pnd"), std::string("new by ") + c.link);
    EXPECT_EQ(fs::status(dir_.path() / "kept/deck.pnd").permissions(), fs::perms(0600));
    EXPECT_FALSE(dir_.exists("kept/deck.pnd.NEW"));
  }
  // A link that leads nowhere is refused and stays as it was.
  fs::create_symlink("kept/none", dir_.path() / "LOST.RNI");
  EXPECT_THROW(fs_.replaceFile("LOST.RNI", "x"), IoError);
  EXPECT_FALSE(dir_.exists("kept/none"));
  EXPECT_TRUE(fs::is_symlink(dir_.path() / "LOST.RNI"));
}

TEST_F(PosixFilesTest, AReplacementThatCannotBeWrittenWholeLeavesTheOldFile) {
  dir_.write("T.RNI", "old");
  // A child whose files may not grow past 10 bytes: the write of the new
  // content fails half-way, whoever runs the test.
  pid_t child = ::fork();
  if (child == 0) {
    // By default SIGXFSZ would kill the child; ignored, it leaves write to fail with EFBIG.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{10, 10};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      fs_.replaceFile("T.RNI", charRun('n', 100));
    } catch (const IoError&) {
      // _exit skips the destructors, which would otherwise work on the folder the parent still
      // uses.
      _exit(0);
    }
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the replacement did not fail";
  EXPECT_EQ(dir_.bytes("T.RNI"), "old");
  EXPECT_FALSE(dir_.exists("T.RNI.NEW"));
}

TEST_F(PosixFilesTest, TheLockOfAFileIsHeldByOneOpeningAtATime) {
  // Each opening stands for itself, even within one program, as with flock; fcntl locks would
  // belong to the process and show no conflict.
  auto first = fs_.openRecordFile("L.PPU", 320);
  auto second = fs_.openRecordFile("L.PPU", 320);
  EXPECT_TRUE(first->tryLock());
  EXPECT_TRUE(first->tryLock());  // taking it again is no conflict
  EXPECT_FALSE(second->tryLock());
  first.reset();
  EXPECT_TRUE(second->tryLock());
  // Another program sees the lock too.
  std::string path = (dir_.path() / "L.PPU").string();
  pid_t child = ::fork();
  if (child == 0) {
    // Opened anew, because a descriptor inherited through fork shares the parent's opening, and
    // flock on it would succeed.
    int fd = ::open(path.c_str(), O_RDWR);
    // EWOULDBLOCK tells a held lock from other failures.
    _exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace maildeck
