/*
 * Test doubles for the spooler, the settings files, the terminal, the printer and the file system,
 * which record what they are given and fail on demand. The terminal passes scripted keys from the
 * test's thread to the program's under one mutex and condition variable: the test queues keys,
 * then calls runUntilIdle, which returns once the program waits with the script empty, has ended,
 * or the deadline passes. The file system wraps another one, checks each operation against the
 * injected faults, and can hold record writes until a flush so that a power cut loses them.
 */
#include "testing/fakes.h"

#include "platform/print_queue.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

namespace maildeck {

int RecordingSpooler::submitPdf(const std::string& queue, const std::string& title,
                                std::string_view pdf, const std::function<bool()>& stopAsked) {
  // Taking the clock out of the member makes the stall happen once; the next submission goes on to
  // the refusals and the job list.
  if (FakeClock* clock = std::exchange(stallClock_, nullptr)) {
    // Adding 0.5 rounds to whole tenths: 1.2 seconds give 12.5, cut to 12 steps. The stop question
    // is asked after each step, so a request is noticed within a tenth of a second of fake time.
    for (int tenths = 0; tenths < static_cast<int>(stallSeconds_ * 10 + 0.5); ++tenths) {
      clock->advance(0.1);
      if (stopAsked && stopAsked()) {
        cancelledAt_ = clock->now();
        throw PrintQueueCancelled("printing to queue " + queue + " cancelled");
      }
    }
    // A stall that is not stopped still ends in an error, and no job is recorded.
    throw PrintQueueError("the print service at localhost:631 did not answer in 30 s");
  }
  if (refusals_ > 0) {
    --refusals_;
    throw PrintQueueError(refusal_);
  }
  jobs_.push_back(Job{queue, title, std::string(pdf)});
  // The size is taken after the job is added, so the first job is number 101.
  return static_cast<int>(jobs_.size()) + 100;
}

PrintQueues RecordingSpooler::queues() {
  // Not counted down like the refusals: while the text is set, each call fails.
  if (!queuesFailure_.empty()) throw PrintQueueError(queuesFailure_);
  return queues_;
}

std::optional<std::string> MemorySettingsFile::read() {
  if (readFailures_ > 0) {
    --readFailures_;
    throw IoError(error_, path(), "reading " + path());
  }
  return text;
}

void MemorySettingsFile::write(std::string_view t) {
  // The failure comes before the assignment, so a failed write leaves the old text and the write
  // count as they were.
  if (writeFailures_ > 0) {
    --writeFailures_;
    throw IoError(error_, path(), "writing " + path());
  }
  text = std::string(t);
  ++writes;
}

std::optional<std::string> MemorySetStateFiles::read(const std::string& labelFile) {
  if (readFailures_ > 0) {
    --readFailures_;
    throw IoError(error_, path(labelFile), "reading " + path(labelFile));
  }
  auto it = texts.find(labelFile);
  // A label file with no entry gives nothing, which callers can tell from an entry whose text is
  // empty.
  if (it == texts.end()) return std::nullopt;
  return it->second;
}

void MemorySetStateFiles::write(const std::string& labelFile, std::string_view t) {
  if (writeFailures_ > 0) {
    --writeFailures_;
    throw IoError(error_, path(labelFile), "writing " + path(labelFile));
  }
  texts[labelFile] = std::string(t);
  ++writes;
}

void FakeTerminal::present(const Screen& screen) {
  std::lock_guard lock(mutex_);
  ++presents_;
  presented_ = true;
  last_ = screen;
  // A frame is kept only when the screen's version differs from the last kept one, so presenting
  // an unchanged screen adds none. The first frame is kept whatever its version, as there is none
  // to compare with.
  if (frameClock_ != nullptr && (frames_.empty() || screen.version() != frameVersion_)) {
    frames_.push_back(Frame{screen, frameClock_->now()});
    frameVersion_ = screen.version();
  }
}

void FakeTerminal::keepFrames(Clock& clock) {
  std::lock_guard lock(mutex_);
  frameClock_ = &clock;
}

std::vector<FakeTerminal::Frame> FakeTerminal::frames() {
  std::lock_guard lock(mutex_);
  // Returns a copy, so the caller can search it while the program goes on presenting.
  return frames_;
}

const Screen* FakeTerminal::lastScreen() {
  std::lock_guard lock(mutex_);
  // The pointer is to the terminal's own copy, which the next present overwrites.
  return presented_ ? &last_ : nullptr;
}

std::optional<Key> FakeTerminal::readKey(double timeoutSeconds) {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Tested before the script on each round, so a shutdown ends the program's thread even with
    // keys left unread.
    if (shutdown_) throw Shutdown{};
    if (!script_.empty()) {
      Scripted next = script_.front();
      const double now = clock_ != nullptr ? clock_->now() : 0;
      // Untimed keys carry -1e300 and never get in here. Timed ones can't be queued without a
      // clock, so clock_ is set wherever it is advanced. With now 4.8 and a key due at 5.0, a
      // timeout of 0.1 returns nothing and leaves the clock alone, while 0.5 moves it to 5.0 and
      // delivers the key.
      if (next.at > now) {
        // Not typed yet: the wait lasts until it comes, if it is long enough.
        if (timeoutSeconds >= 0 && next.at > now + timeoutSeconds) return std::nullopt;
        clock_->advance(next.at - now);
      }
      script_.pop_front();
      waiting_ = false;
      // A key that fell due during a pause keeps the time stamped there; otherwise the time of
      // this read is recorded.
      taken_.push_back(
          Taken{next.key, next.takenIn.value_or(clock_ != nullptr ? clock_->now() : 0)});
      return next.key;
    }
    if (timeoutSeconds >= 0) return std::nullopt;
    // Only a read without a timeout counts as idle. The flag is set and announced under the lock,
    // which the wait then releases, so runUntilIdle can't miss it.
    waiting_ = true;
    cv_.notify_all();
    cv_.wait(lock, [&] { return !script_.empty() || shutdown_; });
  }
}

