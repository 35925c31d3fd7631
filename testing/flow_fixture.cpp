/*
 * Serves scripted keys to a flow and opens, or reopens, the fixture's file set.
 */
#include "testing/flow_fixture.h"

namespace maildeck::testing {

std::optional<Key> ScriptTerminal::readKey(double timeoutSeconds) {
  if (script_.empty()) {
    // A timed wait reports its timeout at once, without moving a clock.
    if (timeoutSeconds >= 0) return std::nullopt;
    throw ScriptExhausted{};
  }
  Key key = script_.front();
  script_.pop_front();
  return key;
}

FlowFixture::FlowFixture() : TestContext(terminal, fs) { reopen(); }

void FlowFixture::reopen() {
  files.close();
  openFileSet(fs, files, state);
}

}  // namespace maildeck::testing
