#include "printing/line_printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "platform/real_devices.h"
#include "testing/flow_fixture.h"

namespace maildeck {
namespace {

using testing::FlowFixture;
using Lines = std::vector<std::string>;

TEST(PrintableLine, ControlBytesBecomeSpacesAndLongLinesAreCut) {
  struct Case {
    std::string in, out;
  };
  for (const Case& c : {
           Case{"", ""},
           Case{"plain text", "plain text"},
           Case{std::string("a\0b", 3), "a b"},
           Case{"tab\tcr\rlf\nff\fesc\x1b"
                "del\x7f",
                "tab cr lf ff esc del "},
           Case{"\x80\xb0\xfe", "\x80\xb0\xfe"},  // code page 437 letters and shapes stay
           Case{std::string(80, 'x'), std::string(75, 'x')},
       }) {
    EXPECT_EQ(printableLine(c.in), c.out) << c.in;
  }
}

TEST(FaultRow, SingleLabelsOnRow21PatternsRowsAndDuplicatesOnRow22) {
  for (auto [kind, row] : {std::pair{UnitKind::Label, 21},
                           {UnitKind::LeftOver, 21},
                           {UnitKind::RolodexCard, 21},
                           {UnitKind::Envelope, 21},
                           {UnitKind::ShippingLabel, 21},
                           {UnitKind::TwoAcrossRow, 22},
                           {UnitKind::SideBySide, 22},
                           {UnitKind::TestPattern, 22}}) {
    EXPECT_EQ(faultRowFor(kind), row);
  }
}

const PrintUnit kFive{UnitKind::Label, {"one", "two", "three", "four", "five"}};

TEST(LinePrinter, AFailedLineIsSentAgainAfterAKeyAndEveryLineArrivesOnce) {
  FlowFixture f;
  f.printer.failOnLine(3, 2);  // fails, and fails again right after the retry
  f.printer.failOnLine(5, 1);
  f.type("ab");
  f.press(kF1);  // extended keys retry too
  LinePrinter out(f.ctx);
  out.print(kFive);
  EXPECT_EQ(f.printer.lines(), kFive.lines);
  EXPECT_EQ(f.printer.failedWrites(), 3);
  EXPECT_EQ(f.terminal.pending(), 0u);
  // The prompt is gone and the colour is the scheme's Text again.
  EXPECT_EQ(f.text(21, 26, 51), std::string(51, ' '));
  EXPECT_EQ(f.screen().foreground(), f.state.scheme.text());
}

TEST(LinePrinter, EscAtThePromptEndsTheProgramWithNothingMoreSent) {
  FlowFixture f;
  f.printer.failOnLine(2, 1);
  f.type("\x1b");
  LinePrinter out(f.ctx);
  EXPECT_THROW(out.print(kFive), EndProgram);
  EXPECT_EQ(f.printer.lines(), Lines{"one"});
}

// A terminal whose every key is the user fixing the printer and pressing a key.
class FixingTerminal : public Terminal {
 public:
  explicit FixingTerminal(std::function<void()> fix) : fix_(std::move(fix)) {}
  void present(const Screen& screen) override { shown_ = screen.text(22, 26, 50); }
  std::optional<Key> readKey(double timeoutSeconds) override {
    if (timeoutSeconds >= 0) return std::nullopt;
    ++keys_;
    fix_();
    return Key::character('r');
  }
  int keys_ = 0;
  std::string shown_;

 private:
  std::function<void()> fix_;
};

// What the README tells users to do: LPT1 a named pipe that a spooler reads.
TEST(LinePrinter, PrintsThroughANamedPipeAndWaitsForAReaderToComeBack) {
  testing::TempDir dir;
  const std::string path = (dir.path() / "LPT1").string();
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);

  int readEnd = -1;
  std::string received;
  std::thread reader;
  auto startReader = [&] {
    if (readEnd >= 0) return;
    readEnd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(readEnd, 0);
    reader = std::thread([&] {
      char buf[4096];
      for (;;) {
        pollfd p{readEnd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) return;
        ssize_t n = ::read(readEnd, buf, sizeof buf);
        if (n > 0) received.append(buf, static_cast<size_t>(n));
        if (n == 0 && (p.revents & POLLHUP) != 0) return;  // the printer closed
      }
    });
  };

  FlowFixture f;
  FixingTerminal terminal(startReader);
  Console console(terminal, f.clock);
  {
    LptPrinter lpt(path);
    Context ctx{console, f.speaker, lpt, f.fs, f.files, f.state, f.screenState, f.spooler,
                f.printerSettings};
    LinePrinter out(ctx);
    // Nobody reads the pipe yet: a printer fault, not a hang.
    out.print(PrintUnit{UnitKind::TestPattern, {"first", "", "third"}});
    EXPECT_EQ(terminal.keys_, 1);
    EXPECT_EQ(terminal.shown_, "Printer fault: fix and hit a key. <Esc> to exit...");
  }
  reader.join();
  ::close(readEnd);
  EXPECT_EQ(received, "first\r\n\r\nthird\r\n");
}

}  // namespace
}  // namespace maildeck
