#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/app.h"
#include "testing/fakes.h"
#include "testing/memory_files.h"
#include "platform/posix_files.h"

namespace maildeck::testing {

// A temporary folder that is removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::string bytes(const std::string& name) const;
  void write(const std::string& name, std::string_view bytes) const;
  bool exists(const std::string& name) const;
  // Writes the file's pages to disk and asks the kernel to drop them from its
  // cache, so the next read comes from the disk. False where that is refused.
  bool dropFromCache(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// Keys from text: every byte is a character key ("\r" Enter, "\x1b" Esc).
std::vector<Key> keysOf(std::string_view text);
// The keys the program gets when a UTF-8 terminal sends the text ("é" becomes
// code page 437's 130), through the real terminal's key decoder.
std::vector<Key> utf8Keys(std::string_view text);

// The whole program on the fake platform, in a temporary folder, on its own
// thread. Each call that types hands control to the program and returns when it
// waits on an empty keyboard or has ended.
class TestApp {
 public:
  // Where the program's files live: a temporary folder, or a file system in
  // memory that logs every operation (dir() then stays empty).
  enum class Disk { Folder, Memory };
  explicit TestApp(Disk disk = Disk::Folder);
  ~TestApp();

  // Files to lay in the folder before start.
  TempDir& dir() { return dir_; }
  FaultyFileSystem& files() { return faulty_; }
  MemoryFileSystem& memory() { return memory_; }
  FakeClock& clock() { return clock_; }
  FakeTerminal& terminal() { return terminal_; }
  CapturingPrinter& printer() { return printer_; }
  RecordingSpooler& spooler() { return spooler_; }
  MemorySettingsFile& printerSettings() { return printerSettings_; }
  MemorySetStateFiles& setStates() { return setStates_; }

  // Call before start: the set the program opens at launch, as --set names it.
  void startOnSet(std::string baseName) { baseName_ = std::move(baseName); }
  // Starts the program; keys given here are typed before it starts (typeahead).
  void start(std::string_view typeahead = "");
  void start(const std::vector<Key>& typeahead);
  void type(std::string_view text);
  void press(Key key, int times = 1);
  void press(const std::vector<Key>& keys);

  // Screen cells, as bytes.
  std::string text(int row, int col, int width);
  std::string row(int row) { return text(row, 1, 80); }
  const Screen::Cell& cell(int row, int col);
  const Screen& screen();
  // Everything on screen, one line a row, for failure messages.
  std::string dump();
  // Call before start to keep every screen the program presents, with the fake
  // clock's time when it was presented.
  void keepFrames() { terminal_.keepFrames(clock_); }
  std::vector<FakeTerminal::Frame> frames() { return terminal_.frames(); }

  // The tones since the last call.
  std::vector<Tone> tones() { return speaker_.take(); }
  std::string fileBytes(const std::string& name) const { return dir_.bytes(name); }

  bool ended() { return terminal_.ended(); }
  const Outcome& outcome() const { return outcome_; }
  double now() { return clock_.now(); }
  double slept() const { return clock_.slept(); }

 private:
  void runUntilIdle();

  TempDir dir_;
  PosixFileSystem posix_;
  MemoryFileSystem memory_;
  FaultyFileSystem faulty_;
  FakeTerminal terminal_;
  FakeClock clock_;
  RecordingSpeaker speaker_;
  CapturingPrinter printer_;
  RecordingSpooler spooler_;
  MemorySettingsFile printerSettings_;
  MemorySetStateFiles setStates_;
  Devices devices_;
  Outcome outcome_;
  std::string baseName_ = "DECK";
  std::thread thread_;
};

}  // namespace maildeck::testing
