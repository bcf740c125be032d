#include "training_outputs.h"

#include <cstring>
#include <optional>

#include "belief/belief_obs.h"
#include "belief_targets.h"
#include "bid/bid_obs.h"
#include "play/dmc_obs.h"
#include "vec_env.h"

#define NO_IMPORT_ARRAY
#define PY_ARRAY_UNIQUE_SYMBOL mirtal_vec_ARRAY_API
#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/arrayobject.h>

namespace mirtal::py {

namespace {

// The batch of `self`, held for the call, or null with the exception set while a reset or step
// fills it (from another thread) or after one stopped part way.
const DealBatch* readable_batch(PyObject* self, std::optional<Busy>& hold) {
  auto* env = reinterpret_cast<VecEnvObject*>(self);
  hold.emplace(env);
  if (!hold->ok()) return nullptr;
  if (env->part_played) {
    refuse_part_played();
    return nullptr;
  }
  return &env->batch;
}

// A new zeroed rows x columns array of `type`.
PyObject* zeros(npy_intp rows, npy_intp columns, int type) {
  npy_intp shape[2] = {rows, columns};
  return PyArray_ZEROS(2, shape, type, 0);
}

template <class T>
T* row(PyObject* array, size_t index) {
  auto* data = reinterpret_cast<PyArrayObject*>(array);
  return reinterpret_cast<T*>(PyArray_BYTES(data) +
                              PyArray_STRIDE(data, 0) * static_cast<npy_intp>(index));
}

bool size_argument(const char* function, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                   int fallback, int& size) {
  const char* const names[] = {"size"};
  PyObject* bound = nullptr;
  size = fallback;
  return bind_arguments(function, names, 1, 0, args, nargs, kwnames, &bound) &&
         (!bound || to_uint(bound, "size", size));
}

}  // namespace

PyObject* vec_belief_samples(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames) {
  int size;
  if (!size_argument("belief_samples", args, nargs, kwnames, kBeliefObservationSize, size))
    return nullptr;
  if (size != kBeliefObservationSize && size != kMaskedBeliefObservationSize)
    return raise_value("belief observation size must be 330 or 304");
  std::optional<Busy> hold;
  const DealBatch* batch = readable_batch(self, hold);
  if (!batch) return nullptr;
  const auto rows = static_cast<npy_intp>(batch->slots.size());
  Ref obs(zeros(rows, size, NPY_FLOAT32)), holders(zeros(rows, 32, NPY_INT8)),
      allowed(zeros(rows, 32 * 3, NPY_UINT8));
  if (!obs || !holders || !allowed) return nullptr;
  for (size_t i = 0; i < batch->slots.size(); ++i) {
    const DealSlot& slot = batch->slots[i];
    const int observer = slot.state.current_player;
    if (size == kBeliefObservationSize)
      belief_observation_330(slot.state, slot.history, observer, row<float>(obs.get(), i));
    else
      belief_observation_304(slot.state, slot.history, observer, nullptr, row<float>(obs.get(), i));
    belief_targets(slot.state, observer, nullptr, row<int8_t>(holders.get(), i),
                   row<uint8_t>(allowed.get(), i));
  }
  return PyTuple_Pack(3, obs.get(), holders.get(), allowed.get());
}

PyObject* vec_bid_observations(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                               PyObject* kwnames) {
  int size;
  if (!size_argument("bid_observations", args, nargs, kwnames, kLargestBidObservation, size))
    return nullptr;
  if (size != 108 && size != 110 && size != 113 && size != kLargestBidObservation)
    return raise_value("bid observation size must be 108, 110, 113 or 117");
  std::optional<Busy> hold;
  const DealBatch* batch = readable_batch(self, hold);
  if (!batch) return nullptr;
  Ref obs(zeros(static_cast<npy_intp>(batch->slots.size()), size, NPY_FLOAT32));
  if (!obs) return nullptr;
  for (size_t i = 0; i < batch->slots.size(); ++i)
    nn_bid_observation(size, batch->slots[i].state, batch->slots[i].history,
                       row<float>(obs.get(), i));
  return obs.release();
}

PyObject* vec_dmc_observations(PyObject* self, PyObject*) {
  std::optional<Busy> hold;
  const DealBatch* batch = readable_batch(self, hold);
  if (!batch) return nullptr;
  const auto rows = static_cast<npy_intp>(batch->slots.size());
  Ref obs(zeros(rows, kDmcObservationSize, NPY_FLOAT32)), suits(zeros(rows, 4, NPY_INT8));
  if (!obs || !suits) return nullptr;
  for (size_t i = 0; i < batch->slots.size(); ++i) {
    const DealSlot& slot = batch->slots[i];
    int8_t* suit = row<int8_t>(suits.get(), i);
    if (slot.state.phase != kPlaying) {
      std::memset(suit, -1, 4);
      continue;
    }
    const SuitSlots slots = dmc_observation(slot.state, slot.history, row<float>(obs.get(), i));
    for (int k = 0; k < 4; ++k) suit[k] = static_cast<int8_t>(slots.suit[k]);
  }
  return PyTuple_Pack(2, obs.get(), suits.get());
}

}  // namespace mirtal::py
