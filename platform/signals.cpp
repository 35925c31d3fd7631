#include "platform/signals.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>

namespace maildeck {

namespace {

volatile std::sig_atomic_t terminationSignal = 0;
std::atomic<const TerminalRescue*> liveRescue{nullptr};
static_assert(std::atomic<const TerminalRescue*>::is_always_lock_free);

extern "C" void onTermination(int sig) { terminationSignal = sig; }

extern "C" void onResize(int) {}

// Only async-signal-safe calls here: write, tcsetattr, raise.
extern "C" void onCrash(int sig) {
  const int savedErrno = errno;
  // Taken once: a crash inside the rescue must not come back to it.
  if (const TerminalRescue* r = liveRescue.exchange(nullptr)) {
    size_t done = 0;
    while (done < r->length) {
      ssize_t n = ::write(r->fd, r->bytes.data() + done, r->length - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        break;
      }
    }
    if (r->haveMode) ::tcsetattr(r->fd, TCSANOW, &r->mode);
  }
  errno = savedErrno;
  // SA_RESETHAND has put the default action back and SA_NODEFER leaves the
  // signal unblocked, so this ends the program as the signal would have.
  ::raise(sig);
}

}  // namespace

void setTerminalRescue(const TerminalRescue* rescue) { liveRescue.store(rescue); }

SignalHandlers::SignalHandlers() {
  terminationSignal = 0;
  struct Handler {
    int sig;
    void (*handler)(int);
    unsigned flags;
  };
  // No SA_RESTART: a signal cuts a wait for input short, so it is seen at once.
  const Handler handlers[] = {
      {SIGTERM, onTermination, 0},
      {SIGHUP, onTermination, 0},
      {SIGINT, onTermination, 0},
      {SIGQUIT, onTermination, 0},
      {SIGSEGV, onCrash, SA_RESETHAND | SA_NODEFER},
      {SIGBUS, onCrash, SA_RESETHAND | SA_NODEFER},
      {SIGFPE, onCrash, SA_RESETHAND | SA_NODEFER},
      {SIGABRT, onCrash, SA_RESETHAND | SA_NODEFER},
      {SIGPIPE, SIG_IGN, 0},
      {SIGWINCH, onResize, 0},
  };
  static_assert(std::size(handlers) <= std::tuple_size_v<decltype(saved_)>);
  for (const Handler& h : handlers) {
    Saved& s = saved_[count_];
    if (::sigaction(h.sig, nullptr, &s.action) != 0) continue;
    if (s.action.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = h.handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = static_cast<int>(h.flags);
    if (::sigaction(h.sig, &sa, nullptr) != 0) continue;
    s.sig = h.sig;
    ++count_;
  }
}

SignalHandlers::~SignalHandlers() {
  liveRescue.store(nullptr);
  while (count_ > 0) {
    const Saved& s = saved_[--count_];
    ::sigaction(s.sig, &s.action, nullptr);
  }
}

int pendingTerminationSignal() { return terminationSignal; }

}  // namespace maildeck
