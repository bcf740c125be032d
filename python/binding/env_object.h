// The Env object: one deal, its history, its generator, and the call hold.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <optional>

#include "belief/belief_net.h"
#include "bid/bid_net.h"
#include "binding.h"
#include "engine/history.h"
#include "engine/rng.h"
#include "engine/state.h"
#include "play/dmc_net.h"
#include "search/dd/dd_table.h"
#include "search/dede.h"
#include "search/mcts.h"
#include "search/smart_ismcts.h"

namespace mirtal::py {

// Everything an Env owns on the C++ side; built in place when the object is created.
struct EnvCore {
  GameState state;
  DealHistory history;
  Rng rng;
  // The solver's 2 MiB of tables, made on the first solve and reused: every solve clears them.
  std::unique_ptr<DdTables> dd_tables;
  // The sampled double-dummy search's four observers, made by the first dede_init and kept
  // for the life of the Env; dede_init rebuilds their beliefs for each deal.
  std::unique_ptr<std::array<DedeRecord, kNumSeats>> dede_records;
  bool dede_initialised = false;  // dede_init was called since the last reset
  // At most one network of each kind, kept until a later load succeeds.
  std::optional<BidNet> bid_net;
  std::optional<DmcNet> dmc_net;
  std::optional<BeliefNet> belief_net;

  DdTables& solver_tables() {
    if (!dd_tables) dd_tables = std::make_unique<DdTables>();
    return *dd_tables;
  }

  // The naive IS-MCTS tree and the smart IS-MCTS records (one per observing seat), made on
  // first use and kept with their room; neither carries anything from one search to the next
  // but the records' beliefs, which are valid only while `smart_initialised` holds.
  std::unique_ptr<MctsTree> naive_tree;
  std::unique_ptr<std::array<SmartRecord, 4>> smart_records;
  bool smart_initialised = false;

  EnvCore(const GameState& state, const Rng& rng) : state(state), rng(rng) {}
};

struct EnvObject {
  PyObject_HEAD EnvCore core;
  // > 0: calls holding the object shared; -1: one call holding it exclusively. Atomic: long
  // calls run without the interpreter lock, and another thread may then try to hold the object.
  std::atomic<int> holds;
};

extern PyTypeObject env_type;

// A new Env around `state` with a fresh generator (seeded from the system) and empty history.
PyObject* new_env(const GameState& state);
// A generator seeded with 32 bytes of system entropy; raises on failure.
bool seeded_rng(Rng& rng);

// Holds an Env for the duration of a call; a conflicting call is refused.
class Hold : public CallHold {
 public:
  Hold(PyObject* self, Access access);
};

// The play agents look ahead to the end of the deal: refuses (ValueError) positions whose
// hands cannot be played out, as short or overlapping analysis hands.
bool playable_deal(const GameState& state);

// Binds the one integer argument of a method, holds the object, then converts the argument
// (in that order: the conversion may run Python code, which must find the object held).
template <class T>
bool held_uint_argument(PyObject* self, Access access, const char* function, const char* name,
                        PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                        std::optional<Hold>& hold, T& value) {
  const char* const names[] = {name};
  PyObject* arg;
  if (!bind_arguments(function, names, 1, args, nargs, kwnames, &arg)) return false;
  hold.emplace(self, access);
  return hold->ok() && to_uint(arg, name, value);
}

inline EnvCore& core_of(PyObject* self) { return reinterpret_cast<EnvObject*>(self)->core; }

// The module functions' Env argument: false with TypeError("{function}() argument 'env' must be
// Env, not ...") for any other object.
bool is_env_argument(const char* function, PyObject* object);

}  // namespace mirtal::py
