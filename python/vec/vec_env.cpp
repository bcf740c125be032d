#include "vec_env.h"

#include <cstring>
#include <new>
#include <string>

#include "engine/play_observation.h"
#include "network_agents.h"
#include "training_outputs.h"

#define PY_ARRAY_UNIQUE_SYMBOL mirtal_vec_ARRAY_API
#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/arrayobject.h>
#include <structmember.h>

namespace mirtal::py {

namespace {

using FastArgs = PyObject* const*;

constexpr uint64_t kMaxThreads = 1024;

VecEnvObject* vec_of(PyObject* self) { return reinterpret_cast<VecEnvObject*>(self); }

// Runs a reset or a step of the batch without the interpreter lock, Ctrl-C stopping it; false
// with the exception set (KeyboardInterrupt, or MemoryError when the agents' search storage
// cannot be had), the deals then part played.
template <class Work>
bool run_batch(VecEnvObject* env, Work work) {
  env->part_played = true;
  try {
    if (!without_interpreter_lock(work)) return false;
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
    return false;
  }
  env->part_played = false;
  return true;
}

PyObject* array(VecEnvObject* env, BatchArray which) {
  return batch_array(env->arrays, which, env->num_envs);
}

// A tuple of the arrays.
template <class... Which>
PyObject* arrays_tuple(VecEnvObject* env, Which... which) {
  Ref tuple(PyTuple_New(sizeof...(Which)));
  if (!tuple) return nullptr;
  Py_ssize_t k = 0;
  for (const BatchArray one : {which...}) {
    PyObject* item = array(env, one);
    if (!item) return nullptr;  // a tuple frees the items it was given, and skips the others
    PyTuple_SET_ITEM(tuple.get(), k++, item);
  }
  return tuple.release();
}

// The agent of `name`; `hidden` (0: none given) is the width of a network agent's file.
const SeatAgent* agent_argument(PyObject* name, AgentRole role, const char* argument, int hidden,
                                BatchNetworks& networks) {
  if (!PyUnicode_Check(name)) {
    PyErr_Format(PyExc_TypeError, "%s must be an agent name (str), not %.100s", argument,
                 Py_TYPE(name)->tp_name);
    return nullptr;
  }
  Py_ssize_t size;
  const char* text = PyUnicode_AsUTF8AndSize(name, &size);
  if (!text) return nullptr;
  const std::string_view view(text, static_cast<size_t>(size));
  const SeatAgent* agent = nullptr;
  if (!network_agent(view, role, hidden, networks, agent)) return nullptr;
  if (!agent && hidden) {
    PyErr_Format(PyExc_ValueError, "%s_hidden: only a network (%s) has a hidden width", argument,
                 network_agent_form(role));
    return nullptr;
  }
  if (!agent) agent = find_seat_agent(view, role);
  if (!agent)
    PyErr_Format(PyExc_ValueError, "%s: %s '%U' cannot play inside a VecEnv; available: %s, %s",
                 argument, role == AgentRole::kPlayer ? "card player" : "bidder", name,
                 seat_agent_names(role).c_str(), network_agent_form(role));
  return agent;
}

bool seats_argument(PyObject* object, uint8_t& seats) {
  std::vector<uint8_t> list;
  if (!to_byte_list(object, "learner_seats", list)) return false;
  seats = 0;
  for (const uint8_t seat : list) {
    if (seat > 3) {
      PyErr_SetString(PyExc_ValueError, "learner_seats: seats are 0-3");
      return false;
    }
    seats |= static_cast<uint8_t>(1 << seat);
  }
  if (!seats) PyErr_SetString(PyExc_ValueError, "learner_seats: the learner needs a seat");
  return seats != 0;
}

bool reward_argument(PyObject* object, RewardKind& kind) {
  const bool points =
      PyUnicode_Check(object) && PyUnicode_CompareWithASCIIString(object, "points") == 0;
  const bool outcome =
      PyUnicode_Check(object) && PyUnicode_CompareWithASCIIString(object, "outcome") == 0;
  if (!points && !outcome) {
    PyErr_SetString(PyExc_ValueError, "reward must be 'points' or 'outcome'");
    return false;
  }
  kind = points ? RewardKind::kPoints : RewardKind::kOutcome;
  return true;
}

bool config_of(PyObject* const* bound, uint64_t& num_envs, uint64_t& threads, BatchConfig& config) {
  PyObject* num = bound[0];
  if (!to_unsigned(num, "num_envs", uint64_t{1} << 24, num_envs)) return false;
  if (num_envs == 0) {
    PyErr_SetString(PyExc_ValueError, "num_envs must be at least 1");
    return false;
  }
  uint64_t budget = 10;
  config = BatchConfig{};
  config.learner_seats = 0b0101;
  config.learner_bids = true;
  config.player = find_seat_agent("heuristic", AgentRole::kPlayer);
  config.bidder = find_seat_agent("improved", AgentRole::kBidder);
  if (!to_unsigned(bound[1], "seed", INT64_MAX, config.seed)) return false;
  if (bound[2] && !seats_argument(bound[2], config.learner_seats)) return false;
  std::shared_ptr<BatchNetworks> networks(new (std::nothrow) BatchNetworks);
  if (!networks) {
    PyErr_NoMemory();
    return false;
  }
  int hidden[2];  // the card player's, the bidder's
  if (!hidden_width(bound[9], bound[3], "opponents_hidden", hidden[0]) ||
      !hidden_width(bound[10], bound[4], "bidder_hidden", hidden[1]))
    return false;
  if (bound[3] && !(config.player = agent_argument(bound[3], AgentRole::kPlayer, "opponents",
                                                   hidden[0], *networks)))
    return false;
  if (bound[4] && !(config.bidder = agent_argument(bound[4], AgentRole::kBidder, "bidder",
                                                   hidden[1], *networks)))
    return false;
  if (networks->player || networks->bidder) config.networks = std::move(networks);
  if (bound[5]) {
    const int truth = PyObject_IsTrue(bound[5]);
    if (truth < 0) return false;
    config.learner_bids = truth;
  }
  if (bound[6] && !reward_argument(bound[6], config.reward)) return false;
  if (bound[7] && !to_unsigned(bound[7], "budget_ms", UINT32_MAX, budget)) return false;
  config.budget_ms = static_cast<uint32_t>(budget);
  threads = 1;
  if (bound[8] && !to_unsigned(bound[8], "num_threads", kMaxThreads, threads)) return false;
  uint64_t worlds = config.player->default_worlds;
  if (bound[11] && bound[11] != Py_None && !to_unsigned(bound[11], "worlds", UINT32_MAX, worlds))
    return false;
  config.worlds = static_cast<uint32_t>(worlds);
  if (threads == 0) PyErr_SetString(PyExc_ValueError, "num_threads must be at least 1");
  return threads != 0;
}

PyObject* vec_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  static const char* const names[] = {
      "num_envs", "seed",      "learner_seats", "opponents",        "bidder",        "learner_bids",
      "reward",   "budget_ms", "num_threads",   "opponents_hidden", "bidder_hidden", "worlds"};
  // Positional and keyword arguments gathered into one fast-call vector.
  const Py_ssize_t nargs = PyTuple_GET_SIZE(args);
  std::vector<PyObject*> vector(args ? &PyTuple_GET_ITEM(args, 0) : nullptr,
                                args ? &PyTuple_GET_ITEM(args, 0) + nargs : nullptr);
  Ref kwnames(kwargs && PyDict_GET_SIZE(kwargs) ? PyTuple_New(PyDict_GET_SIZE(kwargs)) : nullptr);
  if (kwargs && PyDict_GET_SIZE(kwargs)) {
    if (!kwnames) return nullptr;
    Py_ssize_t position = 0, k = 0;
    PyObject *key, *value;
    while (PyDict_Next(kwargs, &position, &key, &value)) {
      PyTuple_SET_ITEM(kwnames.get(), k++, Py_NewRef(key));
      vector.push_back(value);
    }
  }
  PyObject* bound[12];
  if (!bind_arguments("VecEnv", names, 12, 2, vector.data(), nargs, kwnames.get(), bound))
    return nullptr;
  uint64_t num_envs, threads;
  BatchConfig config;
  if (!config_of(bound, num_envs, threads, config)) return nullptr;
  Ref self(type->tp_alloc(type, 0));  // zeroed: no batch, no arrays yet
  if (!self) return nullptr;
  VecEnvObject* env = vec_of(self.get());
  env->num_envs = static_cast<Py_ssize_t>(num_envs);
  new (&env->holds) std::atomic<int>(0);
  if (!make_batch_arrays(env->arrays, env->num_envs)) return nullptr;
  try {
    new (&env->batch) DealBatch(make_deal_batch(config, num_envs, threads));
  } catch (const std::bad_alloc&) {
    return PyErr_NoMemory();
  }
  env->has_batch = true;
  if (!run_batch(env, [&](const InterruptCheck& interrupt) {
        return reset_batch(env->batch, env->arrays.out, interrupt);
      }))
    return nullptr;
  return self.release();
}

void vec_dealloc(PyObject* self) {
  VecEnvObject* env = vec_of(self);
  if (env->has_batch) env->batch.~DealBatch();
  clear_batch_arrays(env->arrays);
  Py_TYPE(self)->tp_free(self);
}

// The rows a call is given (null for None or none given: every row), copied into the
// object's own flags: the caller's array may change as soon as the lock is given up. False
// with the exception set.
bool rows_argument(VecEnvObject* env, PyObject* object, const bool*& chosen) {
  chosen = nullptr;
  if (!object || object == Py_None) return true;
  Ref rows(PyArray_FROMANY(object, NPY_BOOL, 1, 1, NPY_ARRAY_IN_ARRAY));
  if (!rows) return false;
  auto* array = reinterpret_cast<PyArrayObject*>(rows.get());
  if (PyArray_SIZE(array) != env->num_envs) {
    PyErr_Format(PyExc_ValueError, "rows: expected %zd flags, one per deal, got %zd", env->num_envs,
                 static_cast<Py_ssize_t>(PyArray_SIZE(array)));
    return false;
  }
  // Read as bytes: a bool array's bytes may hold other values than 0 and 1 (a view).
  const auto* flags = static_cast<const unsigned char*>(PyArray_DATA(array));
  for (Py_ssize_t i = 0; i < env->num_envs; ++i) env->arrays.rows[i] = flags[i] != 0;
  chosen = env->arrays.rows;
  return true;
}

PyObject* vec_reset(PyObject* self, FastArgs args, Py_ssize_t nargs, PyObject* kwnames) {
  const char* const names[] = {"seed", "rows"};
  PyObject* bound[2] = {nullptr, nullptr};
  if (!bind_arguments("reset", names, 2, 0, args, nargs, kwnames, bound)) return nullptr;
  PyObject* seed = bound[0] == Py_None ? nullptr : bound[0];
  VecEnvObject* env = vec_of(self);
  Busy busy(env);
  if (!busy.ok()) return nullptr;
  const bool* chosen;
  if (!rows_argument(env, bound[1], chosen)) return nullptr;
  if (chosen) {  // the chosen slots' next deals: their series go on
    if (seed)
      return PyErr_Format(PyExc_ValueError,
                          "reset: a seed starts every slot's deals again; give rows or a seed");
    if (env->part_played) return refuse_part_played();
    if (!run_batch(env, [&](const InterruptCheck& interrupt) {
          return reset_rows(env->batch, chosen, env->arrays.out, interrupt);
        }))
      return nullptr;
    return arrays_tuple(env, kObservations, kMasks);
  }
  if (seed && !to_unsigned(seed, "seed", INT64_MAX, env->batch.config.seed)) return nullptr;
  if (!run_batch(env, [&](const InterruptCheck& interrupt) {
        return reset_batch(env->batch, env->arrays.out, interrupt);
      }))
    return nullptr;
  return arrays_tuple(env, kObservations, kMasks);
}

PyObject* vec_step(PyObject* self, FastArgs args, Py_ssize_t nargs, PyObject* kwnames) {
  const char* const names[] = {"actions", "rows", "autoreset"};
  PyObject* bound[3] = {nullptr, nullptr, nullptr};
  if (!bind_arguments("step", names, 3, 1, args, nargs, kwnames, bound)) return nullptr;
  PyObject* actions_object = bound[0];
  VecEnvObject* env = vec_of(self);
  Busy busy(env);  // before the conversions, which may run Python code
  if (!busy.ok()) return nullptr;
  if (env->part_played) return refuse_part_played();
  BatchRows rows;
  if (bound[2]) {
    const int truth = PyObject_IsTrue(bound[2]);
    if (truth < 0) return nullptr;
    rows.autoreset = truth;
  }
  if (!rows_argument(env, bound[1], rows.chosen)) return nullptr;
  Ref actions(PyArray_FROMANY(actions_object, NPY_INT64, 1, 1, NPY_ARRAY_IN_ARRAY));
  if (!actions) return nullptr;
  auto* actions_array = reinterpret_cast<PyArrayObject*>(actions.get());
  if (PyArray_SIZE(actions_array) != env->num_envs)
    return PyErr_Format(PyExc_ValueError, "actions: expected %zd actions, one per deal, got %zd",
                        env->num_envs, static_cast<Py_ssize_t>(PyArray_SIZE(actions_array)));
  // The caller's array may change as soon as the lock is given up (another thread): the step
  // checks and plays a copy of its own.
  int64_t* codes = env->arrays.actions;
  std::memcpy(codes, PyArray_DATA(actions_array),
              static_cast<size_t>(env->num_envs) * sizeof(int64_t));
  if (const long slot = first_illegal_action(env->batch, codes, rows.chosen); slot >= 0) {
    if (slot_ended(env->batch, static_cast<size_t>(slot)))
      return PyErr_Format(PyExc_ValueError,
                          "deal %ld has ended: reset(rows=...) deals its next deal; nothing was "
                          "played",
                          slot);
    return PyErr_Format(PyExc_ValueError, "Illegal action %lld in deal %ld; nothing was played",
                        static_cast<long long>(codes[slot]), slot);
  }
  if (!run_batch(env, [&](const InterruptCheck& interrupt) {
        return step_batch(env->batch, codes, env->arrays.out, interrupt, rows);
      }))
    return nullptr;
  return arrays_tuple(env, kObservations, kRewards, kDones, kMasks);
}

// One of the arrays, refused while a reset or step is filling them (a read takes no hold:
// reads never conflict with one another).
template <BatchArray Which>
PyObject* array_getter(PyObject* self, PyObject*) {
  VecEnvObject* env = vec_of(self);
  Busy busy(env);  // a fresh view may have to be made: no reset or step meanwhile
  return busy.ok() ? array(env, Which) : nullptr;
}

#define VEC_ARRAY(name, which, doc) {name, array_getter<which>, METH_NOARGS, doc}

PyMethodDef vec_methods[] = {
    {"reset", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(vec_reset)),
     METH_FASTCALL | METH_KEYWORDS,
     "reset($self, /, seed=None, rows=None)\n--\n\nDeal every slot's first deal again (from a new "
     "seed if given) "
     "and play the agents\nup to the learner's first decision. Returns (observations, masks). "
     "With rows (a bool\narray of length num_envs) only the chosen slots are dealt, each its "
     "next deal (the\none an autoreset would deal), the other rows left as they are."},
    {"step", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(vec_step)),
     METH_FASTCALL | METH_KEYWORDS,
     "step($self, /, actions, rows=None, autoreset=True)\n--\n\nPlay one learner action in every "
     "deal "
     "(an integer array of length num_envs), then\nthe agents up to the learner's next decision; "
     "a deal that ends is replaced at once\nby its slot's next deal. Returns (observations, "
     "rewards, dones, masks). An illegal\naction raises ValueError and plays nothing. With rows "
     "(a bool array of length\nnum_envs) only the chosen deals are played, the other rows "
     "(their rewards and\ndones too) left as they are and their actions unread. With "
     "autoreset=False a deal\nthat ends stays ended: its row keeps the observation the "
     "learner acted on, with\nno legal action, until reset(rows=...) deals the slot's next "
     "deal."},
    VEC_ARRAY("action_masks", kMasks, "The legal actions of every deal, num_envs x 43 int8."),
    VEC_ARRAY("current_players", kPlayers, "The learner's seat to move in every deal (int8)."),
    VEC_ARRAY("team_rewards", kTeamRewards,
              "The [NS, EW] rewards of the deals that ended in the last step (zeros elsewhere)."),
    VEC_ARRAY("deal_seeds", kDealSeeds,
              "Every slot's current deal seed: _mirtal._seed(env, s); env.reset() deals it."),
    VEC_TRAINING_METHODS,
    {nullptr, nullptr, 0, nullptr}};

