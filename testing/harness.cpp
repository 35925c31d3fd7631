/*
 * Runs the whole program on a second thread against fake devices, so a test can type at it and
 * read its screen. Keys go into the scripted terminal, then control passes to the program until it
 * waits on an empty script or ends, and only then does the typing call return. Screen reads take
 * the last presented screen. Temporary folders and text-to-key helpers support this.
 */
#include "testing/harness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/key_decoder.h"

namespace maildeck::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  // The random number keeps test processes running side by side apart, and the counter keeps
  // folders within one process apart.
  path_ = fs::temp_directory_path() /
          ("maildeck-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // Gives the owner access again first, since a test may have taken it away and the removal would
  // then fail. The error code overloads keep the destructor from throwing.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string TempDir::bytes(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void TempDir::write(const std::string& name, std::string_view bytes) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool TempDir::exists(const std::string& name) const { return fs::exists(path_ / name); }

bool TempDir::dropFromCache(const std::string& name) const {
  int fd = ::open((path_ / name).c_str(), O_RDONLY);
  if (fd < 0) return false;
  // The sync must come first, because the kernel does not drop pages that are still dirty.
  bool dropped = ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
  ::close(fd);
  return dropped;
}

std::vector<Key> keysOf(std::string_view text) {
  std::vector<Key> keys;
  // Without the cast, a byte such as 0xE9 would be negative where char is signed, instead of 233.
  for (char c : text) keys.push_back(Key::character(static_cast<unsigned char>(c)));
  return keys;
}

std::vector<Key> utf8Keys(std::string_view text) {
  KeyDecoder decoder;
  decoder.feed(text, 0);
  decoder.flush();
  std::vector<Key> keys;
  while (std::optional<Key> key = decoder.takeKey()) keys.push_back(*key);
  return keys;
}

TestApp::TestApp(Disk disk)
    : posix_(dir_.path().string()),
      faulty_(disk == Disk::Memory ? static_cast<FileSystem&>(memory_) : posix_),
      devices_{terminal_, clock_, speaker_, printer_, faulty_, spooler_, printerSettings_, setStates_} {
  terminal_.useClock(clock_);
  printer_.useClock(clock_);
}

TestApp::~TestApp() {
  // A thread that was never started is not joinable. Otherwise the program's next wait throws
  // Shutdown, which the thread catches, so the join can return.
  if (thread_.joinable()) {
    terminal_.shutdown();
    thread_.join();
  }
}

void TestApp::start(std::string_view typeahead) { start(keysOf(typeahead)); }

void TestApp::start(const std::vector<Key>& typeahead) {
  terminal_.queue(typeahead);
  thread_ = std::thread([this] {
    try {
      outcome_ = runMaildeck(devices_, baseName_);
    } catch (const Shutdown&) {
      outcome_ = Outcome{-1, "shut down"};
    }
    // Comes after outcome_ is set, so a test that sees the program ended can read it.
    terminal_.programEnded();
  });
  runUntilIdle();
}

void TestApp::runUntilIdle() {
  if (!terminal_.runUntilIdle()) {
    ADD_FAILURE() << "the program neither waited for a key nor ended\n" << dump();
  }
}

void TestApp::type(std::string_view text) { press(keysOf(text)); }

void TestApp::press(Key key, int times) { press(std::vector<Key>(times, key)); }

void TestApp::press(const std::vector<Key>& keys) {
  terminal_.queue(keys);
  runUntilIdle();
}

const Screen& TestApp::screen() {
  // Static because a reference to it is returned.
  static const Screen kBlank;
  const Screen* s = terminal_.lastScreen();
  return s != nullptr ? *s : kBlank;
}

std::string TestApp::text(int row, int col, int width) { return screen().text(row, col, width); }

const Screen::Cell& TestApp::cell(int row, int col) { return screen().cell(row, col); }

std::string TestApp::dump() {
  const Screen* s = terminal_.lastScreen();
  if (s == nullptr) return "(nothing presented)";
  std::string out;
  for (int r = 1; r <= Screen::kRows; ++r) {
    std::string line = s->text(r, 1, Screen::kCols);
    for (char& c : line) {
      unsigned char u = static_cast<unsigned char>(c);
      // Keeps one character per column, so byte 196 shows as #.
      if (u < 32 || u > 126) c = '#';
    }
    out += line + "\n";
  }
  return out;
}

}  // namespace maildeck::testing
