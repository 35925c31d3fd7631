#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/files.h"
#include "platform/state_file.h"

namespace maildeck {

class FakeClock;

// A terminal for tests. The program runs on its own thread; when it waits for a
// key and the script is empty it hands control back to the test, which queues
// more keys and hands control over again. Only one side runs at a time.
//
// Keys queued plainly have been typed already, one at a time: each is typed
// once the program has answered the one before, so none is ever waiting behind
// another (keyWaiting says no). Keys queued with a time arrive then, on the
// fake clock given to useClock, together as a burst does: a wait for a key
// lasts until the next one arrives, a pause takes in the keys that arrive
// during it, and once the next key has arrived keyWaiting says so.
class FakeTerminal : public Terminal {
 public:
  void present(const Screen& screen) override;
  std::optional<Key> readKey(double timeoutSeconds) override;
  void pause(Clock& clock, double seconds) override;
  bool keyWaiting() override;

  // Test side.
  void useClock(FakeClock& clock);
  void queue(const std::vector<Key>& keys);
  // Keys that arrive at `time` on the clock given to useClock.
  void queueAt(double time, const std::vector<Key>& keys);
  // A key the program has read, with the time it was taken in from the
  // keyboard: when it arrived during a pause, else when it was read.
  struct Taken {
    Key key;
    double time = 0;
  };
  std::vector<Taken> taken();
  // Lets the program run until it waits on an empty script or ends. False when
  // it did neither within the deadline (a hang).
  bool runUntilIdle(double deadlineSeconds = 10.0);
  // Program side: called once when the program has ended.
  void programEnded();
  // Makes the program's next wait throw Shutdown.
  void shutdown();
  bool ended();
  int presents();
  size_t pending();
  // A copy of the screen as last presented; null before the first present.
  const Screen* lastScreen();

  // A screen as it was presented, with the clock's time at that moment.
  struct Frame {
    Screen screen;
    double time = 0;
  };
  // From now on keeps every presented screen that differs from the one kept
  // before, timed by the clock, so a test can look at screens the program has
  // already drawn over (the title screen, an error flash).
  void keepFrames(Clock& clock);
  std::vector<Frame> frames();

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  struct Scripted {
    Key key;
    double at;                      // when it arrives
    bool timed;                     // queued with a time (else typed when read)
    std::optional<double> takenIn;  // when a pause took it in
  };
  std::deque<Scripted> script_;
  std::vector<Taken> taken_;
  FakeClock* clock_ = nullptr;
  bool waiting_ = false;
  bool ended_ = false;
  bool shutdown_ = false;
  int presents_ = 0;
  bool presented_ = false;
  Screen last_;
  Clock* frameClock_ = nullptr;
  uint64_t frameVersion_ = 0;
  std::vector<Frame> frames_;
};

// A clock that moves only when the program waits for time.
class FakeClock : public Clock {
 public:
  double now() override { return now_; }
  void sleepFor(double seconds) override {
    if (seconds > 0) {
      now_ += seconds;
      slept_ += seconds;
    }
  }
  void advance(double seconds) { now_ += seconds; }
  double slept() const { return slept_; }

 private:
  double now_ = 1000.0;
  double slept_ = 0;
};

enum class Tone { Error, Notice };

class RecordingSpeaker : public Speaker {
 public:
  void errorTone() override { tones_.push_back(Tone::Error); }
  void noticeTone() override { tones_.push_back(Tone::Notice); }
  std::vector<Tone> take() {
    std::vector<Tone> out;
    out.swap(tones_);
    return out;
  }
  const std::vector<Tone>& tones() const { return tones_; }

 private:
  std::vector<Tone> tones_;
};

class CapturingPrinter : public Printer {
 public:
  size_t writeLines(std::span<const std::string> lines) override;
  // The writes of line `line` (counted from 1 over every line taken so far and
  // to come) fail `times` times before it goes through. With a stall, each of
  // them fails only after that many seconds on the clock given to useClock, as
  // a printer that has stopped taking data keeps the program waiting.
  void failOnLine(int line, int times, double stallSeconds = 0) {
    lineFaults_.push_back({line, times, stallSeconds});
  }
  void useClock(FakeClock& clock) { clock_ = &clock; }
  const std::vector<std::string>& lines() const { return lines_; }
  int failedWrites() const { return failed_; }
  // How many times lines were handed over, whole units or what was left of one.
  int writes() const { return writes_; }

 private:
  struct LineFault {
    int line;
    int times;
    double stallSeconds;
  };
  std::vector<std::string> lines_;
  std::vector<LineFault> lineFaults_;
  FakeClock* clock_ = nullptr;
  int failed_ = 0;
  int writes_ = 0;
};

// The print service for tests: keeps the documents it is given, and refuses
// the next ones when told to.
class RecordingSpooler : public PrintSpooler {
 public:
  int submitPdf(const std::string& queue, const std::string& title, std::string_view pdf,
                const std::function<bool()>& stopAsked) override;
  struct Job {
    std::string queue, title, pdf;
  };
  // The next n documents are refused with this message (a PrintQueueError).
  void refuseNext(int n, std::string message) {
    refusals_ = n;
    refusal_ = std::move(message);
  }
  // The next document gets no answer: the clock runs on in tenths of a second,
  // the caller asked each time whether to stop, for `seconds` (then a
  // PrintQueueError saying the service did not answer) or until it says stop
  // (PrintQueueCancelled, at a time cancelledAt() gives).
  void stallNext(FakeClock& clock, double seconds) {
    stallClock_ = &clock;
    stallSeconds_ = seconds;
  }
  std::optional<double> cancelledAt() const { return cancelledAt_; }
  const std::vector<Job>& jobs() const { return jobs_; }
  // What queues() gives; when failure is not empty, queues() throws a
  // PrintQueueError with it instead.
  PrintQueues queues() override;
  void setQueues(PrintQueues queues, std::string failure = "") {
    queues_ = std::move(queues);
    queuesFailure_ = std::move(failure);
  }

