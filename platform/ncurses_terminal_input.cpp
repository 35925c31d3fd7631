#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <limits>

#include "platform/ncurses_terminal_state.h"

// The input pump: every wait takes in what the terminal sends and hands it to
// the key decoder, and looks at the signal flag on the way.

namespace maildeck {

namespace {

constexpr double kPollSlice = 0.1;  // how often a wait looks at the signal flag

double monotonicNow() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Waits up to `milliseconds` for the terminal to send something and hands
// what came to the decoder, stamped with its arrival time.
void NcursesTerminal::takeInput(int milliseconds) {
  pollfd p{inFd_, POLLIN, 0};
  const int ready = ::poll(&p, 1, milliseconds);
  const int pollError = errno;
  if (st_->active) checkSize();
  if (ready < 0 && pollError != EINTR && pollError != EAGAIN) {
    hungUp_ = true;
  } else if (ready > 0 && (p.revents & POLLIN) != 0) {
    char bytes[512];
    const ssize_t n = ::read(inFd_, bytes, sizeof bytes);
    if (n > 0) {
      decoder_.feed(std::string_view(bytes, static_cast<size_t>(n)), monotonicNow());
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      hungUp_ = true;  // end of input, or the terminal is gone (EIO)
    }
  } else if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    hungUp_ = true;
  }
  decoder_.expire(monotonicNow());
}

// Takes in what the terminal sends until `until` (the machine's clock), or,
// forKey, until a key is ready. True when a key is ready.
bool NcursesTerminal::pump(double until, bool forKey) {
  for (bool first = true;; first = false) {
    if (pendingSignal_) {
      if (int sig = pendingSignal_(); sig != 0) throw Shutdown{sig};
    }
    // A terminal that is gone ends the program the orderly way, as a
    // hang-up does, instead of reading nothing for ever.
    if (hungUp_) throw Shutdown{SIGHUP};
    // While the window is too small the program waits. A key typed meanwhile
    // would act on a screen nobody can see: it is refused with the error
    // tone, and keys typed while that sounds are refused without one. Keys
    // typed before the window shrank wait for it to grow again.
    bool refused = false;
    while (std::optional<Key> key = decoder_.takeKey()) {
      if (tooSmall()) {
        refused = true;
      } else {
        keys_.push_back(*key);
      }
    }
    if (refused && !refusing_) {
      refusing_ = true;
      errorTone();
      refusing_ = false;
    }
    if (forKey && !keys_.empty() && !tooSmall()) return true;
    const double now = monotonicNow();
    if (!first && now >= until) return false;
    double wait = std::min(until - now, kPollSlice);
    if (std::optional<double> deadline = decoder_.deadline())
      wait = std::min(wait, *deadline - now);
    takeInput(wait <= 0 ? 0 : static_cast<int>(std::ceil(wait * 1000)));
  }
}

std::optional<Key> NcursesTerminal::readKey(double timeoutSeconds) {
  if (!st_->active) return std::nullopt;
  const double until = timeoutSeconds < 0 ? std::numeric_limits<double>::infinity()
                                          : monotonicNow() + timeoutSeconds;
  if (!pump(until, true)) return std::nullopt;
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

bool NcursesTerminal::keyWaiting() {
  if (!st_->active) return false;
  pump(monotonicNow(), false);
  return !keys_.empty();
}

void NcursesTerminal::pause(Clock&, double seconds) { pauseFor(seconds); }

void NcursesTerminal::pauseFor(double seconds) {
  if (!st_->active) return;
  pump(monotonicNow() + std::max(0.0, seconds), false);
}

}  // namespace maildeck
