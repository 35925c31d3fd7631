/*
 * Counts the calling thread's affinity mask, falling back on the hardware thread count if that
 * fails.
 */
#include "platform/processors.h"

#include <sched.h>

#include <thread>

namespace maildeck {

size_t availableProcessors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // Fails with EINVAL where the kernel's CPU mask outgrows cpu_set_t.
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    int count = CPU_COUNT(&allowed);
    if (count > 0) return static_cast<size_t>(count);
  }
  unsigned online = std::thread::hardware_concurrency();
  // hardware_concurrency returns 0 when it cannot tell.
  return online > 0 ? online : 1;
}

}  // namespace maildeck
