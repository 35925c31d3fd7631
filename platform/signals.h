#pragma once

#include <signal.h>
#include <termios.h>

#include <array>
#include <cstddef>

namespace maildeck {

// What gives the terminal back when the program dies of a crash: the bytes
// that reset it and the tty modes it had at start-up. They are prepared while
// all is well, because a signal handler can safely do no more than write the
// one and set the other.
struct TerminalRescue {
  int fd = -1;
  std::array<char, 256> bytes{};
  size_t length = 0;
  termios mode{};
  bool haveMode = false;
};

// What the crash handler gives back, while a terminal is live; null when
// nothing is to be given back. The rescue must outlive its use here.
void setTerminalRescue(const TerminalRescue* rescue);

// The program's signal handlers, for as long as the object lives; the
// handlers found before come back when it goes. Only one may live at a time.
//  - SIGTERM, SIGHUP, SIGINT, SIGQUIT note their number, and the terminal ends
//    its next wait with Shutdown, so the program unwinds and closes its files.
//  - SIGSEGV, SIGBUS, SIGFPE, SIGABRT give the terminal back (the rescue) and
//    end the program by the signal's own default action.
//  - SIGPIPE is ignored: a spooler that goes away is a printer fault.
//  - SIGWINCH cuts a wait short, so a resized window is seen at once.
// A signal the program was started with ignored (nohup, say) stays ignored.
class SignalHandlers {
 public:
  SignalHandlers();
  ~SignalHandlers();
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;

 private:
  struct Saved {
    int sig = 0;
    struct sigaction action {};
  };
  std::array<Saved, 10> saved_{};
  size_t count_ = 0;
};

// The termination signal that arrived since the handlers were installed, or 0.
int pendingTerminationSignal();

}  // namespace maildeck
