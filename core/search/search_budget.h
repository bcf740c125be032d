// What the sampling searches share: their budget (a count of worlds, or the hand's share of a
// time budget) and the monotonic clock read between samples (passed in, so that a test can run
// a search on a clock of its own).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "base/interrupt.h"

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

// How long a sampling search runs. A count of worlds makes its result a function of the
// position and the generator alone, the same on any machine and under any load; a time budget
// gives each hand its share of `time_ms` on `clock`.
struct SearchBudget {
  uint32_t time_ms;  // for a full hand; read only when `worlds` is 0
  SearchClock clock = {};
  InterruptCheck interrupt = {};  // polled between worlds
  uint32_t worlds = 0;       // when not 0: exactly this many worlds, the clock never read
};

// A count budget gives up after this many failed draws in a row (hard facts that leave no
// world), where a time budget would spend its time drawing.
constexpr int kMaxFailedDraws = 1000;

}  // namespace mirtal
