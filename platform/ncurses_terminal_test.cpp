#include "platform/ncurses_terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "testing/fakes.h"
#include "testing/pty.h"

namespace maildeck {

namespace {

// The terminal on a pseudo-terminal of 80x25: the test plays the terminal
// emulator on the master side.
class PtyTerminalTest : public ::testing::Test {
 protected:
  void TearDown() override { terminal_.reset(); }

  void open(const char* type = "xterm-256color") {
    terminal_ = std::make_unique<NcursesTerminal>(nullptr, pty_.slave(), pty_.slave(), type);
  }
  void send(std::string_view bytes) { pty_.send(bytes); }
  // What the program has sent so far, read until `want` shows or a couple of
  // seconds have passed.
  std::string output(const std::string& want) { return pty_.receivedUntil(want); }

  testing::Pty pty_{25, 80};
  std::unique_ptr<NcursesTerminal> terminal_;
};

TEST_F(PtyTerminalTest, TheUnderlineCursorGoesOutWithTheFrame) {
  open();
  Screen screen;
  screen.locate(10, 24);
  screen.print("FIELD");
  screen.setCursorVisible(true);
  screen.setUnderlineCursor(true);
  terminal_->present(screen);
  const std::string underline = "\033[4 q";
  std::string sent = output(underline);
  ASSERT_NE(sent.find(underline), std::string::npos) << "no underline shape while running";
  // After the text of the frame, not before it.
  EXPECT_LT(sent.find("FIELD"), sent.find(underline));
  screen.setUnderlineCursor(false);
  terminal_->present(screen);
  const std::string reset = "\033[2 q";
  EXPECT_NE(output(reset).find(reset, sent.size()), std::string::npos);
}

TEST_F(PtyTerminalTest, KeysAreDecodedFromTheBytesTheTerminalSends) {
  open();
  send("\033OA\033[1;5Dq\033x\xc3\xa9\r");
  const Key expected[] = {kUp,           Key::scan(scan::kCtrlLeft), Key::character('q'),
                          Key::scan(45), Key::character(130),        kEnter};
  for (const Key& key : expected) EXPECT_EQ(terminal_->readKey(2.0), key);
  // A lone Esc is Esc once the escape delay has passed.
  send("\033");
  EXPECT_EQ(terminal_->readKey(2.0), kEsc);
  EXPECT_FALSE(terminal_->readKey(0).has_value());
  // Keys typed during a pause wait for the next read, in order.
  send("ab");
  FakeClock unused;
  terminal_->pause(unused, 0.05);
  EXPECT_EQ(terminal_->readKey(0), Key::character('a'));
  EXPECT_EQ(terminal_->readKey(0), Key::character('b'));
}

// keyWaiting looks without waiting and takes nothing: the keys are read after
// it as they were typed. An ESC that is not yet Esc (the escape delay has not
// passed) is no key yet.
TEST_F(PtyTerminalTest, AKeyWaitingIsToldWithoutTakingIt) {
  open();
  // Typed, and there to be read on the program's side.
  auto arrive = [&](std::string_view bytes) {
    send(bytes);
    pollfd p{pty_.slave(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1) << "the bytes did not arrive";
  };
  EXPECT_FALSE(terminal_->keyWaiting());
  arrive("ab");
  EXPECT_TRUE(terminal_->keyWaiting());
  EXPECT_TRUE(terminal_->keyWaiting());
  EXPECT_EQ(terminal_->readKey(0), Key::character('a'));
  EXPECT_TRUE(terminal_->keyWaiting());
  EXPECT_EQ(terminal_->readKey(0), Key::character('b'));
  EXPECT_FALSE(terminal_->keyWaiting());
  arrive("\033");
  EXPECT_FALSE(terminal_->keyWaiting());
  EXPECT_EQ(terminal_->readKey(2.0), kEsc);
  EXPECT_FALSE(terminal_->keyWaiting());
}

// While the window is too small, what is typed acts on nothing: each key is
// refused with the error tone (two bells), and only growing the window brings
// the screen and the keys back. A key typed before it shrank is kept.
TEST_F(PtyTerminalTest, KeysTypedWhileTheWindowIsTooSmallAreRefused) {
  open();
  Screen screen;
  screen.locate(1, 1);
  screen.print("MENU");
  terminal_->present(screen);
  output("MENU");
  send("x");
  FakeClock unused;
  terminal_->pause(unused, 0.05);  // taken in, waiting to be read

  pty_.resize(20, 60);
  terminal_->pause(unused, 0.05);  // the new size is seen at the next wait
  EXPECT_FALSE(terminal_->readKey(0.2).has_value());
  const size_t shrunk = output("Please make it larger").size();
  ASSERT_NE(pty_.received().find("at least 80 columns by 25 rows"), std::string::npos);
  send("a");
  EXPECT_FALSE(terminal_->readKey(0.5).has_value());
  const std::string after = output("\a\a").substr(shrunk);
  EXPECT_EQ(std::count(after.begin(), after.end(), '\a'), 2) << after;

  pty_.resize(25, 80);
  send("c");
  EXPECT_EQ(terminal_->readKey(2.0), Key::character('x'));
  EXPECT_EQ(terminal_->readKey(2.0), Key::character('c'));
  EXPECT_FALSE(terminal_->readKey(0.1).has_value());
}

TEST_F(PtyTerminalTest, ATerminalThatGoesAwayEndsEveryWaitAsAHangUp) {
  open();
  pty_.closeMaster();
  // Not "no key yet" for ever: the wait ends at once with a hang-up.
  try {
    terminal_->readKey(5.0);
    ADD_FAILURE() << "readKey returned on a closed terminal";
  } catch (const Shutdown& s) {
    EXPECT_EQ(s.signal, SIGHUP);
  }
  FakeClock unused;
  EXPECT_THROW(terminal_->pause(unused, 5.0), Shutdown);
  EXPECT_THROW(terminal_->readKey(-1), Shutdown);
  terminal_->restore();  // giving back a terminal that is gone does not hang
}

TEST_F(PtyTerminalTest, TheRescueHoldsWhatGivesTheTerminalBack) {
  open();
  const TerminalRescue& r = terminal_->rescue();
  const std::string bytes(r.bytes.data(), r.length);
  EXPECT_EQ(r.fd, pty_.slave());
  EXPECT_TRUE(r.haveMode);
  EXPECT_NE(r.mode.c_lflag & ECHO, 0u);  // the modes as found, not the program's
  for (const char* part : {"\033[2 q", "\033[?25h", "\033[?1l", "\033[?1049l"}) {
    EXPECT_NE(bytes.find(part), std::string::npos) << part;
  }
}

TEST_F(PtyTerminalTest, ATerminalTypeThatCannotPlaceTheCursorIsRefused) {
  struct RefusedCase {
    const char* type;
    const char* message;
  };
  for (const RefusedCase& c :
       {RefusedCase{"dumb", "(TERM=dumb) cannot place the cursor"},
        RefusedCase{"no-such-terminal", "(TERM=no-such-terminal) is unknown"}}) {
    try {
      open(c.type);
      ADD_FAILURE() << c.type << " was taken";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    // Refused before anything reached the terminal.
    pollfd p{pty_.master(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0) << c.type;
  }
}

}  // namespace
}  // namespace maildeck
