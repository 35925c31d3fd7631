#include "platform/real_devices.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "testing/harness.h"

namespace maildeck {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// One line on its own, as a unit of one line is sent.
bool writeLine(LptPrinter& printer, const std::string& line) {
  return printer.writeLines(Lines{line}) == 1;
}

TEST(LptPrinter, AppendsEachLineWithCrLf) {
  TempDir dir;
  dir.write("LPT1", "earlier run\r\n");
  LptPrinter printer((dir.path() / "LPT1").string());
  EXPECT_TRUE(writeLine(printer, "JOHN Q DOE"));
  EXPECT_TRUE(writeLine(printer, ""));
  EXPECT_TRUE(writeLine(printer, std::string("\xC9\xCD\xBB", 3)));  // bytes go out as they are
  EXPECT_EQ(dir.bytes("LPT1"), "earlier run\r\nJOHN Q DOE\r\n\r\n\xC9\xCD\xBB\r\n");
}

TEST(LptPrinter, CreatesTheFileWhenMissing) {
  TempDir dir;
  LptPrinter printer((dir.path() / "LPT1").string());
  EXPECT_TRUE(writeLine(printer, "X"));
  EXPECT_EQ(dir.bytes("LPT1"), "X\r\n");
}

TEST(LptPrinter, AFailedOpenIsTriedAgainOnTheNextLine) {
  TempDir dir;
  LptPrinter printer((dir.path() / "spool" / "LPT1").string());
  EXPECT_FALSE(writeLine(printer, "first"));
  fs::create_directory(dir.path() / "spool");
  EXPECT_TRUE(writeLine(printer, "second"));
  EXPECT_EQ(dir.bytes("spool/LPT1"), "second\r\n");
}

TEST(LptPrinter, LinesFollowThePathWhenTheFileIsReplacedMidRun) {
  TempDir dir;
  const fs::path lpt = dir.path() / "LPT1";
  LptPrinter printer(lpt.string(), LptPrinter::kStallMilliseconds, 0);
  EXPECT_TRUE(writeLine(printer, "one"));
  // The user moves the file away and puts a folder in its place: a fault, not
  // lines written into the file that was moved.
  fs::rename(lpt, dir.path() / "first.txt");
  fs::create_directory(lpt);
  EXPECT_FALSE(writeLine(printer, "two"));
  EXPECT_FALSE(writeLine(printer, "two"));
  fs::remove(lpt);
  EXPECT_TRUE(writeLine(printer, "two"));
  EXPECT_TRUE(writeLine(printer, "three"));
  EXPECT_EQ(dir.bytes("first.txt"), "one\r\n");
  EXPECT_EQ(dir.bytes("LPT1"), "two\r\nthree\r\n");
}

TEST(LptPrinter, AFailedWriteIsReportedAndTheNextLineReopens) {
  TempDir dir;
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  const fs::path lpt = dir.path() / "LPT1";
  // A device that takes nothing: every write fails with "no space".
  fs::create_symlink("/dev/full", lpt);
  LptPrinter printer(lpt.string());
  EXPECT_FALSE(writeLine(printer, "lost"));
  EXPECT_FALSE(writeLine(printer, "lost again"));
  // The user points LPT1 somewhere that works; the printer must not keep
  // writing to the old device.
  fs::remove(lpt);
  EXPECT_TRUE(writeLine(printer, "kept"));
  EXPECT_EQ(dir.bytes("LPT1"), "kept\r\n");
}

// A file-size limit makes the disk "fill up" in the middle of a line, the way
// a full disk does: the write takes part of the line and then fails.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    set(bytes);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  void set(rlim_t bytes) {
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  void lift() { setrlimit(RLIMIT_FSIZE, &old_); }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = SIG_DFL;
};

