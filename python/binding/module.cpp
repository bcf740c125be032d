// The _mirtal module: created once, bound to the interpreter that first imports it.
#include <cstring>

#include "env_object.h"
#include "methods.h"
#include "nn/shared_layers.h"
#include "training.h"

namespace mirtal::py {
namespace {

// Private: the Env contract has no seeding method, so reproducible runs (the `mirtal` package)
// reseed an object's generator through this module function instead.
PyObject* seed_env(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  const char* const names[] = {"env", "seed"};
  PyObject* bound[2];
  if (!bind_arguments("_seed", names, 2, args, nargs, kwnames, bound) ||
      !is_env_argument("_seed", bound[0]))
    return nullptr;
  Hold hold(bound[0], Access::kExclusive);
  uint64_t seed;
  if (!hold.ok() || !to_unsigned(bound[1], "seed", INT64_MAX, seed)) return nullptr;
  core_of(bound[0]).rng = Rng::from_seed(seed);
  Py_RETURN_NONE;
}

// Private: the package's agents run the sampling searches through this function, with a time
// budget or, reproducibly, a count of worlds, and read how many worlds were searched.
PyObject* run_search(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  const char* const names[] = {"env", "search", "time_ms", "worlds"};
  PyObject* bound[4];
  if (!bind_arguments("_search", names, 4, args, nargs, kwnames, bound) ||
      !is_env_argument("_search", bound[0]))
    return nullptr;
  const char* search = PyUnicode_Check(bound[1]) ? PyUnicode_AsUTF8(bound[1]) : nullptr;
  if (!search) {
    if (!PyErr_Occurred())
      PyErr_SetString(PyExc_TypeError, "_search() argument 'search' must be str");
    return nullptr;
  }
  const bool dede = std::strcmp(search, "dede") == 0;
  const bool smart = std::strcmp(search, "smart_ismcts") == 0;
  if (!dede && !smart && std::strcmp(search, "naive_ismcts") != 0)
    return raise_value("search must be 'naive_ismcts', 'smart_ismcts' or 'dede'");
  Hold hold(bound[0], Access::kExclusive);
  SearchBudget budget{};
  if (!hold.ok() || !to_uint(bound[2], "time_ms", budget.time_ms) ||
      !to_uint(bound[3], "worlds", budget.worlds))
    return nullptr;
  EnvCore& env = core_of(bound[0]);
  return dede ? dede_answer(env, budget, SearchAnswer::kReport)
              : ismcts_answer(env, smart, budget, SearchAnswer::kReport);
}

// Private: the package's environments take the observation as an array through this
// function, without a list of 415 floats between.
PyObject* observe(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  const char* const names[] = {"env", "observation", "mask"};
  PyObject* bound[3];
  if (!bind_arguments("_observe", names, 3, 2, args, nargs, kwnames, bound) ||
      !is_env_argument("_observe", bound[0]))
    return nullptr;
  return observe_into(bound[0], bound[1], bound[2] ? bound[2] : Py_None);
}

// Private: the package's loops step deals through this function when they read the
// observation as an array, or not at all.
PyObject* play(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  const char* const names[] = {"env", "action"};
  PyObject* bound[2];
  if (!bind_arguments("_play", names, 2, args, nargs, kwnames, bound) ||
      !is_env_argument("_play", bound[0]))
    return nullptr;
  return play_action(bound[0], bound[1]);
}

PyMethodDef module_functions[] = {
    {"_seed", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(seed_env)),
     METH_FASTCALL | METH_KEYWORDS,
     "_seed(env, seed)\n--\n\nReseed env's random generator from an integer 0..2**63-1: the same "
     "seed gives\nthe same deals and the same random agent choices."},
    {"_dede_score", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(module_dede_score)),
     METH_FASTCALL | METH_KEYWORDS,
     "_dede_score(env, time_ms, worlds=0, solve_from_cards=None, play_miss=1.0,\n"
     "            before_solving='played out')\n--\n\nIS-DD "
     "playing for the "
     "deal score, on the beliefs of dede_init/dede_step: the\nstatistics dict of the seat to "
     "move (play phase), card scores in NS score minus\nEW score. time_ms as action_dede takes "
     "it, worlds a count budget (0: none);\nworlds are played out above solve_from_cards cards "
     "left, solved at or below it\n(None: solved once the time budget pays for 12 solves); "
     "play_miss below 1 weighs\neach world by the likelihood of the play so far in it; "
     "before_solving 'contract\nsolved' decides the contract of each card by a null-window "
     "search, the margin\nplayed out."},
    {"_dede_mu", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(module_dede_mu)),
     METH_FASTCALL | METH_KEYWORDS,
     "_dede_mu(env, time_ms, worlds=0, solve_from_cards=None, play_miss=1.0,\n"
     "         before_solving='played out', joint_from_cards=None)\n--\n\n_dede_score "
     "with a remedy for strategy fusion: with joint_from_cards cards\nleft or fewer (None: "
     "once the time budget pays for 8 worlds; 16 under a count\nbudget), the seat's next "
     "card is one card for all the worlds (at most 64)\nthat show it the same play, the "
     "other seats playing each world double-dummy."},
    {"_bid_nn_in_match",
     reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(module_bid_nn_in_match)),
     METH_FASTCALL | METH_KEYWORDS,
     "_bid_nn_in_match(env, my_score, their_score)\n--\n\naction_bid_nn() with the match score "
     "of the seat to act (its team's points, the\nopponents'): a network of 110 inputs reads "
     "them; the others see a match-neutral\nobservation, as in action_bid_nn()."},
    {"_search", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(run_search)),
     METH_FASTCALL | METH_KEYWORDS,
     "_search(env, search, time_ms, worlds)\n--\n\nThe card of search ('naive_ismcts', "
     "'smart_ismcts' or 'dede', set up as its\nmethods need) for the seat to move: "
     "(action, worlds searched, elapsed_ms).\nWith worlds > 0 it searches exactly that many "
     "worlds, the result then a function\nof the position and the generator only; with "
     "worlds 0, the hand's share of time_ms."},
    {"_observe", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(observe)),
     METH_FASTCALL | METH_KEYWORDS,
     "_observe(env, observation, mask=None)\n--\n\nWrite the observation of the seat to move "
     "(the values of get_observation()) into\nobservation, a C-contiguous writeable "
     "float32 numpy.ndarray of 415, and, unless\nmask is None, its legal actions (1 legal, 0 "
     "not) into mask, an int8 ndarray of 43."},
    {"_play", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(play)),
     METH_FASTCALL | METH_KEYWORDS,
     "_play(env, action)\n--\n\nTake an action as env.step(action) does, refusing what it "
     "refuses, without\nbuilding its observation and legal actions. Returns whether the deal "
     "is over."},
    {"_rollout_values",
     reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(training_rollout_values)),
     METH_FASTCALL | METH_KEYWORDS,
     "_rollout_values(env, bidder='improved', player='heuristic')\n--\n\nEvery legal action of "
     "the seat to act played out to the end of the deal (bidder\nfor later calls, player for the "
     "cards: a rule-based player, 'dmc' for the Env's card\nnetwork, or 'dede:N' for IS-DD at N "
     "worlds a card): (actions, float32 values of the\nmover's team score minus the other's)."},
    {"_bid_observation",
     reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(training_bid_observation)),
     METH_FASTCALL | METH_KEYWORDS,
     "_bid_observation(env, size)\n--\n\nThe bid network's input of 108, 110, 113 or 117 "
     "floats for the seat to bid."},
    {"_belief_sample",
     reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(training_belief_sample)),
     METH_FASTCALL | METH_KEYWORDS,
     "_belief_sample(env, observer, size=330)\n--\n\nThe belief network's input (330 or 304 "
     "floats) for observer, the class of each\ncard's holder (0 next seat, 1 partner, 2 previous, "
     "-1 seen by the observer) and\nthe 32 x 3 classes its card beliefs allow (1 each without "
     "a dede_init)."},
    {"_dmc_observation",
     reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(training_dmc_observation)),
     METH_FASTCALL | METH_KEYWORDS,
     "_dmc_observation(env)\n--\n\nThe card player's suit-canonical 411-float input for the "
     "seat to play and its\nsuit slots (slot 0 the trump)."},
    {nullptr, nullptr, 0, nullptr}};

