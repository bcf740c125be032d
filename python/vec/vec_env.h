// The VecEnv object: a batch of deals and the NumPy arrays it writes, created once.
#pragma once

#include <atomic>

#include "binding.h"
#include "vec/deal_batch.h"

namespace mirtal::py {

struct VecEnvObject {
  PyObject_HEAD
  DealBatch batch;
  // The arrays every call returns (the same objects each time), rows filled in place.
  PyObject* observations;  // num_envs x 415 float32
  PyObject* masks;         // num_envs x 43 int8
  PyObject* rewards;       // num_envs float32
  PyObject* dones;         // num_envs bool
  PyObject* players;       // num_envs int8
  PyObject* team_rewards;  // num_envs x 2 float32
  PyObject* deal_seeds;    // num_envs uint64
  Py_ssize_t num_envs;
  // A reset or step runs without the interpreter lock: a second one on the object is refused.
  std::atomic<bool> busy;
};

extern PyTypeObject vec_env_type;

// Imports NumPy's array API; false with the exception set.
bool init_vec_arrays();

}  // namespace mirtal::py
