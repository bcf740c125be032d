#include "arrays.h"

#include <cstring>

#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#define PY_ARRAY_UNIQUE_SYMBOL mirtal_ARRAY_API
#include <numpy/arrayobject.h>

namespace mirtal::py {

namespace {

bool numpy_ready() {
  if (PyArray_API) return true;
  if (_import_array() < 0) {
    // Ctrl-C during the first import is the caller's interrupt, not a missing NumPy.
    if (PyErr_ExceptionMatches(PyExc_KeyboardInterrupt)) return false;
    PyErr_Clear();
    raise_internal("Failed to access NumPy array API capsule");
    return false;
  }
  return true;
}

PyObject* array_of(const void* data, size_t count, int type, size_t item_size) {
  if (!numpy_ready()) return nullptr;
  npy_intp dims[1] = {static_cast<npy_intp>(count)};
  PyObject* array = PyArray_SimpleNew(1, dims, type);
  if (array) std::memcpy(PyArray_DATA(reinterpret_cast<PyArrayObject*>(array)), data, count * item_size);
  return array;
}

}  // namespace

PyObject* uint8_array(const uint8_t* data, size_t count) {
  return array_of(data, count, NPY_UINT8, 1);
}

PyObject* float32_array(const float* data, size_t count) {
  return array_of(data, count, NPY_FLOAT32, sizeof(float));
}

}  // namespace mirtal::py
