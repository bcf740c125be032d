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
  if (array)
    std::memcpy(PyArray_DATA(reinterpret_cast<PyArrayObject*>(array)), data, count * item_size);
  return array;
}

}  // namespace

PyObject* uint8_array(const uint8_t* data, size_t count) {
  return array_of(data, count, NPY_UINT8, 1);
}

PyObject* float32_array(const float* data, size_t count) {
  return array_of(data, count, NPY_FLOAT32, sizeof(float));
}

const int kNpyFloat32 = NPY_FLOAT32, kNpyInt8 = NPY_INT8;

OutArray::~OutArray() {
  if (held_) PyBuffer_Release(&view_);
}

bool OutArray::acquire(PyObject* object, const char* name, int npy_type, size_t count,
                       const char* what) {
  if (!numpy_ready()) return false;
  if (!PyArray_CheckExact(object)) {
    PyErr_Format(PyExc_TypeError, "%s must be a numpy.ndarray (%s), not %.100s", name, what,
                 Py_TYPE(object)->tp_name);
    return false;
  }
  auto* array = reinterpret_cast<PyArrayObject*>(object);
  if (PyArray_TYPE(array) != npy_type || PyArray_SIZE(array) != static_cast<npy_intp>(count) ||
      !PyArray_IS_C_CONTIGUOUS(array) || !PyArray_ISWRITEABLE(array)) {
    PyErr_Format(PyExc_ValueError, "%s must be a C-contiguous, writeable %s", name, what);
    return false;
  }
  // The export is what keeps the memory in place: numpy refuses to resize an exported array.
  if (PyObject_GetBuffer(object, &view_, PyBUF_WRITABLE | PyBUF_C_CONTIGUOUS) < 0) return false;
  held_ = true;
  if (static_cast<size_t>(view_.len) != count * PyArray_ITEMSIZE(array)) {
    PyErr_Format(PyExc_ValueError, "%s must be a C-contiguous, writeable %s", name, what);
    return false;
  }
  return true;
}

}  // namespace mirtal::py
