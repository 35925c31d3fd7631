#pragma once

#include <deque>
#include <string_view>
#include <vector>

#include "data/file_set.h"
#include "platform/console.h"
#include "platform/posix_files.h"
#include "screen/flow.h"
#include "testing/fakes.h"
#include "testing/harness.h"
#include "testing/test_context.h"

namespace maildeck::testing {

// Thrown when a flow waits for a key after the script has run out.
struct ScriptExhausted {};

// A terminal fed with the whole key script up front, for calling one flow
// directly on the test's own thread.
class ScriptTerminal : public Terminal {
 public:
  void present(const Screen& screen) override {
    ++presents_;
    if (keepScreens && (screens.empty() || screens.back().version() != screen.version())) {
      screens.push_back(screen);
    }
  }
  std::optional<Key> readKey(double timeoutSeconds) override;
  void queue(const std::vector<Key>& keys) {
    script_.insert(script_.end(), keys.begin(), keys.end());
  }
  size_t pending() const { return script_.size(); }
  int presents() const { return presents_; }

  // When set, every presented screen that differs from the one before is kept,
  // so a test can see what was on show before it was drawn over.
  bool keepScreens = false;
  std::vector<Screen> screens;

 private:
  std::deque<Key> script_;
  int presents_ = 0;
};

// What a flow fixture's Context runs on: a temporary folder, the real file
// system behind the fault-injecting one, and the scripted terminal.
struct FlowDevices {
  TempDir dir;
  PosixFileSystem posix{dir.path().string()};
  FaultyFileSystem fs{posix};
  ScriptTerminal terminal;
};

// A Context on the fake platform with the DECK set opened in a temporary folder.
class FlowFixture : public FlowDevices, public TestContext {
 public:
  FlowFixture();

  void type(std::string_view text) { terminal.queue(keysOf(text)); }
  void press(Key key, int times = 1) { terminal.queue(std::vector<Key>(times, key)); }
  Screen& screen() { return console.screen(); }
  std::string text(int row, int col, int width) { return screen().text(row, col, width); }
  std::vector<Tone> tones() { return speaker.take(); }
  // Reopens the set, as a new launch would.
  void reopen();
};

}  // namespace maildeck::testing