 private:
  std::vector<Job> jobs_;
  PrintQueues queues_;
  std::string queuesFailure_;
  FakeClock* stallClock_ = nullptr;
  double stallSeconds_ = 0;
  std::optional<double> cancelledAt_;
  int refusals_ = 0;
  std::string refusal_;
};

// A settings file held in memory; its text is nothing until written or put.
class MemorySettingsFile : public SettingsFile {
 public:
  std::string path() const override { return "/home/user/.config/maildeck/printer.conf"; }
  std::string homeFolder() const override { return "/home/user"; }
  std::optional<std::string> read() override;
  void write(std::string_view text) override;
  // The next n reads, or writes, fail with this error number.
  void failReads(int n, int errorNumber) {
    readFailures_ = n;
    error_ = errorNumber;
  }
  void failWrites(int n, int errorNumber) {
    writeFailures_ = n;
    error_ = errorNumber;
  }
  std::optional<std::string> text;
  int writes = 0;

 private:
  int readFailures_ = 0;
  int writeFailures_ = 0;
  int error_ = 0;
};

// The state files of label sets held in memory, by the label file's name.
class MemorySetStateFiles : public SetStateFiles {
 public:
  std::string path(const std::string& labelFile) override {
    return "/home/user/.local/state/maildeck/" + labelFile + ".different";
  }
  std::optional<std::string> read(const std::string& labelFile) override;
  void write(const std::string& labelFile, std::string_view text) override;
  // The next n reads, or writes, fail with this error number.
  void failReads(int n, int errorNumber) {
    readFailures_ = n;
    error_ = errorNumber;
  }
  void failWrites(int n, int errorNumber) {
    writeFailures_ = n;
    error_ = errorNumber;
  }
  std::map<std::string, std::string> texts;
  int writes = 0;

 private:
  int readFailures_ = 0;
  int writeFailures_ = 0;
  int error_ = 0;
};

class FaultyRecordFile;

// Forwards to another file system and makes chosen operations fail with a chosen
// error number. It can also play a disk cache and a power cut: writes held
// until their file is flushed, and dropped when the power goes.
class FaultyFileSystem : public FileSystem {
 public:
  enum class Op { Open, Read, Write, Count, Flush, Lock, ReadText, Replace, Remove, List };

  explicit FaultyFileSystem(FileSystem& inner) : inner_(inner) {}
  ~FaultyFileSystem() override;
  FaultyFileSystem(const FaultyFileSystem&) = delete;
  FaultyFileSystem& operator=(const FaultyFileSystem&) = delete;

  // The operation fails when its file name contains nameContains, after `skip`
  // matching calls have gone through, `times` times (negative: for ever).
  void fail(Op op, int errorNumber, std::string nameContains = "", int skip = 0, int times = 1);
  void clearFaults() { faults_.clear(); }

  std::unique_ptr<RecordFile> openRecordFile(const std::string& name, int recordLength) override;
  std::unique_ptr<RecordFile> openRecordFileForReading(const std::string& name,
                                                       int recordLength) override;
  std::optional<std::string> readText(const std::string& name, size_t maxBytes = SIZE_MAX) override;
  void replaceFile(const std::string& name, std::string_view content) override;
  void remove(const std::string& name) override;
  std::vector<std::string> listBaseNames(std::string_view extension,
                                         const std::string& folder = "") override;
  bool sameFile(const std::string& a, const std::string& b) override {
    return inner_.sameFile(a, b);
  }

  // Throws when a fault matches; used by the wrapped record files too.
  void check(Op op, const std::string& name);
  std::mutex checkMutex_;

  // From now on a record file's writes stay here (later reads see them) and
  // reach the inner file system only when that file is flushed.
  void holdUnflushedWrites() { holding_ = true; }
  // A write held when the power went.
  struct HeldWrite {
    std::string name;
    int record;
  };
  // The power goes: every held write is lost, except those `keep` picks (a
  // disk may have written some of what it was given). From then on every
  // operation fails with "drive not ready", as for a machine that stopped.
  void powerCut(const std::function<bool(const HeldWrite&)>& keep = nullptr);
  // Holds writes, and cuts the power (keeping what `keep` picks) just before
  // the record-file write or flush that comes after `operations` more of them.
  void cutAfter(int operations, std::function<bool(const HeldWrite&)> keep = nullptr);
  bool poweredOff() const { return off_; }

 private:
  friend class FaultyRecordFile;
  // Counts a write or flush towards a cut, and cuts when it is due.
  void step(const std::string& name);

  struct Fault {
    Op op;
    int number;
    std::string nameContains;
    int skip;
    int times;
  };
  FileSystem& inner_;
  std::vector<Fault> faults_;
  bool holding_ = false;
  bool off_ = false;
  int untilCut_ = -1;
  std::function<bool(const HeldWrite&)> keepAtCut_;
  std::vector<FaultyRecordFile*> open_;
};

}  // namespace maildeck
