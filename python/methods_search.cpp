// The searches: oracle tree search and the double-dummy solver.
#include "methods.h"
#include "search/mcts.h"

namespace mirtal::py {

PyObject* env_action_oracle_mcts(PyObject* self, FastArgs args, Py_ssize_t nargs,
                                 PyObject* kwnames) {
  static const char* const names[] = {"time_ms"};
  PyObject* arg;
  if (!bind_arguments("action_oracle_mcts", names, 1, args, nargs, kwnames, &arg)) return nullptr;
  Hold hold(self, Access::kExclusive);
  if (!hold.ok()) return nullptr;
  uint32_t time_ms;
  if (!to_uint(arg, "time_ms", time_ms)) return nullptr;
  const GameState& state = core_of(self).state;
  if (state.phase != kPlaying) return raise_runtime("Oracle MCTS only valid during play phase");
  if (!playable_deal(state)) return nullptr;
  return guarded([&] {
    MctsTree tree = mcts_tree_new();
    return PyLong_FromLong(oracle_mcts_action(tree, state, time_ms));
  });
}

}  // namespace mirtal::py
