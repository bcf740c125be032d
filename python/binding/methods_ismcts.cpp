// The information-set searches: naive and smart IS-MCTS, and the smart search's beliefs.
#include "belief/card_beliefs.h"
#include "bid/eval/improved.h"
#include "methods.h"
#include "search/naive_ismcts.h"
#include "search/smart_ismcts.h"

namespace mirtal::py {

namespace {

constexpr char kSmartNotInitialised[] = "Call smart_ismcts_init() first";

// During the bidding the searches answer with the default bidder and no search statistics.
PyObject* bidding_answer(const GameState& state, SearchAnswer answer) {
  const int bid = default_bid(state);
  switch (answer) {
    case SearchAnswer::kCard: return PyLong_FromLong(bid);
    case SearchAnswer::kStats:
      return Py_BuildValue("{s:i,s:[],s:i,s:d}", "best_action", bid, "visit_counts", "root_visits",
                           0, "elapsed_ms", 0.0);
    case SearchAnswer::kReport: break;
  }
  return search_report(bid, 0, 0.0);
}

PyObject* search_stats(const IsmctsResult& result, double elapsed_ms) {
  Ref visits(PyList_New(result.count));
  if (!visits) return nullptr;
  for (int i = 0; i < result.count; ++i) {
    PyObject* pair = Py_BuildValue("(iK)", result.visits[i].action,
                                   static_cast<unsigned long long>(result.visits[i].visits));
    if (!pair) return nullptr;
    PyList_SET_ITEM(visits.get(), i, pair);
  }
  return Py_BuildValue(
      "{s:i,s:O,s:K,s:d}", "best_action", result.best_action, "visit_counts", visits.get(),
      "root_visits", static_cast<unsigned long long>(result.root_visits), "elapsed_ms", elapsed_ms);
}

// Runs `search` (a call of one of the searches with the budget it is given) for the seat to
// move and answers with its card, its statistics or its report, with the time the search
// took. Worlds keep the true hand sizes, so a position that cannot be played out is refused
// as the other play agents refuse it. Ctrl-C stops the search between worlds:
// KeyboardInterrupt, with the generator as before the call.
template <class Search>
PyObject* answer_search(EnvCore& env, SearchBudget budget, SearchAnswer answer, Search search) {
  if (env.state.phase == kPlaying && !playable_deal(env.state)) return nullptr;
  const double start = monotonic_ms();
  const std::optional<IsmctsResult> result =
      without_interpreter_lock([&](const InterruptCheck& interrupt) {
        budget.interrupt = interrupt;
        return search(budget);
      });
  const double elapsed_ms = monotonic_ms() - start;
  if (!result) return nullptr;
  switch (answer) {
    case SearchAnswer::kCard: return PyLong_FromLong(result->best_action);
    case SearchAnswer::kStats: return search_stats(*result, elapsed_ms);
    case SearchAnswer::kReport: break;
  }
  return search_report(result->best_action, result->worlds, elapsed_ms);
}

// The four search methods: the naive or the smart search, reporting a card or statistics.
PyObject* search_method(PyObject* self, FastArgs args, Py_ssize_t nargs, PyObject* kwnames,
                        const char* name, bool smart, bool with_stats) {
  std::optional<Hold> hold;
  uint32_t time_ms;
  if (!held_uint_argument(self, Access::kExclusive, name, "time_ms", args, nargs, kwnames, hold,
                          time_ms))
    return nullptr;
  return ismcts_answer(core_of(self), smart, SearchBudget{time_ms},
                       with_stats ? SearchAnswer::kStats : SearchAnswer::kCard);
}

}  // namespace

PyObject* ismcts_answer(EnvCore& env, bool smart, const SearchBudget& budget, SearchAnswer answer) {
  const bool bidding = env.state.phase == kBidding;
  // The smart statistics answer the bidding without beliefs; the smart card needs them first.
  if (smart && !env.smart_initialised && !(bidding && answer == SearchAnswer::kStats))
    return raise_runtime(kSmartNotInitialised);
  if (bidding) return bidding_answer(env.state, answer);
  return guarded([&] {
    if (smart) {
      SmartRecord& record = (*env.smart_records)[env.state.current_player];
      return answer_search(env, budget, answer, [&](const SearchBudget& given) {
        return smart_ismcts(env.state, record, given, env.rng);
      });
    }
    if (!env.naive_tree) env.naive_tree = std::make_unique<MctsTree>(mcts_tree_new());
    return answer_search(env, budget, answer, [&](const SearchBudget& given) {
      return naive_ismcts(env.state, *env.naive_tree, given, env.rng);
    });
  });
}

PyObject* env_action_naive_ismcts(PyObject* self, FastArgs args, Py_ssize_t nargs,
                                  PyObject* kwnames) {
  return search_method(self, args, nargs, kwnames, "action_naive_ismcts", false, false);
}

PyObject* env_action_naive_ismcts_with_stats(PyObject* self, FastArgs args, Py_ssize_t nargs,
                                             PyObject* kwnames) {
  return search_method(self, args, nargs, kwnames, "action_naive_ismcts_with_stats", false, true);
}

PyObject* env_action_smart_ismcts(PyObject* self, FastArgs args, Py_ssize_t nargs,
                                  PyObject* kwnames) {
  return search_method(self, args, nargs, kwnames, "action_smart_ismcts", true, false);
}

PyObject* env_action_smart_ismcts_with_stats(PyObject* self, FastArgs args, Py_ssize_t nargs,
                                             PyObject* kwnames) {
  return search_method(self, args, nargs, kwnames, "action_smart_ismcts_with_stats", true, true);
}

PyObject* env_smart_ismcts_init(PyObject* self, PyObject*) {
  Hold hold(self, Access::kExclusive);
  if (!hold.ok()) return nullptr;
  EnvCore& env = core_of(self);
  return guarded([&] {
    if (!env.smart_records)
      env.smart_records = std::make_unique<std::array<SmartRecord, 4>>(std::array<SmartRecord, 4>{
          smart_record_new(), smart_record_new(), smart_record_new(), smart_record_new()});
    for (int seat = 0; seat < 4; ++seat)
      (*env.smart_records)[seat].beliefs = init_card_beliefs(env.state, seat);
    env.smart_initialised = true;
    Py_RETURN_NONE;
  });
}

PyObject* env_smart_ismcts_step(PyObject* self, FastArgs args, Py_ssize_t nargs,
                                PyObject* kwnames) {
  std::optional<Hold> hold;
  uint8_t action;
  if (!held_uint_argument(self, Access::kExclusive, "smart_ismcts_step", "action", args, nargs,
                          kwnames, hold, action))
    return nullptr;
  EnvCore& env = core_of(self);
  // Refused actions change nothing, beliefs included (a card of 32 or more would index past them).
  if (!step_allowed(env.state, action)) return nullptr;
  if (env.smart_records)
    for (SmartRecord& record : *env.smart_records)
      if (record.beliefs)
        update_card_beliefs(*record.beliefs, env.state, env.state.current_player, action);
  return recorded_step(env, action);
}

}  // namespace mirtal::py
