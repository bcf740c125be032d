#include "env_object.h"

#include "engine/state_check.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace mirtal::py {

bool seeded_rng(Rng& rng) {
  uint8_t seed[32];
  size_t filled = 0;
  while (filled < sizeof seed) {
    const ssize_t got = getrandom(seed + filled, sizeof seed - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      raise_internal(std::string("seeding from the system's entropy failed: ") +
                     std::strerror(errno));
      return false;
    }
    filled += static_cast<size_t>(got);
  }
  rng = Rng(seed);
  return true;
}

PyObject* new_env(const GameState& state) {
  uint8_t zero[32] = {};
  Rng rng(zero);
  if (!seeded_rng(rng)) return nullptr;
  PyObject* self = env_type.tp_alloc(&env_type, 0);
  if (!self) return nullptr;
  auto* env = reinterpret_cast<EnvObject*>(self);
  new (&env->core) EnvCore(state, rng);
  new (&env->holds) std::atomic<int>(0);
  return self;
}

bool playable_deal(const GameState& state) {
  const std::string fault = deal_fault(state);
  if (fault.empty()) return true;
  raise_value("The agents need a deal they can play to the end: " + fault);
  return false;
}

Hold::Hold(PyObject* self, Access access)
    : CallHold(reinterpret_cast<EnvObject*>(self)->holds, access,
               access == Access::kShared ? "Env is already borrowed exclusively by a running call"
                                         : "Env is already borrowed by a running call") {}

bool is_env_argument(const char* function, PyObject* object) {
  if (PyObject_TypeCheck(object, &env_type)) return true;
  PyErr_Format(PyExc_TypeError, "%s() argument 'env' must be Env, not %.100s", function,
               Py_TYPE(object)->tp_name);
  return false;
}

}  // namespace mirtal::py
