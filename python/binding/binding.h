// The conversion layer between Python objects and the engine: owned references,
// argument binding with the interpreter's wording, integer and sequence conversions
// with their exact errors, result builders and the module's exception types.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "base/interrupt.h"

namespace mirtal::py {

// An owned (strong) reference, released on scope exit.
class Ref {
 public:
  Ref() = default;
  explicit Ref(PyObject* object) : object_(object) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { Py_XDECREF(object_); }
  PyObject* get() const { return object_; }
  PyObject* release() {
    PyObject* object = object_;
    object_ = nullptr;
    return object;
  }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  PyObject* object_ = nullptr;
};

// The module's exception for broken invariants, derived from BaseException.
extern PyObject* internal_error;

// Creates the exception type and the shared objects, once per process.
bool init_binding();

PyObject* raise_internal(const std::string& message);
PyObject* raise_value(const std::string& message);
PyObject* raise_runtime(const std::string& message);

enum class Access { kShared, kExclusive };

// Holds an object for the duration of a call through the object's hold count (> 0: calls
// holding it shared; -1: one call holding it exclusively). A call that conflicts with the running
// ones (from another thread while they compute without the interpreter lock, or re-entrantly
// from the conversion of an argument) is refused with RuntimeError `refusal`.
class CallHold {
 public:
  CallHold(std::atomic<int>& holds, Access access, const char* refusal);
  ~CallHold();
  CallHold(const CallHold&) = delete;
  CallHold& operator=(const CallHold&) = delete;
  bool ok() const { return holds_ != nullptr; }

 private:
  std::atomic<int>* holds_;
  Access access_;
};

// Binds the fast-call arguments of `function` to its `count` parameters (all required).
// On failure raises TypeError worded as the interpreter words it and returns false.
bool bind_arguments(const char* function, const char* const* names, int count,
                    PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, PyObject** bound);
// The same where only the first `required` parameters must be given; a missing optional one is
// bound to nullptr.
bool bind_arguments(const char* function, const char* const* names, int count, int required,
                    PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, PyObject** bound);

// Reads an integer argument no larger than `max`: TypeError for a non-integer,
// OverflowError "out of range integral type conversion attempted" outside 0..max.
bool to_unsigned(PyObject* object, const char* name, uint64_t max, uint64_t& value);

template <class T>
bool to_uint(PyObject* object, const char* name, T& value) {
  uint64_t wide;
  if (!to_unsigned(object, name, static_cast<T>(~T{0}), wide)) return false;
  value = static_cast<T>(wide);
  return true;
}

// Reads a sequence of 8-bit integers (a str is refused).
bool to_byte_list(PyObject* object, const char* name, std::vector<uint8_t>& bytes);

// A tuple snapshot of a sequence argument (a str is refused): converting an item may
// run Python code that changes the sequence itself.
Ref sequence_items(PyObject* object, const char* name);

PyObject* int_list_of_set(uint64_t set);
// A float result; common values share objects.
PyObject* float_object(float value);
// Python floats; zeros and ones share one object each, as most observation entries are.
PyObject* float_list(const float* values, size_t count);
inline PyObject* float_list(const std::array<float, 2>& pair) { return float_list(pair.data(), 2); }

// The interpreter lock given up for a long computation, taken back when this goes out of
// scope (an exception unwinding included).
class ReleasedLock {
 public:
  ReleasedLock();
  ~ReleasedLock();
  ReleasedLock(const ReleasedLock&) = delete;
  ReleasedLock& operator=(const ReleasedLock&) = delete;
  // Stops the computation once a signal handler has raised (Ctrl-C), the exception then set.
  // Handlers run on the main thread only, so only there does it poll, taking the lock back for
  // the moment of the poll; elsewhere it never stops. Taking the lock back waits for whichever
  // thread holds it, so the poll runs at most once per kPollInterval, however often it is asked.
  InterruptCheck signal_check();

 private:
  static constexpr std::chrono::milliseconds kPollInterval{20};
  static bool poll_signals(void* self);
  bool main_thread_;
  PyThreadState* thread_;
  std::chrono::steady_clock::time_point next_poll_;
};

// Runs `compute` (given the signal check, or nothing) without the interpreter lock, so that
// other threads run meanwhile. `compute` touches no Python object, and its caller holds the
// Env exclusively: that hold is what refuses a second thread calling the same object.
template <class Compute>
auto without_interpreter_lock(Compute compute) {
  ReleasedLock released;
  if constexpr (std::is_invocable_v<Compute, const InterruptCheck&>)
    return compute(released.signal_check());
  else
    return compute();
}

// Runs `body`, turning C++ allocation failures into MemoryError.
template <class Body>
PyObject* guarded(Body body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return PyErr_NoMemory();
  } catch (const std::exception& e) {
    return raise_internal(e.what());
  }
}

}  // namespace mirtal::py