TEST(LptPrinter, APlainFileNeverKeepsHalfALineAndTheRetrySendsItWhole) {
  TempDir dir;
  dir.write("LPT1", "one\r\n");
  LptPrinter printer((dir.path() / "LPT1").string());
  {
    FileSizeLimit limit(5 + 4);  // room for "one", CR LF and 4 bytes more
    EXPECT_FALSE(writeLine(printer, "JOHN Q DOE"));
    EXPECT_EQ(dir.bytes("LPT1"), "one\r\n");
    EXPECT_FALSE(writeLine(printer, "JOHN Q DOE"));
    EXPECT_EQ(dir.bytes("LPT1"), "one\r\n");
    limit.lift();
    EXPECT_TRUE(writeLine(printer, "JOHN Q DOE"));
  }
  EXPECT_TRUE(writeLine(printer, "next"));
  EXPECT_EQ(dir.bytes("LPT1"), "one\r\nJOHN Q DOE\r\nnext\r\n");
}

TEST(LptPrinter, AUnitBrokenOffMidwayKeepsItsWholeLinesAndTheRetrySendsTheRest) {
  TempDir dir;
  LptPrinter printer((dir.path() / "LPT1").string());
  const Lines unit{"FIRST LINE", "SECOND LINE", "THIRD"};
  {
    FileSizeLimit limit(12 + 5);  // the first line with its CR LF, and 5 bytes more
    EXPECT_EQ(printer.writeLines(unit), 1u);
    EXPECT_EQ(dir.bytes("LPT1"), "FIRST LINE\r\n");
    limit.lift();
    EXPECT_EQ(printer.writeLines(std::span(unit).subspan(1)), 2u);
  }
  EXPECT_EQ(dir.bytes("LPT1"), "FIRST LINE\r\nSECOND LINE\r\nTHIRD\r\n");
}

// Another program appending to the same file, in the moment the full disk
// refuses the rest of our line (a signal handler lifts the limit and appends,
// before the refused write returns).
namespace other_writer {
int fd = -1;
rlimit lifted{};
extern "C" void appends(int) {
  setrlimit(RLIMIT_FSIZE, &lifted);
  if (fd >= 0 && ::write(fd, "OTHER\r\n", 7) != 7) fd = -2;
}
}  // namespace other_writer

TEST(LptPrinter, ABrokenOffLineIsNeverCutBackIntoAnotherWritersBytes) {
  TempDir dir;
  dir.write("LPT1", "one\r\n");
  const std::string path = (dir.path() / "LPT1").string();
  other_writer::fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(other_writer::fd, 0);
  getrlimit(RLIMIT_FSIZE, &other_writer::lifted);
  struct sigaction handler {}, old {};
  handler.sa_handler = other_writer::appends;
  sigaction(SIGXFSZ, &handler, &old);
  rlimit limit = other_writer::lifted;
  limit.rlim_cur = 5 + 4;  // room for 4 bytes of the line
  setrlimit(RLIMIT_FSIZE, &limit);

  LptPrinter printer(path);
  EXPECT_EQ(printer.writeLines(Lines{"JOHN Q DOE"}), 0u);
  setrlimit(RLIMIT_FSIZE, &other_writer::lifted);
  sigaction(SIGXFSZ, &old, nullptr);
  ::close(other_writer::fd);
  // The other writer's line is whole; the four bytes of ours before it cannot
  // be taken back without it, so our line is sent again whole on its own line.
  EXPECT_EQ(dir.bytes("LPT1"), "one\r\nJOHNOTHER\r\n");
  EXPECT_EQ(printer.writeLines(Lines{"JOHN Q DOE"}), 1u);
  EXPECT_EQ(dir.bytes("LPT1"), "one\r\nJOHNOTHER\r\n\r\nJOHN Q DOE\r\n");
}

TEST(LptPrinter, ALinkToADeviceThatIsNotThereIsAFaultAndCreatesNothing) {
  TempDir dir;
  const fs::path device = dir.path() / "lp0";
  const fs::path lpt = dir.path() / "LPT1";
  fs::create_symlink(device, lpt);
  LptPrinter printer(lpt.string());
  EXPECT_FALSE(writeLine(printer, "lost"));
  EXPECT_FALSE(writeLine(printer, "lost"));
  EXPECT_FALSE(fs::exists(device));
  EXPECT_TRUE(fs::is_symlink(lpt));
  // The device comes back: the line goes there.
  dir.write("lp0", "");
  EXPECT_TRUE(writeLine(printer, "printed"));
  EXPECT_EQ(dir.bytes("lp0"), "printed\r\n");
}

