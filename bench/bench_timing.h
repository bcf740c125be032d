// The wall clock the benchmarks time their loops with.
#pragma once

#include <chrono>

namespace mirtal::bench {

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace mirtal::bench
