#include "platform/real_devices.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

namespace maildeck {

// --- Clock ------------------------------------------------------------------

double SteadyClock::now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::sleepFor(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// --- Printer ----------------------------------------------------------------

LptPrinter::LptPrinter(std::string path) : path_(std::move(path)) {
  // A spooler that goes away must give a printer fault, not end the program.
  std::signal(SIGPIPE, SIG_IGN);
}

LptPrinter::~LptPrinter() { close(); }

bool LptPrinter::open() {
  if (fd_ >= 0) return true;
  // Non-blocking, so that opening a pipe nobody reads fails at once (ENXIO)
  // instead of hanging until a reader comes.
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  return fd_ >= 0;
}

void LptPrinter::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool LptPrinter::writeAll(std::string_view bytes) {
  using Clock = std::chrono::steady_clock;
  const auto giveUp = Clock::now() + std::chrono::milliseconds(kStallMilliseconds);
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n == 0) return false;
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    // The printer or spooler is busy: wait for it to take more, up to a limit.
    // A termination signal ends the wait, so the program can end promptly.
    if (pendingTerminationSignal() != 0) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLOUT, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) return false;
    if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
  }
  return true;
}

bool LptPrinter::writeLine(std::string_view bytes) {
  if (!open()) return false;
  std::string line(bytes);
  line += "\r\n";
  if (writeAll(line)) return true;
  // Whatever went wrong, the next line starts from a fresh open.
  close();
  return false;
}

// --- Signals ----------------------------------------------------------------

namespace {

volatile std::sig_atomic_t terminationSignal = 0;
void (*volatile emergencyRestore)() = nullptr;

extern "C" void onTermination(int sig) { terminationSignal = sig; }

extern "C" void onCrash(int sig) {
  void (*restore)() = emergencyRestore;
  emergencyRestore = nullptr;  // a crash inside restore must not loop
  if (restore != nullptr) restore();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void handle(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

}  // namespace

void installSignalHandlers(void (*emergency)()) {
  emergencyRestore = emergency;
  // No SA_RESTART: a signal cuts a wait for input short, so it is seen at once.
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) handle(sig, onTermination, 0);
  // SA_NODEFER lets the handler's own raise() take effect at once.
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT}) handle(sig, onCrash, SA_NODEFER);
  std::signal(SIGPIPE, SIG_IGN);
}

int pendingTerminationSignal() { return terminationSignal; }

}  // namespace maildeck