void FakeTerminal::pause(Clock& clock, double seconds) {
  {
    std::lock_guard lock(mutex_);
    if (shutdown_) throw Shutdown{};
    const double now = clock.now();
    for (Scripted& s : script_) {
      // For a pause of 0.2 from 10.0, a key due at 10.05 is stamped 10.05, one due at 9.0 gets
      // 10.0, and one due at 10.5 is left for later. A key stamped by an earlier pause keeps its
      // first time.
      if (!s.takenIn && s.at <= now + seconds) s.takenIn = std::max(s.at, now);
    }
  }
  // Slept with the lock released, so other threads can still use the terminal meanwhile.
  clock.sleepFor(seconds);
}

bool FakeTerminal::keyWaiting() {
  std::lock_guard lock(mutex_);
  if (script_.empty()) return false;
  const Scripted& next = script_.front();
  // Keys from queue are untimed and never count as waiting, so a plain script still gets its error
  // tones and flashes. The timed test also guards clock_, which may be null without timed keys.
  return next.timed && next.at <= clock_->now();
}

void FakeTerminal::useClock(FakeClock& clock) {
  std::lock_guard lock(mutex_);
  clock_ = &clock;
}

void FakeTerminal::queue(const std::vector<Key>& keys) {
  std::lock_guard lock(mutex_);
  for (const Key& key : keys) script_.push_back(Scripted{key, -1e300, false, std::nullopt});
}

void FakeTerminal::queueAt(double time, const std::vector<Key>& keys) {
  std::lock_guard lock(mutex_);
  if (clock_ == nullptr) throw std::logic_error("timed keys need useClock first");
  // Keys are delivered in the order queued, not by time: one due late holds back those queued
  // behind it.
  for (const Key& key : keys) script_.push_back(Scripted{key, time, true, std::nullopt});
}

std::vector<FakeTerminal::Taken> FakeTerminal::taken() {
  std::lock_guard lock(mutex_);
  return taken_;
}

bool FakeTerminal::runUntilIdle(double deadlineSeconds) {
  std::unique_lock lock(mutex_);
  // With keys in the script, an earlier wait no longer means that the program is idle.
  if (!script_.empty()) waiting_ = false;
  // queue and queueAt do not notify, so this is what wakes a program blocked in readKey to take
  // the new keys.
  cv_.notify_all();
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(static_cast<int>(deadlineSeconds * 1000));
  // The deadline runs on real time, not the fake clock, so a program that hangs gives false and
  // doesn't block the test for ever.
  return cv_.wait_until(lock, deadline, [&] { return ended_ || (waiting_ && script_.empty()); });
}

void FakeTerminal::programEnded() {
  std::lock_guard lock(mutex_);
  ended_ = true;
  cv_.notify_all();
}

void FakeTerminal::shutdown() {
  std::lock_guard lock(mutex_);
  shutdown_ = true;
  // Wakes a blocked readKey, which then throws Shutdown and unwinds the program's thread.
  cv_.notify_all();
}

bool FakeTerminal::ended() {
  std::lock_guard lock(mutex_);
  return ended_;
}

