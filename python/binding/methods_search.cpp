// The searches: oracle tree search and the double-dummy solver.
#include "engine/actions.h"
#include "methods.h"
#include "search/dd/solver.h"
#include "search/mcts.h"

namespace mirtal::py {

PyObject* env_action_oracle_mcts(PyObject* self, FastArgs args, Py_ssize_t nargs,
                                 PyObject* kwnames) {
  std::optional<Hold> hold;
  uint32_t time_ms;
  if (!held_uint_argument(self, Access::kExclusive, "action_oracle_mcts", "time_ms", args, nargs,
                          kwnames, hold, time_ms))
    return nullptr;
  const GameState& state = core_of(self).state;
  if (state.phase != kPlaying) return raise_runtime("Oracle MCTS only valid during play phase");
  if (!playable_deal(state)) return nullptr;
  return guarded([&]() -> PyObject* {
    MctsTree tree = mcts_tree_new();
    const int card = without_interpreter_lock([&](const InterruptCheck& interrupt) {
      return oracle_mcts_action(tree, state, time_ms, interrupt);
    });
    return card == kSearchInterrupted ? nullptr : PyLong_FromLong(card);
  });
}

double monotonic_ms() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9) * 1000.0;
}

PyObject* search_report(int action, uint64_t worlds, double elapsed_ms) {
  return Py_BuildValue("(iKd)", action, static_cast<unsigned long long>(worlds), elapsed_ms);
}

PyObject* env_legal_actions_reduced(PyObject* self, PyObject*) {
  Hold hold(self, Access::kShared);
  if (!hold.ok()) return nullptr;
  const GameState& state = core_of(self).state;
  const uint64_t legal = legal_action_set(state);
  return int_list_of_set(state.phase == kPlaying ? reduce_equivalent_cards(state, legal) : legal);
}

PyObject* env_action_oracle_dd(PyObject* self, PyObject*) {
  // Exclusive: the solve writes the object's tables, and runs while other threads run.
  Hold hold(self, Access::kExclusive);
  if (!hold.ok()) return nullptr;
  const GameState& state = core_of(self).state;
  if (state.phase != kPlaying) return raise_runtime("Oracle DD only valid during play phase");
  if (!playable_deal(state)) return nullptr;
  return guarded([&] {
    DdTables& tables = core_of(self).solver_tables();
    return PyLong_FromLong(without_interpreter_lock([&] { return dd_best_card(state, tables); }));
  });
}

PyObject* env_solve_all_suits(PyObject* self, PyObject*) {
  Hold hold(self, Access::kExclusive);  // as action_oracle_dd
  if (!hold.ok()) return nullptr;
  // Every trump is solved from the first lead of the deal held now: it needs full hands.
  if (!playable_deal(dd_fresh_deal(core_of(self).state, 0))) return nullptr;
  return guarded([&]() -> PyObject* {
    const double start = monotonic_ms();
    EnvCore& env = core_of(self);
    DdTables& tables = env.solver_tables();
    const auto suits =
        without_interpreter_lock([&] { return dd_solve_all_suits(env.state, tables); });
    const double elapsed = monotonic_ms() - start;
    return Py_BuildValue("{s:[[ii][ii][ii][ii]],s:d}", "suits", suits[0][0], suits[0][1],
                         suits[1][0], suits[1][1], suits[2][0], suits[2][1], suits[3][0],
                         suits[3][1], "elapsed_ms", elapsed);
  });
}

}  // namespace mirtal::py
