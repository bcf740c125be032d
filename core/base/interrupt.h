// A way for the caller of a long search to stop it early (the Python layer polls for signals).
#pragma once

namespace mirtal {

// Long calls poll this every few milliseconds of work and, when it answers true, unwind at
// once without touching the caller's state. A default-constructed check never stops.
struct InterruptCheck {
  bool (*should_stop)(void* context) = nullptr;
  void* context = nullptr;

  bool operator()() const { return should_stop != nullptr && should_stop(context); }
};

}  // namespace mirtal
