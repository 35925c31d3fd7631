#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/key.h"

namespace maildeck {

// A terminal key description: its terminfo capability name and the PC key it
// stands for.
struct KeyCapability {
  const char* name;
  Key key;
};

// The keys looked up in the terminal's description, by capability name.
std::span<const KeyCapability> keyCapabilities();

// A byte sequence a terminal sends for a key.
struct KeySequence {
  std::string bytes;
  Key key;
};

// The sequences the common terminals (xterm and its kin, tmux, the Linux
// console) send, so that a terminal type that does not quite match the
// terminal (a common sight over ssh) still gets its keys.
const std::vector<KeySequence>& commonKeySequences();

}  // namespace maildeck
