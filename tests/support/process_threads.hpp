#pragma once
// How many threads this process has, from the kernel's own count, for tests
// of code that makes threads and must leave none behind.
#include <chrono>
#include <cstdio>
#include <thread>

namespace ornavel::testing {

// The threads of this process now; -1 when the kernel cannot say.
inline int threads_now() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  int threads = -1;
  while (std::fgets(line, sizeof line, status)) {
    if (std::sscanf(line, "Threads: %d", &threads) == 1) break;
  }
  std::fclose(status);
  return threads;
}

// The count once it is `expected`, or after 10 s: a joined thread leaves the
// kernel's count a moment after the join returns.
inline int threads_after_ends(int expected) {
  int threads = threads_now();
  for (int tries = 0; threads != expected && tries < 1000; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    threads = threads_now();
  }
  return threads;
}

}  // namespace ornavel::testing
