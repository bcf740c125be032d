// The sampled double-dummy search: per-observer beliefs kept through the deal, the search
// itself and the beliefs it samples from.
#include "bid/eval/improved.h"
#include "methods.h"
#include "search/dede.h"

namespace mirtal::py {

namespace {

constexpr char kNotInitialised[] = "Call dede_init() first";

// The search for the seat to move; none with a Python error set (a position the solver
// cannot play out, or an interrupt).
std::optional<DedeResult> dede_for_env(EnvCore& env, SearchBudget budget) {
  if (env.state.phase == kPlaying && !playable_deal(env.state)) return std::nullopt;
  DedeRecord& record = (*env.dede_records)[env.state.current_player];
  DdTables& tables = env.solver_tables();
  return without_interpreter_lock([&](const InterruptCheck& interrupt) {
    budget.interrupt = interrupt;
    return dede_search(env.state, record, tables, budget, env.rng);
  });
}

// A 4 x 32 table as four lists of floats, seat by seat.
PyObject* seat_card_table(const float (&table)[kNumSeats][kNumCards]) {
  Ref rows(PyList_New(kNumSeats));
  if (!rows) return nullptr;
  for (int seat = 0; seat < kNumSeats; ++seat) {
    PyObject* row = float_list(table[seat], kNumCards);
    if (!row) return nullptr;
    PyList_SET_ITEM(rows.get(), seat, row);
  }
  return rows.release();
}

PyObject* card_score_list(const DedeResult& result) {
  Ref list(PyList_New(result.count));
  if (!list) return nullptr;
  for (int i = 0; i < result.count; ++i) {
    PyObject* pair = Py_BuildValue("(id)", result.cards[i].card, result.cards[i].score);
    if (!pair) return nullptr;
    PyList_SET_ITEM(list.get(), i, pair);
  }
  return list.release();
}

// The statistics dict, keys in their documented order.
PyObject* stats_dict(int best_action, PyObject* card_scores, uint64_t worlds, double elapsed_ms) {
  Ref scores(card_scores);
  if (!scores) return nullptr;
  return Py_BuildValue("{s:i,s:O,s:K,s:d}", "best_action", best_action, "card_scores", scores.get(),
                       "determinizations", static_cast<unsigned long long>(worlds), "elapsed_ms",
                       elapsed_ms);
}

// The card (or, with `stats`, the statistics dict) of the seat to move.
PyObject* dede_method(PyObject* self, const char* function, FastArgs args, Py_ssize_t nargs,
                      PyObject* kwnames, bool stats) {
  std::optional<Hold> hold;
  uint32_t time_ms;
  if (!held_uint_argument(self, Access::kExclusive, function, "time_ms", args, nargs, kwnames, hold,
                          time_ms))
    return nullptr;
  return dede_answer(core_of(self), SearchBudget{time_ms},
                     stats ? SearchAnswer::kStats : SearchAnswer::kCard);
}

}  // namespace

PyObject* dede_answer(EnvCore& env, const SearchBudget& budget, SearchAnswer answer) {
  // In the bidding the default bidder answers; the statistics do so even before dede_init.
  const bool bidding = env.state.phase == kBidding;
  if (bidding && answer == SearchAnswer::kStats)
    return stats_dict(default_bid(env.state), PyList_New(0), 0, 0.0);
  if (!env.dede_initialised) return raise_runtime(kNotInitialised);
  if (bidding) {
    const int bid = default_bid(env.state);
    return answer == SearchAnswer::kCard ? PyLong_FromLong(bid) : search_report(bid, 0, 0.0);
  }
  // The first solve of the Env makes its tables: running out of memory is a MemoryError.
  return guarded([&]() -> PyObject* {
    const double start = monotonic_ms();
    const std::optional<DedeResult> result = dede_for_env(env, budget);
    if (!result) return nullptr;
    const double elapsed = monotonic_ms() - start;
    switch (answer) {
      case SearchAnswer::kCard: return PyLong_FromLong(result->best_card);
      case SearchAnswer::kStats:
        return stats_dict(result->best_card, card_score_list(*result), result->worlds, elapsed);
      case SearchAnswer::kReport: break;
    }
    return search_report(result->best_card, result->worlds, elapsed);
  });
}

void install_belief_net(EnvCore& env, std::optional<BeliefNet>&& net) {
  // Every copy is made before anything changes, so that running out of memory leaves every
  // holder with the network it had.
  std::array<std::optional<BeliefNet>, kNumSeats> copies;
  if (env.dede_records)
    for (std::optional<BeliefNet>& copy : copies) copy = net;
  env.belief_net = std::move(net);
  // The network takes over at the next deal's start: until then each record draws from its
  // card beliefs, as one that never had a network.
  if (env.dede_records)
    for (int seat = 0; seat < kNumSeats; ++seat) {
      (*env.dede_records)[seat].network = std::move(copies[seat]);
      (*env.dede_records)[seat].history.reset();
    }
}

PyObject* env_dede_init(PyObject* self, PyObject*) {
  Hold hold(self, Access::kExclusive);
  if (!hold.ok()) return nullptr;
  return guarded([&]() -> PyObject* {
    EnvCore& env = core_of(self);
    if (!env.dede_records) {
      auto records = std::make_unique<std::array<DedeRecord, kNumSeats>>();
      if (env.belief_net)
        for (DedeRecord& record : *records) record.network = env.belief_net;
      env.dede_records = std::move(records);
    }
    for (int observer = 0; observer < kNumSeats; ++observer)
      dede_start_deal((*env.dede_records)[observer], env.state, observer);
    env.dede_initialised = true;
    Py_RETURN_NONE;
  });
}

PyObject* env_dede_step(PyObject* self, FastArgs args, Py_ssize_t nargs, PyObject* kwnames) {
  std::optional<Hold> hold;
  uint8_t action;
  if (!held_uint_argument(self, Access::kExclusive, "dede_step", "action", args, nargs, kwnames,
                          hold, action))
    return nullptr;
  EnvCore& env = core_of(self);
  if (!step_allowed(env.state, action)) return nullptr;
  // A network's history grows with the auction, which may run out of memory.
  Ref recorded(guarded([&]() -> PyObject* {
    if (env.dede_records)
      for (DedeRecord& record : *env.dede_records)
        dede_record_action(record, env.state, env.state.current_player, action);
    Py_RETURN_NONE;
  }));
  return recorded ? recorded_step(env, action) : nullptr;
}

PyObject* env_action_dede(PyObject* self, FastArgs args, Py_ssize_t nargs, PyObject* kwnames) {
  return dede_method(self, "action_dede", args, nargs, kwnames, false);
}

PyObject* env_action_dede_with_stats(PyObject* self, FastArgs args, Py_ssize_t nargs,
                                     PyObject* kwnames) {
  return dede_method(self, "action_dede_with_stats", args, nargs, kwnames, true);
}

PyObject* env_get_belief_weights(PyObject* self, FastArgs args, Py_ssize_t nargs,
                                 PyObject* kwnames) {
  std::optional<Hold> hold;
  uint8_t observer;
  if (!held_uint_argument(self, Access::kExclusive, "get_belief_weights", "observer", args, nargs,
                          kwnames, hold, observer))
    return nullptr;
  EnvCore& env = core_of(self);
  if (!env.dede_initialised) return raise_runtime(kNotInitialised);
  if (observer >= kNumSeats) return raise_value("observer must be 0-3");
  DedeRecord& record = (*env.dede_records)[observer];
  WorldWeights network;
  Ref nn(record.ready_network() && dede_weights(record, env.state, observer, network)
             ? seat_card_table(network)
             : Py_NewRef(Py_None));
  if (!nn) return nullptr;
  Ref heuristic(record.beliefs ? seat_card_table(normalised_card_beliefs(*record.beliefs).weights)
                               : Py_NewRef(Py_None));
  if (!heuristic) return nullptr;
  return Py_BuildValue("{s:O,s:O}", "nn", nn.get(), "heuristic", heuristic.get());
}

}  // namespace mirtal::py