PyModuleDef module_def = {PyModuleDef_HEAD_INIT,
                          "_mirtal",
                          "Belote Contr\xc3\xa9"
                          "e deals: environment and agents.",
                          0,
                          module_functions,
                          nullptr,
                          nullptr,
                          nullptr,
                          nullptr};

PyInterpreterState* owner = nullptr;
PyObject* module = nullptr;

PyObject* create_module() {
  if (!init_binding() || PyType_Ready(&env_type) < 0) return nullptr;
  Ref created(PyModule_Create(&module_def));
  if (!created) return nullptr;
  Ref all(Py_BuildValue("[s]", "Env"));
  if (!all ||
      PyModule_AddObjectRef(created.get(), "Env", reinterpret_cast<PyObject*>(&env_type)) < 0 ||
      PyModule_AddObjectRef(created.get(), "__all__", all.get()) < 0 ||
      PyModule_AddObjectRef(created.get(), "_InternalError", internal_error) < 0)
    return nullptr;
  // The registry of loaded networks that mirtal._vec shares, so that a network loaded by Env
  // objects and by VecEnv objects is kept once.
  Ref layers(
      PyCapsule_New(reinterpret_cast<void*>(&shared_dense_layers), layer_source_name(), nullptr));
  if (!layers || PyModule_AddObjectRef(created.get(), "_layer_source", layers.get()) < 0)
    return nullptr;
  return created.release();
}

}  // namespace
}  // namespace mirtal::py

PyMODINIT_FUNC PyInit__mirtal() {
  using namespace mirtal::py;
  // The type and the module are process-wide statics; a second interpreter must not share them.
  PyInterpreterState* interpreter = PyInterpreterState_Get();
  if (owner && owner != interpreter) {
    PyErr_SetString(PyExc_ImportError,
                    "_mirtal can be used from one interpreter only; it cannot be imported in a "
                    "subinterpreter");
    return nullptr;
  }
  if (module) return Py_NewRef(module);
  module = create_module();
  if (module) {
    owner = interpreter;
    Py_INCREF(module);
  }
  return module;
}
