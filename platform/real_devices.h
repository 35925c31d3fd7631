#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/devices.h"

namespace maildeck {

// The machine's monotonic clock.
class SteadyClock : public Clock {
 public:
  double now() override;
  // Sleeps (does not spin) for the given time; nothing for zero or less.
  void sleepFor(double seconds) override;
};

// The printer: the path LPT1 in the current folder. A plain file by default
// (every line appended, the file made when nothing of that name exists), or a
// symbolic link to a printer device, or a named pipe read by a spooler. The
// file stays open between writes, so a spooler sees one stream; after a
// failure the next write opens it afresh.
class LptPrinter : public Printer {
 public:
  // How long a printer that has stopped taking data may keep a line waiting
  // before the write counts as failed.
  static constexpr int kStallMilliseconds = 10000;
  // How often the path is looked up again while the file stays open (0: before
  // every line).
  static constexpr int kRecheckMilliseconds = 20;

  explicit LptPrinter(std::string path = "LPT1", int stallMilliseconds = kStallMilliseconds,
                      int recheckMilliseconds = kRecheckMilliseconds);
  ~LptPrinter() override;
  LptPrinter(const LptPrinter&) = delete;
  LptPrinter& operator=(const LptPrinter&) = delete;

  // Writes the lines, each with CR LF, in one write (more only where the
  // printer takes part of them at a time). Takes none when the path cannot be
  // opened (a pipe with no reader, a link to a device that is not there), and
  // fewer than all when the printer broke off or stalled. A line broken off in
  // a plain file is cut back to where it began (unless another writer's bytes
  // follow it: then it is sent again whole, on a line of its own); on a device
  // or pipe the same line sent again after a failure sends only what the
  // printer has not yet taken, and a different line first ends the torn one
  // with CR LF.
  size_t writeLines(std::span<const std::string> lines) override;

 private:
  enum class Sent { All, Stalled, Failed };
  bool open();
  bool stillThePath();
  void close();
  // Writes from bytes[sent] on, counting in `sent` what the printer took.
  Sent writeAll(std::string_view bytes, size_t& sent);
  // Cuts a plain file back to where the line at bytes[lineStart] began, when
  // `sent` bytes were taken; false where that cannot be done.
  bool cutBack(size_t lineStart, size_t sent);

  std::string path_;
  int stallMilliseconds_;
  std::chrono::milliseconds recheck_;
  int fd_ = -1;
  // The file the open descriptor writes to, and when to compare the path with it.
  uint64_t dev_ = 0;
  uint64_t ino_ = 0;
  bool plainFile_ = false;
  std::chrono::steady_clock::time_point nextCheck_{};
  // In a plain file: where in the bytes being sent the last write that took
  // any began, and the file offset where what it took ends (-1: none yet).
  size_t lastWriteFrom_ = 0;
  int64_t lastWriteEnd_ = -1;
  // A line only partly sent (with its CR LF), and the bytes still owed for it.
  std::optional<std::string> torn_;
  std::string owed_;
};

}  // namespace maildeck
