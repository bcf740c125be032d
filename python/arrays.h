// The two results returned as NumPy arrays; NumPy is imported on first use.
#pragma once

#include "binding.h"

namespace mirtal::py {

PyObject* uint8_array(const uint8_t* data, size_t count);
PyObject* float32_array(const float* data, size_t count);

}  // namespace mirtal::py
