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
#include "testing/memory_files.h"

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
const std::string kPrompt = "Printer fault: fix and hit a key. <Esc> to exit...";

// The fake terminal on the test's own thread: a wait for a key once every key
// of the script has been read fails the test instead of waiting for ever.
class TimedScript : public FakeTerminal {
 public:
  std::optional<Key> readKey(double timeoutSeconds) override {
    if (timeoutSeconds < 0 && pending() == 0) throw testing::ScriptExhausted{};
    return FakeTerminal::readKey(timeoutSeconds);
  }
};

// The line printer on the fake terminal, where keys are typed at set times on
// the fake clock: before the prompt comes up, or while it is up.
struct PromptFixture {
  PromptFixture() {
    terminal.useClock(t.clock);
    terminal.keepFrames(t.clock);
  }
  // Keys typed `seconds` from the start.
  void typeAt(double seconds, std::string_view keys) {
    terminal.queueAt(start + seconds, testing::keysOf(keys));
  }
  void pressAt(double seconds, Key key) { terminal.queueAt(start + seconds, {key}); }
  std::string row(int r) { return t.console.screen().text(r, 26, 51); }

  TimedScript terminal;
  testing::MemoryFileSystem fs;
  testing::TestContext t{terminal, fs};
  const double start = t.clock.now();
  LinePrinter out{t.ctx};
};

TEST(LinePrinter, AUnitGoesToThePrinterInOneWrite) {
  PromptFixture f;
  f.out.print(kFive);
  EXPECT_EQ(f.t.printer.lines(), kFive.lines);
  EXPECT_EQ(f.t.printer.writes(), 1);
}

TEST(LinePrinter, AFailedLineIsSentAgainWithTheRestAfterAKeyAndEveryLineArrivesOnce) {
  PromptFixture f;
  f.t.printer.failOnLine(3, 2);  // fails, and fails again right after the retry
  f.t.printer.failOnLine(5, 1);
  f.typeAt(1, "a");
  f.typeAt(2, "b");
  f.pressAt(3, kF1);  // extended keys retry too
  f.out.print(kFive);
  EXPECT_EQ(f.t.printer.lines(), kFive.lines);
  EXPECT_EQ(f.t.printer.failedWrites(), 3);
  EXPECT_EQ(f.t.printer.writes(), 4);  // the unit, then what was left of it after each key
  EXPECT_EQ(f.terminal.pending(), 0u);
  // The prompt is gone and the colour is the scheme's Text again.
  EXPECT_EQ(f.row(21), std::string(51, ' '));
  EXPECT_EQ(f.t.console.screen().foreground(), f.t.state.scheme.text());
}

TEST(LinePrinter, EscAtThePromptEndsTheProgramWithNothingMoreSent) {
  PromptFixture f;
  f.t.printer.failOnLine(2, 1);
  f.typeAt(1, "\x1b");
  EXPECT_THROW(f.out.print(kFive), EndProgram);
  EXPECT_EQ(f.t.printer.lines(), Lines{"one"});
}

// A printer that keeps the program waiting ten seconds and then fails: keys
// typed meanwhile were typed before the prompt came up and do not answer it.
TEST(LinePrinter, KeysTypedBeforeThePromptDoNotAnswerItAndAreKept) {
  struct Case {
    const char* name;
    std::vector<Key> typedDuringTheStall;
  };
  for (const Case& c : {Case{"Esc", {kEsc}}, Case{"a letter", {Key::character('x')}},
                        Case{"several", {Key::character('x'), kEsc, kF1}}}) {
    SCOPED_TRACE(c.name);
    PromptFixture f;
    f.t.printer.failOnLine(3, 1, 10.0);
    f.terminal.queueAt(f.start + 4, c.typedDuringTheStall);
    f.typeAt(15, "k");  // five seconds after the prompt came up
    EXPECT_NO_THROW(f.out.print(kFive));
    EXPECT_EQ(f.t.printer.lines(), kFive.lines);
    EXPECT_EQ(f.t.printer.failedWrites(), 1);  // not retried into the same stall
    // The prompt was answered by the key pressed while it was up.
    const std::vector<FakeTerminal::Taken> taken = f.terminal.taken();
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(taken.back().key, Key::character('k'));
    EXPECT_DOUBLE_EQ(f.t.clock.now(), f.start + 15);
    // What was typed during the stall waits for the next reader, in order.
    for (const Key& key : c.typedDuringTheStall) EXPECT_EQ(f.t.console.pollKey(), key);
    EXPECT_FALSE(f.t.console.pollKey().has_value());
  }
}

TEST(LinePrinter, ThePromptIsOffTheScreenWhileARetryWaits) {
  PromptFixture f;
  f.t.printer.failOnLine(2, 2, 10.0);
  f.typeAt(12, "a");  // the prompt is up from 10 to 12, the retry waits until 22
  f.typeAt(25, "b");
  f.out.print(kFive);
  EXPECT_EQ(f.t.printer.lines(), kFive.lines);
  // From the first prompt on, when it went up and when it went away.
  std::vector<std::pair<double, bool>> shown;
  for (const FakeTerminal::Frame& frame : f.terminal.frames()) {
    const bool prompt = frame.screen.text(21, 26, 50) == kPrompt;
    if (shown.empty() ? prompt : shown.back().second != prompt) {
      shown.push_back({frame.time - f.start, prompt});
    }
  }
  const std::vector<std::pair<double, bool>> expected{
      {10, true}, {12, false}, {22, true}, {25, false}};
  EXPECT_EQ(shown, expected);
}

// A terminal whose every key is the user fixing the printer and pressing a key.
class FixingTerminal : public Terminal {
 public:
  explicit FixingTerminal(std::function<void()> fix) : fix_(std::move(fix)) {}
  void present(const Screen& screen) override { shown_ = screen.text(22, 26, 50); }
  std::optional<Key> readKey(double timeoutSeconds) override {
    if (timeoutSeconds >= 0) return std::nullopt;
    ++keys_;
    answered_ = shown_;
    fix_();
    return Key::character('r');
  }
  int keys_ = 0;
  std::string shown_;
  // What was shown when the key was pressed.
  std::string answered_;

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
                f.printerSettings, f.setStates};
    LinePrinter out(ctx);
    // Nobody reads the pipe yet: a printer fault, not a hang.
    out.print(PrintUnit{UnitKind::TestPattern, {"first", "", "third"}});
    EXPECT_EQ(terminal.keys_, 1);
    EXPECT_EQ(terminal.answered_, kPrompt);
    EXPECT_EQ(terminal.shown_, std::string(50, ' '));
  }
  reader.join();
  ::close(readEnd);
  EXPECT_EQ(received, "first\r\n\r\nthird\r\n");
}

}  // namespace
}  // namespace maildeck
