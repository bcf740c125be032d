#include "binding.h"

#include <bit>
#include <cstring>

namespace mirtal::py {

PyObject* internal_error = nullptr;

namespace {
// Observation lists are mostly zeros and ones. Sharing float objects saves allocations, but
// one shared object would chain every reference-count update through one memory word; a
// few copies, used in turn, keep those updates independent.
constexpr size_t kSharedCopies = 16;
PyObject* zeros[kSharedCopies];
PyObject* ones[kSharedCopies];

// The other observation values come from a few hundred (fractions of tricks, points and bid
// values): a direct-mapped cache by bit pattern keeps one object for each.
struct CachedFloat {
  uint32_t bits;
  PyObject* object;
};
constexpr int kCacheBits = 10;
CachedFloat float_cache[1 << kCacheBits];

PyObject* shared_float(float value, size_t position) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  if (bits == 0) return Py_NewRef(zeros[position % kSharedCopies]);
  if (bits == std::bit_cast<uint32_t>(1.0f)) return Py_NewRef(ones[position % kSharedCopies]);
  CachedFloat& slot = float_cache[(bits * 0x9E3779B1u) >> (32 - kCacheBits)];
  if (slot.object && slot.bits == bits) return Py_NewRef(slot.object);
  PyObject* object = PyFloat_FromDouble(value);
  if (!object) return nullptr;
  Py_XSETREF(slot.object, Py_NewRef(object));
  slot.bits = bits;
  return object;
}
}  // namespace

namespace {
// Only the main thread handles signals; its identity is read once from `threading`, since the
// interpreter's own test for it is not part of the public API of every version.
unsigned long main_thread_ident = 0;

bool read_main_thread_ident() {
  Ref threading(PyImport_ImportModule("threading"));
  if (!threading) return false;
  Ref main_thread(PyObject_CallMethod(threading.get(), "main_thread", nullptr));
  if (!main_thread) return false;
  Ref ident(PyObject_GetAttrString(main_thread.get(), "ident"));
  if (!ident) return false;
  main_thread_ident = PyLong_AsUnsignedLong(ident.get());
  return !PyErr_Occurred();
}
}  // namespace

bool init_binding() {
  if (internal_error) return true;
  if (!read_main_thread_ident()) return false;
  for (size_t i = 0; i < kSharedCopies; ++i) {
    zeros[i] = PyFloat_FromDouble(0.0);
    ones[i] = PyFloat_FromDouble(1.0);
    if (!zeros[i] || !ones[i]) return false;
  }
  internal_error = PyErr_NewExceptionWithDoc(
      "_mirtal._InternalError", "A broken invariant of the engine.", PyExc_BaseException, nullptr);
  return internal_error != nullptr;
}

PyObject* raise_internal(const std::string& message) {
  PyErr_SetString(internal_error, message.c_str());
  return nullptr;
}

PyObject* raise_value(const std::string& message) {
  PyErr_SetString(PyExc_ValueError, message.c_str());
  return nullptr;
}

PyObject* raise_runtime(const std::string& message) {
  PyErr_SetString(PyExc_RuntimeError, message.c_str());
  return nullptr;
}

bool bind_arguments(const char* function, const char* const* names, int count,
                    PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, PyObject** bound) {
  return bind_arguments(function, names, count, count, args, nargs, kwnames, bound);
}

bool bind_arguments(const char* function, const char* const* names, int count, int required,
                    PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, PyObject** bound) {
  if (nargs > count) {
    PyErr_Format(PyExc_TypeError, "%s() takes %s %d positional argument%s (%zd given)", function,
                 required == count ? "exactly" : "at most", count, count == 1 ? "" : "s", nargs);
    return false;
  }
  for (int i = 0; i < count; ++i) bound[i] = i < nargs ? args[i] : nullptr;
  const Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
  for (Py_ssize_t k = 0; k < nkw; ++k) {
    PyObject* key = PyTuple_GET_ITEM(kwnames, k);
    int slot = -1;
    for (int i = 0; i < count && slot < 0; ++i)
      if (PyUnicode_CompareWithASCIIString(key, names[i]) == 0) slot = i;
    if (slot < 0) {
      PyErr_Format(PyExc_TypeError, "'%U' is an invalid keyword argument for %s()", key, function);
      return false;
    }
    if (bound[slot]) {
      PyErr_Format(PyExc_TypeError, "argument for %s() given by name ('%s') and position (%d)",
                   function, names[slot], slot + 1);
      return false;
    }
    bound[slot] = args[nargs + k];
  }
  for (int i = 0; i < required; ++i)
    if (!bound[i]) {
      PyErr_Format(PyExc_TypeError, "%s() missing required argument '%s' (pos %d)", function,
                   names[i], i + 1);
      return false;
    }
  return true;
}

namespace {

// Range check of an int object against 0..max.
bool read_int(PyObject* integer, uint64_t max, uint64_t& value) {
  int overflow = 0;
  const long long wide = PyLong_AsLongLongAndOverflow(integer, &overflow);
  if (wide == -1 && PyErr_Occurred()) return false;
  if (overflow || wide < 0 || static_cast<uint64_t>(wide) > max) {
    PyErr_SetString(PyExc_OverflowError, "out of range integral type conversion attempted");
    return false;
  }
  value = static_cast<uint64_t>(wide);
  return true;
}

}  // namespace

