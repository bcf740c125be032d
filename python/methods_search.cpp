// The searches: oracle tree search and the double-dummy solver.
#include "methods.h"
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
  return guarded([&] {
    MctsTree tree = mcts_tree_new();
    return PyLong_FromLong(oracle_mcts_action(tree, state, time_ms));
  });
}

}  // namespace mirtal::py
