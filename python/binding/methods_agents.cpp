// The rule-based agents: bidders, hand evaluation and card players.
#include "bid/eval/eval_helpers.h"
#include "bid/eval/improved.h"
#include "bid/eval/razez_aruv.h"
#include "bid/eval/roveruzu.h"
#include "bid/eval/vilo.h"
#include "bid/maxi.h"
#include "engine/play.h"
#include "methods.h"
#include "play/heuristic_play.h"
#include "play/maxi_play.h"

namespace mirtal::py {

namespace {

// A pure decision of the seat to act, read under a shared hold.
template <int (*Decide)(const GameState&)>
PyObject* decision(PyObject* self, PyObject*) {
  Hold hold(self, Access::kShared);
  return hold.ok() ? PyLong_FromLong(Decide(core_of(self).state)) : nullptr;
}

// A card chosen for the seat to act; only meaningful during the play.
template <int (*Decide)(const GameState&), const char* kWrongPhase>
PyObject* card_decision(PyObject* self, PyObject*) {
  Hold hold(self, Access::kShared);
  if (!hold.ok()) return nullptr;
  const GameState& state = core_of(self).state;
  if (state.phase != kPlaying) return raise_runtime(kWrongPhase);
  // A seat without a legal card (an emptied analysis hand) has no decision to make.
  if (!legal_plays(state)) return raise_value("No legal card for the seat to act");
  return PyLong_FromLong(Decide(state));
}

constexpr char kHeuristicPhase[] = "Heuristic play only valid during play phase";
constexpr char kMaxiPhase[] = "Maxi play only valid during play phase";

}  // namespace

PyObject* env_bid_improved(PyObject* self, PyObject* arg) {
  return decision<default_bid>(self, arg);
}
PyObject* env_bid_improved_v1(PyObject* self, PyObject* arg) {
  return decision<improved_v1_bid>(self, arg);
}
PyObject* env_bid_vilo(PyObject* self, PyObject* arg) { return decision<vilo_bid>(self, arg); }
PyObject* env_bid_razez_aruv(PyObject* self, PyObject* arg) {
  return decision<razez_aruv_bid>(self, arg);
}
PyObject* env_bid_roveruzu(PyObject* self, PyObject* arg) {
  return decision<roveruzu_bid>(self, arg);
}
PyObject* env_bid_maxi(PyObject* self, PyObject* arg) { return decision<maxi_bid>(self, arg); }

PyObject* env_action_heuristic_play(PyObject* self, PyObject* arg) {
  return card_decision<heuristic_play, kHeuristicPhase>(self, arg);
}
PyObject* env_action_maxi_play(PyObject* self, PyObject* arg) {
  return card_decision<maxi_play, kMaxiPhase>(self, arg);
}

PyObject* env_evaluate_hand(PyObject* self, FastArgs args, Py_ssize_t nargs, PyObject* kwnames) {
  std::optional<Hold> hold;
  uint8_t player;
  if (!held_uint_argument(self, Access::kShared, "evaluate_hand", "player", args, nargs, kwnames,
                          hold, player))
    return nullptr;
  if (player > 3) return raise_value("player must be 0-3");
  const CardSet hand = core_of(self).state.hands[player];
  const BestSuit best = best_trump_suit(hand, -1);
  return Py_BuildValue("{s:[iiii],s:i,s:i}", "scores", trump_score(hand, 0), trump_score(hand, 1),
                       trump_score(hand, 2), trump_score(hand, 3), "best_suit", best.suit,
                       "best_score", best.score);
}

}  // namespace mirtal::py
