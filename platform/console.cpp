#include "platform/console.h"

namespace maildeck {

bool Console::dropped(const Key& key) const {
  return upDownOff_ && (key.isScan(scan::kUp) || key.isScan(scan::kDown));
}

Key Console::waitKey() {
  for (;;) {
    terminal_.present(screen_);
    std::optional<Key> key = terminal_.readKey(-1);
    if (key && !dropped(*key)) return *key;
  }
}

std::optional<Key> Console::pollKey() {
  terminal_.present(screen_);
  for (;;) {
    std::optional<Key> key = terminal_.readKey(0);
    if (!key) return std::nullopt;
    if (!dropped(*key)) return key;
  }
}

void Console::sleep(double seconds) {
  terminal_.present(screen_);
  // Keys typed meanwhile are taken in as they arrive, not after the wait.
  if (seconds > 0) terminal_.pause(clock_, seconds);
}

void Console::sleepUntil(double time) { sleep(time - clock_.now()); }

}  // namespace maildeck
