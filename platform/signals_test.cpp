/*
 * Installs the real handlers and sends real signals. Termination signals are raised in the test
 * process itself, since their handler only notes the number. Crash signals end the process, so
 * each is raised in a forked child that has put a pseudo-terminal into raw mode, and the parent
 * then examines the exit status, the terminal's modes and the bytes it received.
 */
#include "platform/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "testing/pty.h"

namespace maildeck {
namespace {

using Handler = void (*)(int);

// A null new action makes sigaction report the present one without changing it.
Handler handlerOf(int sig) {
  struct sigaction sa {};
  sigaction(sig, nullptr, &sa);
  return sa.sa_handler;
}

Handler setHandler(int sig, Handler handler) {
  struct sigaction sa {
  }, old{};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, &old);
  return old.sa_handler;
}

TEST(SignalHandlers, TerminationSignalsAreNotedAndThePreviousHandlersComeBack) {
  const int signals[] = {SIGTERM, SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGPIPE, SIGWINCH};
  Handler before[std::size(signals)];
  for (size_t i = 0; i < std::size(signals); ++i) before[i] = handlerOf(signals[i]);
  // Started with hang-ups ignored, as under nohup.
  const Handler hupBefore = setHandler(SIGHUP, SIG_IGN);
  {
    SignalHandlers handlers;
    EXPECT_EQ(pendingTerminationSignal(), 0);
    EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
    for (size_t i = 0; i < std::size(signals); ++i) {
      // SIGPIPE passes as well, since being ignored also differs from the default action.
      EXPECT_NE(handlerOf(signals[i]), SIG_DFL) << signals[i];
    }
    EXPECT_EQ(handlerOf(SIGPIPE), SIG_IGN);
    raise(SIGHUP);  // stays ignored: nothing noted
    EXPECT_EQ(pendingTerminationSignal(), 0);
    raise(SIGTERM);
    // The note can be read at once: raise returns only after the handler has run.
    EXPECT_EQ(pendingTerminationSignal(), SIGTERM);
  }
  for (size_t i = 0; i < std::size(signals); ++i) {
    EXPECT_EQ(handlerOf(signals[i]), before[i]) << signals[i];
  }
  EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
  setHandler(SIGHUP, hupBefore);
}

void crashWith(int sig) {
  if (sig == SIGABRT) std::abort();
  raise(sig);
}

TEST(SignalHandlers, ACrashGivesTheTerminalBackAndDiesOfTheSignal) {
  for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS}) {
    SCOPED_TRACE(sig);
    testing::Pty pty;
    const int slave = pty.slave();
    termios original{};
    ASSERT_EQ(tcgetattr(slave, &original), 0);
    ASSERT_NE(original.c_lflag & ECHO, 0u);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      SignalHandlers handlers;
      // Static, because the handler reads it through a pointer while the process is dying.
      static TerminalRescue rescue;
      rescue.fd = slave;
      const char bytes[] = "\033[?25hGIVEN BACK";
      std::memcpy(rescue.bytes.data(), bytes, sizeof bytes - 1);
      // The string's closing zero is left out, so 16 bytes are sent: 6 of the escape sequence and
      // 10 of the text.
      rescue.length = sizeof bytes - 1;
      rescue.mode = original;
      rescue.haveMode = true;
      setTerminalRescue(&rescue);
      termios raw = original;
      cfmakeraw(&raw);
      // Echo and line mode are now off, so finding them on afterwards shows that the handler put
      // them back.
      tcsetattr(slave, TCSANOW, &raw);
      crashWith(sig);
      // Leaves without running the test program's own exit code in the child; the parent then sees
      // a normal exit and the test fails.
      _exit(0);  // the crash did not end the program
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), sig);
    }
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_NE(after.c_lflag & ECHO, 0u);
    EXPECT_NE(after.c_lflag & ICANON, 0u);
    EXPECT_NE(pty.receivedUntil("GIVEN BACK").find("\033[?25hGIVEN BACK"), std::string::npos);
  }
}

}  // namespace
}  // namespace maildeck
