// openFileSet on a set whose four files hold any bytes, in memory: every
// property openAndCheckSet names holds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "testing/set_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  maildeck::testing::MemoryFileSystem fs;
  maildeck::testing::laySetFrom(fs, data, size);
  std::string broken = maildeck::testing::openAndCheckSet(fs);
  if (!broken.empty()) {
    std::fprintf(stderr, "opening the set: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
