/*
 * Delivers keys to the program from two sources: keys handed back through giveBack come first,
 * then those read from the terminal. Up and Down are filtered as they are read from the terminal,
 * so the handed-back queue is not filtered again. Before reading the terminal or sleeping, the
 * screen is presented.
 */
#include "platform/console.h"

#include "platform/key_decoder.h"

namespace maildeck {

bool Console::dropped(const Key& key) const {
  return upDownOff_ && (key.isScan(scan::kUp) || key.isScan(scan::kDown));
}

Key Console::waitKey() {
  if (!givenBack_.empty()) {
    Key key = givenBack_.front();
    givenBack_.pop_front();
    return key;
  }
  for (;;) {
    terminal_.present(screen_);
    std::optional<Key> key = terminal_.readKey(-1);
    if (key && !dropped(*key)) return *key;
  }
}

std::optional<Key> Console::pollKey() {
  terminal_.present(screen_);
  if (!givenBack_.empty()) {
    Key key = givenBack_.front();
    givenBack_.pop_front();
    return key;
  }
  for (;;) {
    std::optional<Key> key = terminal_.readKey(0);
    if (!key) return std::nullopt;
    if (!dropped(*key)) return key;
  }
}

// Each key that arrives restarts the settling wait, so this returns only after a quiet spell.
std::vector<Key> Console::takeTypeAhead() {
  std::vector<Key> keys(givenBack_.begin(), givenBack_.end());
  givenBack_.clear();
  terminal_.present(screen_);
  // Long enough for the key decoder to take a lone ESC for Esc.
  constexpr double kSettle = 2 * KeyDecoder::kEscDelay;
  while (std::optional<Key> key = terminal_.readKey(kSettle)) {
    if (!dropped(*key)) keys.push_back(*key);
  }
  return keys;
}

// Goes in front of keys still queued: giving back a, b while c waits yields a, b, c.
void Console::giveBack(const std::vector<Key>& keys) {
  givenBack_.insert(givenBack_.begin(), keys.begin(), keys.end());
}

void Console::sleep(double seconds) {
  terminal_.present(screen_);
  // Keys typed meanwhile are taken in as they arrive, not after the wait.
  if (seconds > 0) terminal_.pause(clock_, seconds);
}

// A time already past gives a negative wait, which only presents the screen.
void Console::sleepUntil(double time) { sleep(time - clock_.now()); }

}  // namespace maildeck
