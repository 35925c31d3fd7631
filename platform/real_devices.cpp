#include "platform/real_devices.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <vector>

#include "platform/signals.h"

namespace maildeck {

// --- Clock ------------------------------------------------------------------

double SteadyClock::now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::sleepFor(double seconds) {
  if (seconds <= 0) return;
  struct timespec left;
  left.tv_sec = static_cast<time_t>(seconds);
  left.tv_nsec = static_cast<long>((seconds - static_cast<double>(left.tv_sec)) * 1e9);
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// --- Printer ----------------------------------------------------------------

LptPrinter::LptPrinter(std::string path, int stallMilliseconds, int recheckMilliseconds)
    : path_(std::move(path)), stallMilliseconds_(stallMilliseconds), recheck_(recheckMilliseconds) {
  // A spooler that goes away must give a printer fault, not end the program.
  std::signal(SIGPIPE, SIG_IGN);
}

LptPrinter::~LptPrinter() { close(); }

// The user may replace LPT1 while the program runs (move the file away, make a
// folder of that name, point the link elsewhere): lines go where the path leads
// now, not to a file the path no longer names. Looking the path up costs more
// than writing a line, so it is done at most once every recheck_; a line
// written in between still arrives once, in the file that was moved.
bool LptPrinter::stillThePath() {
  auto now = std::chrono::steady_clock::now();
  if (now < nextCheck_) return true;
  nextCheck_ = now + recheck_;
  struct stat byPath {};
  if (::stat(path_.c_str(), &byPath) != 0) return false;
  return byPath.st_dev == dev_ && byPath.st_ino == ino_;
}

bool LptPrinter::open() {
  if (fd_ >= 0 && stillThePath()) return true;
  close();
  // Non-blocking, so that opening a pipe nobody reads fails at once (ENXIO)
  // instead of hanging until a reader comes.
  constexpr int kFlags = O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC;
  fd_ = ::open(path_.c_str(), kFlags);
  if (fd_ < 0 && errno == ENOENT) {
    // Nothing there, or a link to a device that is not there (unplugged): only
    // in the first case is a file made. O_EXCL never follows a link, so the
    // lines cannot end up in a plain file where the device should be.
    fd_ = ::open(path_.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
  }
  if (fd_ < 0) return false;
  struct stat opened {};
  if (::fstat(fd_, &opened) == 0) {
    dev_ = opened.st_dev;
    ino_ = opened.st_ino;
    plainFile_ = S_ISREG(opened.st_mode);
  }
  nextCheck_ = std::chrono::steady_clock::now() + recheck_;
  return true;
}

// A plain file can give back what a broken-off line left in it (a disk that
// filled up mid-line), so that it never holds half a line: it is cut back to
// the offset where the line began, which the end of the write that took the
// line's first bytes tells. Not when the file has grown past that write, for
// what follows is another writer's, nor when the line began in an earlier
// write, for another writer's bytes may lie between. A device or a spooler's
// pipe cannot give anything back; the rest of the line is sent later instead.
bool LptPrinter::cutBack(size_t lineStart, size_t sent) {
  if (!plainFile_ || lastWriteEnd_ < 0 || lineStart < lastWriteFrom_) return false;
  struct stat now {};
  if (::fstat(fd_, &now) != 0 || now.st_size != lastWriteEnd_) return false;
  return ::ftruncate(fd_, lastWriteEnd_ - static_cast<off_t>(sent - lineStart)) == 0;
}

void LptPrinter::close() {
  plainFile_ = false;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

LptPrinter::Sent LptPrinter::writeAll(std::string_view bytes, size_t& sent) {
  using Clock = std::chrono::steady_clock;
  const auto giveUp = Clock::now() + std::chrono::milliseconds(stallMilliseconds_);
  while (sent < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + sent, bytes.size() - sent);
    if (n > 0) {
      if (plainFile_) {
        lastWriteFrom_ = sent;
        lastWriteEnd_ = ::lseek(fd_, 0, SEEK_CUR);
      }
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n == 0) return Sent::Failed;
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return Sent::Failed;
    // The printer or spooler is busy: wait for it to take more, up to a limit.
    // A termination signal ends the wait, so the program can end promptly.
    if (pendingTerminationSignal() != 0) return Sent::Stalled;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - Clock::now());
    if (left.count() <= 0) return Sent::Stalled;
    pollfd p{fd_, POLLOUT, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) return Sent::Failed;
    if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return Sent::Failed;
  }
  return Sent::All;
}

size_t LptPrinter::writeLines(std::span<const std::string> lines) {
  if (lines.empty()) return 0;
  // The bytes to send, and where in them each line ends.
  std::string out;
  std::vector<size_t> ends;
  size_t first = 0;
  if (torn_ && *torn_ == lines[0] + "\r\n") {
    out = owed_;
    ends.push_back(out.size());
    first = 1;
  } else if (torn_) {
    out = "\r\n";  // the torn line stays as far as it got
  }
  for (size_t i = first; i < lines.size(); ++i) {
    out += lines[i];
    out += "\r\n";
    ends.push_back(out.size());
  }

  size_t sent = 0;
  lastWriteEnd_ = -1;
  const Sent result = open() ? writeAll(out, sent) : Sent::Failed;
  const size_t taken = static_cast<size_t>(std::upper_bound(ends.begin(), ends.end(), sent) - ends.begin());
  if (result == Sent::All) {
    torn_.reset();
    owed_.clear();
    return lines.size();
  }
  const size_t lineStart = taken == 0 ? 0 : ends[taken - 1];
  if (sent > lineStart && cutBack(lineStart, sent)) sent = lineStart;
  const bool partKept = sent > lineStart;
  // A line begun and not finished is owed, and so is the torn line of an
  // earlier call that this one did not get to end. A device or pipe is owed
  // the rest of it; a plain file that kept part of it (another writer's bytes
  // follow) the line again whole, on a line of its own.
  if (partKept || (taken == 0 && torn_)) {
    torn_ = lines[taken] + "\r\n";
    owed_ = partKept && plainFile_ ? "\r\n" + *torn_ : out.substr(sent, ends[taken] - sent);
  } else {
    torn_.reset();
    owed_.clear();
  }
  // A printer that broke off starts again from a fresh open; one that is only
  // slow keeps its stream.
  if (result == Sent::Failed) close();
  return taken;
}

}  // namespace maildeck
