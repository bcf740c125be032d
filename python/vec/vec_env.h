// The VecEnv object: a batch of deals and the NumPy arrays it writes, created once.
#pragma once

#include <atomic>

#include "batch_arrays.h"
#include "binding.h"
#include "vec/deal_batch.h"

namespace mirtal::py {

struct VecEnvObject {
  PyObject_HEAD DealBatch batch;
  bool has_batch;  // the batch is constructed (and must be destroyed)
  // The last reset or step stopped part way (Ctrl-C, no memory): deals part played, steps
  // refused until a reset deals again.
  bool part_played;
  // The arrays every call returns (the same objects each time, unless the caller changed
  // one), rows filled in place.
  BatchArrays arrays;
  Py_ssize_t num_envs;
  // A reset or step runs without the interpreter lock: a second one on the object is refused.
  std::atomic<int> holds;  // of CallHold: -1 while a reset or step runs
};

extern PyTypeObject vec_env_type;

// Refuses a second call while a reset or step runs (from another thread, or re-entrantly from
// the conversion of an argument).
class Busy : public CallHold {
 public:
  explicit Busy(VecEnvObject* env)
      : CallHold(env->holds, Access::kExclusive, "VecEnv is already in use by a running call") {}
};

// RuntimeError for a call on deals a stopped reset or step left part played; returns null.
PyObject* refuse_part_played();

// Imports NumPy's array API; false with the exception set.
bool init_vec_arrays();

}  // namespace mirtal::py
