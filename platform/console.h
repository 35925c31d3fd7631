#pragma once

#include <optional>

#include "platform/devices.h"
#include "platform/screen.h"

namespace maildeck {

// The screen with its keyboard and clock. Whenever the program waits, for a key
// or for time, the screen is brought up to date first.
class Console {
 public:
  Console(Terminal& terminal, Clock& clock) : terminal_(terminal), clock_(clock) {}

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }

  // Brings the terminal up to date without waiting.
  void present() { terminal_.present(screen_); }
  Key waitKey();
  std::optional<Key> pollKey();
  void sleep(double seconds);
  void sleepUntil(double time);
  double now() { return clock_.now(); }

  // While set, Up and Down arrive nowhere: they are dropped as they are read.
  void setUpDownOff(bool off) { upDownOff_ = off; }
  bool upDownOff() const { return upDownOff_; }

 private:
  bool dropped(const Key& key) const;

  Screen screen_;
  Terminal& terminal_;
  Clock& clock_;
  bool upDownOff_ = false;
};

}  // namespace maildeck
