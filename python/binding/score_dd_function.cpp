// Private module functions of the `mirtal` package: the sampled double-dummy searches that play
// for the deal score (and the one that remedies strategy fusion), on the beliefs that dede_init
// and dede_step keep in an Env.
#include <string_view>

#include "methods.h"
#include "search/alpha_mu.h"
#include "search/score_dd.h"

namespace mirtal::py {

namespace {

constexpr const char* kValuationNames[] = {"solved", "played out", "contract solved"};

const char* valuation_name(WorldValuation valuation) {
  return kValuationNames[static_cast<int>(valuation)];
}

PyObject* result_dict(const ScoreDdResult& result, double elapsed_ms) {
  Ref scores(PyList_New(result.count));
  if (!scores) return nullptr;
  for (int i = 0; i < result.count; ++i) {
    PyObject* pair = Py_BuildValue("(id)", result.cards[i].card, result.cards[i].score);
    if (!pair) return nullptr;
    PyList_SET_ITEM(scores.get(), i, pair);
  }
  return Py_BuildValue("{s:i,s:O,s:K,s:s,s:d}", "best_action", result.best_card, "card_scores",
                       scores.get(), "determinizations",
                       static_cast<unsigned long long>(result.worlds), "valuation",
                       valuation_name(result.valuation), "elapsed_ms", elapsed_ms);
}

}  // namespace

namespace {

// The statistics dict of `search` (score_dd_search or alpha_mu_search) for the seat to move,
// with the arguments of `name`: the env, time_ms, then keywords, the first five those of
// _dede_score, the last (when there are seven) joint_from_cards.
template <typename Search>
PyObject* run_search(const char* name, int names_count, FastArgs args, Py_ssize_t nargs,
                     PyObject* kwnames, Search search) {
  const char* const names[] = {"env",       "time_ms",        "worlds",          "solve_from_cards",
                               "play_miss", "before_solving", "joint_from_cards"};
  PyObject* bound[7] = {};
  if (!bind_arguments(name, names, names_count, 2, args, nargs, kwnames, bound)) return nullptr;
  if (!PyObject_TypeCheck(bound[0], &env_type)) {
    PyErr_Format(PyExc_TypeError, "%s() argument 'env' must be Env, not %.100s", name,
                 Py_TYPE(bound[0])->tp_name);
    return nullptr;
  }
  Hold hold(bound[0], Access::kExclusive);
  AlphaMuParams joint;
  ScoreDdParams& params = joint.base;
  // None (or nothing) leaves the choice to the search.
  for (int i : {3, 6})
    if (bound[i] == Py_None) bound[i] = nullptr;
  uint8_t solve_from = 0, joint_from = 0;
  if (!hold.ok() || !to_uint(bound[1], "time_ms", params.time_ms) ||
      (bound[2] && !to_uint(bound[2], "worlds", params.worlds)) ||
      (bound[3] && !to_uint(bound[3], "solve_from_cards", solve_from)) ||
      (bound[6] && !to_uint(bound[6], "joint_from_cards", joint_from)))
    return nullptr;
  if (bound[3]) params.solve_from_cards = solve_from;
  if (bound[6]) joint.joint_from_cards = joint_from;
  if (bound[4]) {
    params.play_miss = PyFloat_AsDouble(bound[4]);
    if (params.play_miss == -1 && PyErr_Occurred()) return nullptr;
    if (!(params.play_miss > 0 && params.play_miss <= 1))
      return raise_value("play_miss must be above 0 and at most 1");
  }
  if (bound[5]) {
    const char* text = PyUnicode_Check(bound[5]) ? PyUnicode_AsUTF8(bound[5]) : nullptr;
    if (!text && PyErr_Occurred()) return nullptr;
    const std::string_view chosen = text ? text : "";
    if (chosen == kValuationNames[1]) {
      params.before_solving = WorldValuation::kPlayedOut;
    } else if (chosen == kValuationNames[2]) {
      params.before_solving = WorldValuation::kContractSolved;
    } else {
      return raise_value("before_solving must be 'played out' or 'contract solved'");
    }
  }
  if (params.time_ms == 0 && params.worlds == 0)
    return raise_value("a budget is needed: time_ms or worlds above 0");
  EnvCore& env = core_of(bound[0]);
  if (!env.dede_initialised) return raise_runtime("Call dede_init() first");
  if (env.state.phase != kPlaying) {
    PyErr_Format(PyExc_RuntimeError, "%s only valid during play phase", name);
    return nullptr;
  }
  if (!playable_deal(env.state)) return nullptr;
  DedeRecord& record = (*env.dede_records)[env.state.current_player];
  // The first solve of the Env makes its tables: running out of memory is a MemoryError.
  return guarded([&]() -> PyObject* {
    DdTables& tables = env.solver_tables();
    const double start = monotonic_ms();
    const std::optional<ScoreDdResult> result =
        without_interpreter_lock([&](const InterruptCheck& interrupt) {
          return search(env.state, record, tables, joint, env.rng, interrupt);
        });
    if (!result) return nullptr;
    return result_dict(*result, monotonic_ms() - start);
  });
}

}  // namespace

PyObject* module_dede_score(PyObject*, FastArgs args, Py_ssize_t nargs, PyObject* kwnames) {
  return run_search("_dede_score", 6, args, nargs, kwnames,
                    [](const GameState& state, DedeRecord& record, DdTables& tables,
                       const AlphaMuParams& params, Rng& rng, const InterruptCheck& interrupt) {
                      return score_dd_search(state, record, tables, params.base, rng, interrupt);
                    });
}

PyObject* module_dede_mu(PyObject*, FastArgs args, Py_ssize_t nargs, PyObject* kwnames) {
  return run_search("_dede_mu", 7, args, nargs, kwnames, alpha_mu_search);
}

}  // namespace mirtal::py