PyMemberDef vec_members[] = {
    {"num_envs", T_PYSSIZET, offsetof(VecEnvObject, num_envs), READONLY, "The number of deals."},
    {nullptr, 0, 0, 0, nullptr}};

}  // namespace

bool init_vec_arrays() { return _import_array() >= 0; }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
PyTypeObject vec_env_type = [] {
  PyTypeObject type{PyVarObject_HEAD_INIT(nullptr, 0)};
  type.tp_name = "mirtal._vec.VecEnv";
  type.tp_basicsize = sizeof(VecEnvObject);
  type.tp_dealloc = vec_dealloc;
  type.tp_flags = Py_TPFLAGS_DEFAULT;
  type.tp_doc =
      "VecEnv(num_envs, seed, learner_seats=(0, 2), opponents='heuristic', bidder='improved', "
      "learner_bids=True, reward='points', budget_ms=10, num_threads=1, opponents_hidden=None, "
      "bidder_hidden=None, worlds=None)\n--\n\n"
      "num_envs deals stepped together. The learner plays learner_seats (bids too unless\n"
      "learner_bids is false); the card player `opponents` and the bidder `bidder` play\n"
      "the other seats inside the call, on num_threads threads (the same results for any\n"
      "number). opponents='dmc:FILE' and bidder='bid_nn:FILE' are networks loaded as\n"
      "Env loads them (of the hidden widths given, if any), each deciding for the deals\n"
      "that wait for it together, one pass over its weights for many deals.\n"
      "The sampling searches (opponents='naive_ismcts', 'smart_ismcts', 'dede') search\n"
      "`worlds` worlds per card (reproducible; by default 400, 400 and 10 as\n"
      "mirtal.make), or with worlds=0 the hand's share of budget_ms on the clock (not\n"
      "reproducible); smart_ismcts and dede keep each seat's card beliefs through the deal.\n"
      "Every call returns the object's own arrays, filled in place: copy what\n"
      "must outlive the next call. Ctrl-C stops a reset or step (KeyboardInterrupt) with\n"
      "the deals part played: step then raises RuntimeError until reset() deals again.";
  type.tp_methods = vec_methods;
  type.tp_members = vec_members;
  type.tp_new = vec_new;
  return type;
}();
#pragma GCC diagnostic pop

PyObject* refuse_part_played() {
  PyErr_SetString(PyExc_RuntimeError,
                  "VecEnv: the last call stopped part way and left the deals part played; "
                  "call reset()");
  return nullptr;
}

}  // namespace mirtal::py
