#pragma once

#include <cstddef>

namespace maildeck {

// How many processors this program may run on: those its CPU affinity allows
// (a container or `taskset` may allow fewer than the machine has), at least
// one. Work split over more threads than this only waits for itself.
size_t availableProcessors();

}  // namespace maildeck
