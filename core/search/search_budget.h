// What the timed searches share: the hand's share of a time budget, and the monotonic clock
// read between samples (passed in, so that a test can run a search on a clock of its own).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace mirtal {

// Milliseconds of search for a hand of `cards`: an eighth of the budget per card, at least 1.
inline uint64_t hand_share_ms(uint32_t time_ms, int cards) {
  return std::max<uint64_t>(1, static_cast<uint64_t>(cards) * time_ms / 8);
}

inline uint64_t steady_now_ns(void*) {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

struct SearchClock {
  uint64_t (*now_ns)(void* context) = steady_now_ns;
  void* context = nullptr;

  uint64_t operator()() const { return now_ns(context); }
};

}  // namespace mirtal
