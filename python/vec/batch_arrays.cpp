#include "batch_arrays.h"

#include <cstdlib>

#include "engine/play_observation.h"

#define NO_IMPORT_ARRAY
#define PY_ARRAY_UNIQUE_SYMBOL mirtal_vec_ARRAY_API
#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/arrayobject.h>

namespace mirtal::py {

namespace {

struct ArrayLayout {
  int type;
  npy_intp columns;  // 0: one value a row, a 1-d array
  npy_intp item_size;
};

constexpr ArrayLayout kLayouts[kNumBatchArrays] = {{NPY_FLOAT32, kPlayObservationSize, 4},
                                                   {NPY_INT8, kNumActions, 1},
                                                   {NPY_FLOAT32, 0, 4},
                                                   {NPY_BOOL, 0, 1},
                                                   {NPY_INT8, 0, 1},
                                                   {NPY_FLOAT32, 2, 4},
                                                   {NPY_UINT64, 0, 8}};

constexpr const char* kStorageName = "mirtal._vec rows";
constexpr size_t kAlignment = 64;

size_t rounded_up(size_t bytes) { return (bytes + kAlignment - 1) / kAlignment * kAlignment; }

size_t row_bytes(const ArrayLayout& layout) {
  return static_cast<size_t>(layout.item_size * (layout.columns ? layout.columns : 1));
}

void free_storage(PyObject* capsule) { std::free(PyCapsule_GetPointer(capsule, kStorageName)); }

char* data_of(const BatchArrays& arrays, BatchArray which) {
  void* const data[kNumBatchArrays] = {
      arrays.out.observations, arrays.out.masks,        arrays.out.rewards,   arrays.out.dones,
      arrays.out.players,      arrays.out.team_rewards, arrays.out.deal_seeds};
  return static_cast<char*>(data[which]);
}

PyObject* new_view(const BatchArrays& arrays, BatchArray which, Py_ssize_t num_envs) {
  const ArrayLayout& layout = kLayouts[which];
  npy_intp dims[2] = {num_envs, layout.columns};
  PyObject* view = PyArray_New(&PyArray_Type, layout.columns ? 2 : 1, dims, layout.type, nullptr,
                               data_of(arrays, which), 0, NPY_ARRAY_CARRAY, nullptr);
  if (!view) return nullptr;
  // Steals the reference, also when it fails.
  if (PyArray_SetBaseObject(reinterpret_cast<PyArrayObject*>(view), Py_NewRef(arrays.storage)) <
      0) {
    Py_DECREF(view);
    return nullptr;
  }
  return view;
}

bool still_the_rows(const BatchArrays& arrays, BatchArray which, Py_ssize_t num_envs) {
  auto* view = reinterpret_cast<PyArrayObject*>(arrays.views[which]);
  const ArrayLayout& layout = kLayouts[which];
  const int ndim = layout.columns ? 2 : 1;
  if (PyArray_DATA(view) != data_of(arrays, which) || PyArray_BASE(view) != arrays.storage ||
      PyArray_TYPE(view) != layout.type || !PyArray_ISNOTSWAPPED(view) ||
      PyArray_NDIM(view) != ndim || PyArray_DIM(view, 0) != num_envs ||
      PyArray_STRIDE(view, 0) != static_cast<npy_intp>(row_bytes(layout)))
    return false;
  return ndim == 1 ||
         (PyArray_DIM(view, 1) == layout.columns && PyArray_STRIDE(view, 1) == layout.item_size);
}

}  // namespace

bool make_batch_arrays(BatchArrays& arrays, Py_ssize_t num_envs) {
  const size_t n = static_cast<size_t>(num_envs);
  size_t offsets[kNumBatchArrays + 1], total = 0;
  for (int k = 0; k < kNumBatchArrays; ++k) {
    offsets[k] = total;
    total += rounded_up(n * row_bytes(kLayouts[k]));
  }
  offsets[kNumBatchArrays] = total;
  total += n * sizeof(int64_t) + n * sizeof(bool);
  // calloc: large blocks come zeroed from the system, untouched until written.
  char* rows = static_cast<char*>(std::calloc(total, 1));
  if (!rows) {
    PyErr_NoMemory();
    return false;
  }
  arrays.storage = PyCapsule_New(rows, kStorageName, free_storage);
  if (!arrays.storage) {
    std::free(rows);
    return false;
  }
  arrays.out = BatchOutputs{reinterpret_cast<float*>(rows + offsets[kObservations]),
                            reinterpret_cast<int8_t*>(rows + offsets[kMasks]),
                            reinterpret_cast<float*>(rows + offsets[kRewards]),
                            reinterpret_cast<bool*>(rows + offsets[kDones]),
                            reinterpret_cast<int8_t*>(rows + offsets[kPlayers]),
                            reinterpret_cast<float*>(rows + offsets[kTeamRewards]),
                            reinterpret_cast<uint64_t*>(rows + offsets[kDealSeeds])};
  arrays.actions = reinterpret_cast<int64_t*>(rows + offsets[kNumBatchArrays]);
  arrays.rows = reinterpret_cast<bool*>(arrays.actions + n);
  for (int k = 0; k < kNumBatchArrays; ++k)
    if (!(arrays.views[k] = new_view(arrays, static_cast<BatchArray>(k), num_envs))) return false;
  return true;
}

void clear_batch_arrays(BatchArrays& arrays) {
  for (PyObject*& view : arrays.views) Py_CLEAR(view);
  Py_CLEAR(arrays.storage);
}

PyObject* batch_array(BatchArrays& arrays, BatchArray which, Py_ssize_t num_envs) {
  if (!still_the_rows(arrays, which, num_envs)) {
    PyObject* view = new_view(arrays, which, num_envs);
    if (!view) return nullptr;
    Py_SETREF(arrays.views[which], view);
  }
  return Py_NewRef(arrays.views[which]);
}

}  // namespace mirtal::py