int FakeTerminal::presents() {
  std::lock_guard lock(mutex_);
  return presents_;
}

size_t FakeTerminal::pending() {
  std::lock_guard lock(mutex_);
  return script_.size();
}

size_t CapturingPrinter::writeLines(std::span<const std::string> lines) {
  ++writes_;
  for (size_t taken = 0; taken < lines.size(); ++taken) {
    for (LineFault& f : lineFaults_) {
      if (f.line == static_cast<int>(lines_.size()) + 1 && f.times > 0) {
        --f.times;
        ++failed_;
        if (f.stallSeconds > 0) {
          if (clock_ == nullptr) throw std::logic_error("a stalling printer needs useClock first");
          clock_->sleepFor(f.stallSeconds);
        }
        return taken;
      }
    }
    lines_.push_back(lines[taken]);
  }
  return lines.size();
}

// Forwards to the inner file after the fault checks, and keeps written records back while the file
// system is holding. Reads and counts take the held writes into account, so the program sees its
// own data although the inner file doesn't have it yet.
class FaultyRecordFile : public RecordFile {
 public:
  FaultyRecordFile(FaultyFileSystem& fs, std::unique_ptr<RecordFile> inner, std::string name)
      : fs_(&fs), inner_(std::move(inner)), name_(std::move(name)) {
    // Registered so that a power cut reaches this file's held writes. The destructor takes it off
    // the list and detach covers the opposite order, so either side may go first.
    fs_->open_.push_back(this);
  }
  ~FaultyRecordFile() override {
    if (fs_ != nullptr) std::erase(fs_->open_, this);
  }
  // The file system goes before the file: from then on the file only forwards.
  void detach() { fs_ = nullptr; }

  int recordLength() const override { return inner_->recordLength(); }
  void readRecord(int n, std::span<uint8_t> out) override {
    check(FaultyFileSystem::Op::Read);
    inner_->readRecord(n, out);
    // Held writes lie over what the inner file holds, in the order made.
    int64_t length = recordLength();
    // Records count from 1, so with length 100, record 3 covers bytes 200 to 300. A held write of
    // 200 bytes at record 2 covers 100 to 300, and only the shared part, 200 to 300, is copied
    // over.
    int64_t from = (n - 1) * length;
    int64_t to = from + static_cast<int64_t>(out.size());
    for (const Held& h : held_) {
      int64_t start = (h.record - 1) * length;
      int64_t end = start + static_cast<int64_t>(h.bytes.size());
      for (int64_t at = std::max(from, start); at < std::min(to, end); ++at) {
        out[static_cast<size_t>(at - from)] = h.bytes[static_cast<size_t>(at - start)];
      }
    }
  }
  void writeRecord(int n, std::span<const uint8_t> bytes) override {
    check(FaultyFileSystem::Op::Write);
    // Comes before the write is held: if the power cut falls here, step throws and this write is
    // lost altogether, whatever the cut's filter says.
    if (fs_ != nullptr) fs_->step(name_);
    if (fs_ != nullptr && fs_->holding_) {
      if (n < 1) inner_->writeRecord(n, bytes);  // refused as the inner file refuses it
      held_.push_back(Held{n, std::vector<uint8_t>(bytes.begin(), bytes.end())});
      return;
    }
    inner_->writeRecord(n, bytes);
  }
  void truncate(int64_t records) override {
    check(FaultyFileSystem::Op::Write);
    // Held writes must go down first. Left until a later flush, one beyond the new end would make
    // the file grow again.
    writeHeld([](int) { return true; });
    inner_->truncate(records);
  }
  int64_t recordCount() override {
    check(FaultyFileSystem::Op::Count);
    int64_t count = inner_->recordCount();
    for (const Held& h : held_) {
      // One held write can span several records: two records' worth of bytes at record 5 make the
      // count at least 6.
      count = std::max(count, h.record - 1 + static_cast<int64_t>(h.bytes.size()) / recordLength());
    }
    return count;
  }
  void flush() override {
    check(FaultyFileSystem::Op::Flush);
    // Counted before anything is passed on, so a cut at a flush treats the held writes as
    // unflushed.
    if (fs_ != nullptr) fs_->step(name_);
    writeHeld([](int) { return true; });
    inner_->flush();
  }
  bool tryLock() override {
    check(FaultyFileSystem::Op::Lock);
    return inner_->tryLock();
  }