bool to_unsigned(PyObject* object, const char* name, uint64_t max, uint64_t& value) {
  if (PyLong_CheckExact(object)) return read_int(object, max, value);
  if (!PyIndex_Check(object)) {
    PyErr_Format(PyExc_TypeError,
                 "argument '%s': '%.200s' object cannot be interpreted as an integer", name,
                 Py_TYPE(object)->tp_name);
    return false;
  }
  Ref index(PyNumber_Index(object));
  return index && read_int(index.get(), max, value);
}

Ref sequence_items(PyObject* object, const char* name) {
  if (PyUnicode_Check(object)) {
    PyErr_Format(PyExc_TypeError, "argument '%s': can't extract a sequence of integers from 'str'",
                 name);
    return Ref();
  }
  if (!PySequence_Check(object)) {
    PyErr_Format(PyExc_TypeError, "argument '%s' must be a sequence, not %.200s", name,
                 Py_TYPE(object)->tp_name);
    return Ref();
  }
  return Ref(PySequence_Tuple(object));
}

namespace {

// Unsigned bytes laid out contiguously (bytes, bytearray, uint8 arrays): copied directly.
bool read_byte_buffer(PyObject* object, std::vector<uint8_t>& bytes, bool& done) {
  done = false;
  if (!PyObject_CheckBuffer(object)) return true;
  Py_buffer view;
  if (PyObject_GetBuffer(object, &view, PyBUF_FORMAT | PyBUF_C_CONTIGUOUS) < 0) {
    PyErr_Clear();
    return true;
  }
  const bool unsigned_bytes =
      view.itemsize == 1 && view.ndim == 1 && (!view.format || std::strcmp(view.format, "B") == 0);
  if (unsigned_bytes) {
    const auto* data = static_cast<const uint8_t*>(view.buf);
    bytes.assign(data, data + view.len);
    done = true;
  }
  PyBuffer_Release(&view);
  return true;
}

}  // namespace

bool to_byte_list(PyObject* object, const char* name, std::vector<uint8_t>& bytes) {
  bool done = false;
  if (!PyUnicode_Check(object) && !read_byte_buffer(object, bytes, done)) return false;
  if (done) return true;
  Ref items = sequence_items(object, name);
  if (!items) return false;
  bytes.resize(static_cast<size_t>(PyTuple_GET_SIZE(items.get())));
  for (size_t i = 0; i < bytes.size(); ++i)
    if (!to_uint(PyTuple_GET_ITEM(items.get(), i), name, bytes[i])) return false;
  return true;
}

PyObject* int_list_of_set(uint64_t set) {
  PyObject* list = PyList_New(std::popcount(set));
  if (!list) return nullptr;
  for (Py_ssize_t i = 0; set; set &= set - 1, ++i) {
    PyObject* item = PyLong_FromLong(std::countr_zero(set));
    if (!item) {
      Py_DECREF(list);
      return nullptr;
    }
    PyList_SET_ITEM(list, i, item);
  }
  return list;
}

PyObject* float_object(float value) { return shared_float(value, 0); }

PyObject* float_list(const float* values, size_t count) {
  PyObject* list = PyList_New(static_cast<Py_ssize_t>(count));
  if (!list) return nullptr;
  for (size_t i = 0; i < count; ++i) {
    PyObject* item = shared_float(values[i], i);
    if (!item) {
      Py_DECREF(list);
      return nullptr;
    }
    PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), item);
  }
  return list;
}

ReleasedLock::ReleasedLock()
    : main_thread_(PyThread_get_thread_ident() == main_thread_ident),
      thread_(PyEval_SaveThread()) {}

ReleasedLock::~ReleasedLock() { PyEval_RestoreThread(thread_); }

InterruptCheck ReleasedLock::signal_check() {
  return main_thread_ ? InterruptCheck{&ReleasedLock::poll_signals, this} : InterruptCheck{};
}

bool ReleasedLock::poll_signals(void* self) {
  auto* released = static_cast<ReleasedLock*>(self);
  const auto now = std::chrono::steady_clock::now();
  if (now < released->next_poll_) return false;
  released->next_poll_ = now + kPollInterval;
  PyEval_RestoreThread(released->thread_);
  const bool raised = PyErr_CheckSignals() != 0;
  released->thread_ = PyEval_SaveThread();
  return raised;
}

CallHold::CallHold(std::atomic<int>& holds, Access access, const char* refusal)
    : holds_(&holds), access_(access) {
  int now = holds.load();
  do {
    if (access == Access::kShared ? now < 0 : now != 0) {
      raise_runtime(refusal);
      holds_ = nullptr;
      return;
    }
  } while (!holds.compare_exchange_weak(now, access == Access::kShared ? now + 1 : -1));
}

CallHold::~CallHold() {
  if (!holds_) return;
  if (access_ == Access::kExclusive)
    holds_->store(0);
  else
    holds_->fetch_sub(1);
}

}  // namespace mirtal::py
