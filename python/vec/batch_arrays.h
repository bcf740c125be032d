// The arrays a VecEnv hands out: views of rows the object allocated itself, so that nothing a
// caller does to an array (resize, re-state, reshape, a new dtype) moves what the batch writes.
#pragma once

#include "binding.h"
#include "vec/deal_batch.h"

namespace mirtal::py {

enum BatchArray {
  kObservations,
  kMasks,
  kRewards,
  kDones,
  kPlayers,
  kTeamRewards,
  kDealSeeds,
  kNumBatchArrays
};

struct BatchArrays {
  // Owns the rows (a capsule): every view's base, so rows outlive the object while a view lives.
  PyObject* storage;
  BatchOutputs out;  // where resets and steps write
  int64_t* actions;  // a step's actions, copied here before they are checked and played
  bool* rows;        // the rows a reset or step was given, copied here likewise
  PyObject* views[kNumBatchArrays];
};

// The rows of num_envs deals, zeros, and a view of each; false with the exception set.
bool make_batch_arrays(BatchArrays& arrays, Py_ssize_t num_envs);
void clear_batch_arrays(BatchArrays& arrays);
// A new reference to array `which`: the view handed out before, or a fresh view of the rows
// when the caller has changed that one (its data, shape, strides or type).
PyObject* batch_array(BatchArrays& arrays, BatchArray which, Py_ssize_t num_envs);

}  // namespace mirtal::py
