#pragma once

#include <deque>
#include <optional>
#include <vector>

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

  // For a prompt that only a key pressed while it is up may answer: takes in
  // every key typed so far and hands it over, so that waitKey and pollKey see
  // only later ones. A lone Esc, whose byte becomes a key only a moment after
  // it arrives, is waited for.
  std::vector<Key> takeTypeAhead();
  // Keys taken from the keyboard that are to count as typed now after all:
  // waitKey and pollKey deliver them first, in order.
  void giveBack(const std::vector<Key>& keys);
  // Whether a key typed already waits for waitKey or pollKey (one given back,
  // or one the terminal holds), without waiting and without taking it. An Up
  // or Down that will be dropped counts too.
  bool keyWaiting() { return !givenBack_.empty() || terminal_.keyWaiting(); }

  // While set, Up and Down arrive nowhere: they are dropped as they are read.
  void setUpDownOff(bool off) { upDownOff_ = off; }
  bool upDownOff() const { return upDownOff_; }

 private:
  bool dropped(const Key& key) const;

  Screen screen_;
  Terminal& terminal_;
  Clock& clock_;
  bool upDownOff_ = false;
  std::deque<Key> givenBack_;
};

}  // namespace maildeck