class FifoPrinter : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (dir_.path() / "LPT1").string();
    ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0) << std::strerror(errno);
  }
  void TearDown() override { closeReader(); }

  void openReader() {
    reader_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader_, 0);
  }
  void closeReader() {
    if (reader_ >= 0) ::close(reader_);
    reader_ = -1;
  }
  // What the spooler can read now; "<EOF>" when no writer holds the pipe open.
  std::string drain() {
    std::string got;
    char buf[256];
    for (;;) {
      ssize_t n = ::read(reader_, buf, sizeof buf);
      if (n > 0) {
        got.append(buf, static_cast<size_t>(n));
        continue;
      }
      if (n == 0) got += "<EOF>";
      return got;
    }
  }

  TempDir dir_;
  std::string path_;
  int reader_ = -1;
};

TEST_F(FifoPrinter, APipeWithoutAReaderFailsInsteadOfHanging) {
  LptPrinter printer(path_);
  EXPECT_FALSE(writeLine(printer, "nobody listens"));
  openReader();
  EXPECT_TRUE(writeLine(printer, "now someone does"));
  EXPECT_EQ(drain(), "now someone does\r\n");
}

TEST_F(FifoPrinter, TheSpoolerSeesOneStreamAcrossLines) {
  openReader();
  LptPrinter printer(path_);
  ASSERT_TRUE(writeLine(printer, "line 1"));
  // Were the pipe closed after each line, the spooler would read end-of-file
  // here and stop.
  EXPECT_EQ(drain(), "line 1\r\n");
  ASSERT_TRUE(writeLine(printer, "line 2"));
  EXPECT_EQ(drain(), "line 2\r\n");
}

TEST_F(FifoPrinter, ASpoolerThatGoesAwayGivesAFaultNotACrash) {
  openReader();
  LptPrinter printer(path_);
  ASSERT_TRUE(writeLine(printer, "line 1"));
  closeReader();
  EXPECT_FALSE(writeLine(printer, "line 2"));  // a broken pipe, reported
  openReader();
  EXPECT_TRUE(writeLine(printer, "line 2"));
  EXPECT_EQ(drain(), "line 2\r\n");
}

TEST_F(FifoPrinter, AStalledUnitIsResumedWhereItStopped) {
  openReader();
  ASSERT_GT(::fcntl(reader_, F_SETPIPE_SZ, 4096), 0);
  // A printer that never waits: each stall is reported at once.
  LptPrinter printer(path_, 0);
  std::string line;
  for (int i = 0; i < 10000; ++i) line += static_cast<char>('a' + i % 26);
  const Lines unit{"FIRST", line, "LAST"};
  std::span<const std::string> left(unit);
  std::string printed;
  int tries = 0;
  while (!left.empty()) {
    left = left.subspan(printer.writeLines(left));
    ASSERT_LT(++tries, 10) << "the unit never went through";
    printed += drain();
    ASSERT_EQ(printed.find("<EOF>"), std::string::npos) << "the stream was closed";
  }
  EXPECT_GT(tries, 1) << "the pipe never filled, so nothing was resumed";
  EXPECT_EQ(printed, "FIRST\r\n" + line + "\r\nLAST\r\n");
}

TEST_F(FifoPrinter, ADifferentLineAfterATornOneStartsOnALineOfItsOwn) {
  openReader();
  ASSERT_GT(::fcntl(reader_, F_SETPIPE_SZ, 4096), 0);
  LptPrinter printer(path_, 0);
  std::string torn(6000, 't');
  ASSERT_FALSE(writeLine(printer, torn));
  std::string printed = drain();
  ASSERT_GT(printed.size(), 0u);
  ASSERT_LT(printed.size(), torn.size());
  // The print run was given up; the next one begins.
  ASSERT_TRUE(writeLine(printer, "NEXT"));
  printed += drain();
  EXPECT_EQ(printed, torn.substr(0, printed.size() - 8) + "\r\nNEXT\r\n");
}

}  // namespace
}  // namespace maildeck
