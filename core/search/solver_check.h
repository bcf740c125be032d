// The check a sampling search lends the double-dummy solver while it solves its worlds, so
// that one long world holds up neither an interrupt nor the search's deadline.
#pragma once

#include <cstdint>

#include "base/interrupt.h"
#include "search/dd/dd_table.h"
#include "search/search_budget.h"

namespace mirtal {

// The caller's interrupt, or the deadline passed: a world still being solved when time is up
// is stopped as an interrupt stops it, and `passed` tells which of the two it was.
struct DeadlineCheck {
  const InterruptCheck& caller;
  const SearchClock& clock;
  uint64_t deadline_ns;
  bool passed = false;

  static bool stop(void* context) {
    auto& check = *static_cast<DeadlineCheck*>(context);
    if (check.caller()) return true;
    check.passed = check.clock() >= check.deadline_ns;
    return check.passed;
  }
};

// Lends a check to the solver for as long as it lives.
class LentInterrupt {
 public:
  LentInterrupt(DdTables& tables, const InterruptCheck& check) : tables_(tables) {
    tables_.interrupt = check;
  }
  ~LentInterrupt() { tables_.interrupt = {}; }
  LentInterrupt(const LentInterrupt&) = delete;
  LentInterrupt& operator=(const LentInterrupt&) = delete;

 private:
  DdTables& tables_;
};

}  // namespace mirtal