  // Passes on the held writes `pass` picks, drops the rest.
  void writeHeld(const std::function<bool(int record)>& pass) {
    std::vector<Held> held;
    // The list is emptied before writing, so the writes that `pass` turns down are gone as well
    // and can't reappear at the next flush.
    held.swap(held_);
    for (const Held& h : held) {
      if (pass(h.record)) inner_->writeRecord(h.record, h.bytes);
    }
  }
  const std::string& name() const { return name_; }

 private:
  void check(FaultyFileSystem::Op op) {
    if (fs_ != nullptr) fs_->check(op, name_);
  }

  struct Held {
    int record;
    std::vector<uint8_t> bytes;
  };
  FaultyFileSystem* fs_;
  std::unique_ptr<RecordFile> inner_;
  std::string name_;
  std::vector<Held> held_;
};

FaultyFileSystem::~FaultyFileSystem() {
  for (FaultyRecordFile* file : open_) file->detach();
}

void FaultyFileSystem::powerCut(const std::function<bool(const HeldWrite&)>& keep) {
  for (FaultyRecordFile* file : open_) {
    // Without a filter all held writes are dropped. Those kept go straight to the inner file, past
    // the fault checks.
    file->writeHeld(
        [&](int record) { return keep && keep(HeldWrite{file->name(), record}); });
  }
  off_ = true;
}

void FaultyFileSystem::cutAfter(int operations, std::function<bool(const HeldWrite&)> keep) {
  holding_ = true;
  // Writes and flushes share this count. With 2, two of them go through and the third meets the
  // cut.
  untilCut_ = operations;
  keepAtCut_ = std::move(keep);
}

void FaultyFileSystem::step(const std::string& name) {
  // Negative means that no cut is planned.
  if (untilCut_ < 0) return;
  if (untilCut_ == 0) {
    untilCut_ = -1;
    powerCut(keepAtCut_);
    check(Op::Write, name);  // throws: the power is off
  }
  --untilCut_;
}

void FaultyFileSystem::fail(Op op, int errorNumber, std::string nameContains, int skip, int times) {
  faults_.push_back(Fault{op, errorNumber, std::move(nameContains), skip, times});
}

void FaultyFileSystem::check(Op op, const std::string& name) {
  std::lock_guard lock(checkMutex_);  // reads may come from several threads
  if (off_) throw IoError(ioerr::kDriveNotReady, name, "the power is off");
  for (Fault& fault : faults_) {
    // Times counts down to 0, where the fault is spent. A negative value is never lowered, so that
    // fault lasts.
    if (fault.op != op || fault.times == 0) continue;
    if (name.find(fault.nameContains) == std::string::npos) continue;
    // With skip 2 and times 1, the third matching operation fails. A skipped match goes on to the
    // later faults, which may still fail the same operation.
    if (fault.skip > 0) {
      --fault.skip;
      continue;
    }
    if (fault.times > 0) --fault.times;
    throw IoError(fault.number, name, "injected fault on " + name);
  }
}

std::unique_ptr<RecordFile> FaultyFileSystem::openRecordFile(const std::string& name,
                                                             int recordLength) {
  check(Op::Open, name);
  return std::make_unique<FaultyRecordFile>(*this, inner_.openRecordFile(name, recordLength), name);
}

std::unique_ptr<RecordFile> FaultyFileSystem::openRecordFileForReading(const std::string& name,
                                                                       int recordLength) {
  check(Op::Open, name);
  std::unique_ptr<RecordFile> inner = inner_.openRecordFileForReading(name, recordLength);
  // A null from the inner file system is passed on as it is, not wrapped, so the caller sees the
  // same answer.
  if (!inner) return nullptr;
  return std::make_unique<FaultyRecordFile>(*this, std::move(inner), name);
}

std::optional<std::string> FaultyFileSystem::readText(const std::string& name, size_t maxBytes) {
  check(Op::ReadText, name);
  return inner_.readText(name, maxBytes);
}

void FaultyFileSystem::replaceFile(const std::string& name, std::string_view content) {
  // Whole-file replacement is neither held nor counted towards a planned cut; it reaches the inner
  // file system at once unless a fault or the lost power stops it.
  check(Op::Replace, name);
  inner_.replaceFile(name, content);
}

void FaultyFileSystem::remove(const std::string& name) {
  check(Op::Remove, name);
  inner_.remove(name);
}

std::vector<std::string> FaultyFileSystem::listBaseNames(std::string_view extension,
                                                         const std::string& folder) {
  // Faults on listing are matched against the extension, not the folder.
  check(Op::List, std::string(extension));
  return inner_.listBaseNames(extension, folder);
}

}  // namespace maildeck
