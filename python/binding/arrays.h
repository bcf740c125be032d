// The results returned as NumPy arrays, and the caller's arrays some calls write into; NumPy
// is imported on first use.
#pragma once

#include "binding.h"

namespace mirtal::py {

PyObject* uint8_array(const uint8_t* data, size_t count);
PyObject* float32_array(const float* data, size_t count);

// A caller's array that a call writes into: an exact numpy.ndarray (no subclass, whose buffer
// could come from anywhere) of `count` items of NumPy type `npy_type`, C-contiguous and
// writable, held as a buffer export while this lives, so that it cannot be resized or freed
// under the write.
class OutArray {
 public:
  OutArray() = default;
  ~OutArray();
  OutArray(const OutArray&) = delete;
  OutArray& operator=(const OutArray&) = delete;

  // TypeError or ValueError naming `name` and what it must be when `object` is not such an
  // array; `what` names the type and size ("float32 array of 415").
  bool acquire(PyObject* object, const char* name, int npy_type, size_t count, const char* what);
  void* data() const { return view_.buf; }

 private:
  Py_buffer view_{};
  bool held_ = false;
};

// NumPy's type numbers of the two element types written (the NumPy headers stay in arrays.cpp).
extern const int kNpyFloat32, kNpyInt8;

}  // namespace mirtal::py
