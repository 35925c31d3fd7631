// The number file parser on any bytes: it takes at most five entries, never
// one that no screen could show, and what it writes it reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data/file_set.h"

namespace {

using maildeck::ColourScheme;

bool drawable(const ColourScheme& s) {
  for (int i = 1; i <= 2; ++i) {
    if (s.entries[i] < 0 || s.entries[i] > 15) return false;
  }
  for (int i = 3; i <= 4; ++i) {
    if (s.entries[i] < 0 || s.entries[i] > 31) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ColourScheme scheme;
  int taken = maildeck::parseNumberFile(text, scheme);
  if (taken < 0 || taken > 5 || !drawable(scheme)) std::abort();

  ColourScheme again;
  again.entries = {9, 9, 9, 9, 9};
  if (maildeck::parseNumberFile(maildeck::formatNumberFile(scheme), again) != 5) std::abort();
  if (!(again == scheme)) std::abort();
  return 0;
}
