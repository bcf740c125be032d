// The Env class: construction, destruction, repr and the method table in class order.
#include <new>

#include "engine/deal.h"
#include "engine/setup.h"
#include "methods.h"

namespace mirtal::py {

namespace {

#define MIRTAL_NOARGS(name, doc) \
  {#name, reinterpret_cast<PyCFunction>(env_##name), METH_NOARGS, #name "($self, /)\n--\n\n" doc}
#define MIRTAL_ARGS(name, params, doc)                                             \
  {#name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(env_##name)), \
   METH_FASTCALL | METH_KEYWORDS, #name "($self, /, " params ")\n--\n\n" doc}
#define MIRTAL_STATIC(name, params, doc)                                           \
  {#name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(env_##name)), \
   METH_FASTCALL | METH_KEYWORDS | METH_STATIC, #name "(" params ")\n--\n\n" doc}

PyMethodDef env_methods[] = {
    MIRTAL_NOARGS(reset, "Reset the environment with a new random deal."),
    MIRTAL_ARGS(step, "action",
                "Take an action. Returns (observation, reward, done, legal_actions)."),
    MIRTAL_NOARGS(current_player, "Get current player index (0-3)."),
    MIRTAL_NOARGS(phase, "Get current phase: 0=Bidding, 1=Playing, 2=Done."),
    MIRTAL_NOARGS(is_terminal, "Is the game over?"),
    MIRTAL_NOARGS(legal_actions, "Get legal actions as a list of action indices."),
    MIRTAL_NOARGS(
        legal_actions_reduced,
        "Legal play actions with equivalent cards collapsed to one representative.\n"
        "Two cards are equivalent when adjacent in their suit ordering with no\n"
        "outstanding card between them and identical point value \xe2\x80\x94 playing "
        "either\nis indistinguishable for the rest of the deal. Only valid in play phase."),
    MIRTAL_NOARGS(legal_action_mask, "Get legal actions as a binary mask."),
    MIRTAL_NOARGS(rewards, "Get rewards for both teams [NS, EW]."),
    MIRTAL_NOARGS(bid_improved, "Get improved_v2_bid action (default bidding strategy)."),
    {"bid_improved_v2", reinterpret_cast<PyCFunction>(env_bid_improved), METH_NOARGS,
     "bid_improved_v2($self, /)\n--\n\nAlias for bid_improved (same as improved_v2)."},
    MIRTAL_NOARGS(bid_improved_v1, "Get the OLD improved_bid action (legacy, pre-v2)."),
    MIRTAL_NOARGS(bid_vilo,
                  "Get vilo_bid action for current state (only valid during bidding phase)."),
    MIRTAL_NOARGS(bid_razez_aruv,
                  "Get razez_aruv_bid action for current state (only valid during bidding phase)."),
    MIRTAL_NOARGS(bid_roveruzu,
                  "Get roveruzu_bid action for current state (only valid during bidding phase)."),
    MIRTAL_NOARGS(bid_maxi,
                  "Get maxi_bid action for current state (only valid during bidding phase)."),
    MIRTAL_NOARGS(bid_a_dd,
                  "Bid \xc3\xa0 DD: NN bidder if model loaded, else improved_v2 fallback.\n"
                  "Only valid during bidding phase.\n"
                  "The network's input size picks its observation: 108 the base one; 110 "
                  "score-aware v1 (my_score/opp_score raw), uses 0/0 for match-neutral; 113 "
                  "score-aware v2 (my/opp/win_prob/leader_dist/diff), uses 0/0; 117 score-aware "
                  "v3 (v6 default, +4 belote bits), uses 0/0."),
    MIRTAL_NOARGS(action_maxi_play,
                  "Get maxi play action (perfect-info convention-linked heuristic).\n"
                  "Only valid during play phase."),
    MIRTAL_NOARGS(deal_outcome,
                  "Get binary deal outcome [NS_outcome, EW_outcome].\n"
                  "1.0/0.0 for win/loss, 0.5/0.5 for void/tie."),
    MIRTAL_ARGS(action_naive_ismcts, "time_ms",
                "Get Naive IS-MCTS action for current state. time_ms is the search budget in ms."),
    MIRTAL_NOARGS(smart_ismcts_init,
                  "Initialize Smart IS-MCTS beliefs for a new deal.\n"
                  "Must be called after reset() and before action_smart_ismcts()."),
    MIRTAL_ARGS(smart_ismcts_step, "action",
                "Record an action for Smart IS-MCTS beliefs, then step the game.\n"
                "Returns (observation, reward, done, legal_actions) like step().\n"
                "Must be used instead of step() when using Smart IS-MCTS."),
    MIRTAL_ARGS(action_smart_ismcts, "time_ms",
                "Get Smart IS-MCTS action for current state. time_ms is the search budget in ms.\n"
                "Must call smart_ismcts_init() first and use smart_ismcts_step() for all moves."),
    MIRTAL_ARGS(rollout, "n",
                "Run n random rollouts from current state and return average rewards."),
    MIRTAL_NOARGS(get_state_bytes, "Get a copy of the internal state as bytes (for MCTS)."),
    MIRTAL_ARGS(set_state_bytes, "bytes", "Restore state from bytes (for MCTS)."),
    MIRTAL_NOARGS(get_hands, "Get all 4 hands as lists of card indices."),
    MIRTAL_NOARGS(get_contract, "Get contract info as a dict. Empty if no contract yet."),
    MIRTAL_NOARGS(get_current_trick, "Get current trick as 4 elements (-1 if seat hasn't played)."),
    MIRTAL_NOARGS(get_played_cards, "Get list of all played card indices."),
    MIRTAL_NOARGS(get_points, "Get points per team [NS, EW]."),
    MIRTAL_NOARGS(get_tricks_won, "Get tricks won per team [NS, EW]."),
    MIRTAL_NOARGS(get_belote, "Get belote state per team [NS, EW]. 0=none, 1=belote, 2=rebelote."),
    MIRTAL_NOARGS(get_dealer, "Get dealer seat (0-3)."),
    MIRTAL_NOARGS(get_trick_lead, "Get trick lead seat (0-3)."),
    MIRTAL_STATIC(card_name, "card_idx", "Get card name from index (e.g. \"7S\", \"JH\", \"AD\")."),
    MIRTAL_STATIC(action_name, "action, phase", "Get action name. Phase 0=bidding, 1=playing."),
    MIRTAL_STATIC(deal_with_hands, "dealer, hands",
                  "Create env with specific hands. hands: list of 4 lists of card indices."),
    MIRTAL_ARGS(set_contract, "trump, value, team, coinche",
                "Set contract manually (for analysis mode). trump: 0-3, value: e.g. "
                "80/90/.../160/250, team: 0-1, coinche: 0-2."),
    MIRTAL_NOARGS(set_phase_playing, "Skip bidding phase and go directly to playing."),
    MIRTAL_NOARGS(get_bid_history, "Get bidding history as list of (player, action) tuples."),
    MIRTAL_ARGS(action_naive_ismcts_with_stats, "time_ms",
                "Get Naive IS-MCTS action with search statistics.\n"
                "Returns dict: {best_action, visit_counts: [(action, visits)...], root_visits, "
                "elapsed_ms}\n"
                "During bidding, returns bid_improved_v2() with minimal stats."),
    MIRTAL_ARGS(action_smart_ismcts_with_stats, "time_ms",
                "Get Smart IS-MCTS action with search statistics.\n"
                "Returns dict: {best_action, visit_counts: [(action, visits)...], root_visits, "
                "elapsed_ms}\n"
                "During bidding, returns bid_improved_v2() with minimal stats."),
    MIRTAL_ARGS(evaluate_hand, "player",
                "Evaluate a player's hand for all 4 trump suits.\n"
                "Returns dict: {scores: [s0,s1,s2,s3], best_suit, best_score}"),
    MIRTAL_NOARGS(action_heuristic_play,
                  "Get heuristic play action (perfect-info deterministic heuristic).\n"
                  "Only valid during play phase."),
    MIRTAL_NOARGS(action_random, "Get a random legal action."),
    MIRTAL_ARGS(action_oracle_mcts, "time_ms",
                "Oracle MCTS: perfect-information MCTS with time budget.\n"
                "Sees all hands \xe2\x80\x94 strongest possible play but \"cheats\"."),
    MIRTAL_ARGS(load_belief_net, "path",
                "Load a BeliefNet model for NN-based beliefs in IS-DD.\n"
                "Call once, then dede_init() will use it for all searches."),
    MIRTAL_NOARGS(has_belief_net, "Check if a BeliefNet model is loaded."),
    MIRTAL_NOARGS(dede_init,
                  "Initialize IS-DD (Vure) beliefs for a new deal.\n"
                  "Must be called after reset() and before action_dede()."),
    MIRTAL_ARGS(dede_step, "action",
                "Record an action for IS-DD beliefs, then step the game.\n"
                "Returns (observation, reward, done, legal_actions) like step()."),
    MIRTAL_ARGS(action_dede, "time_ms",
                "Get IS-DD (Vure) action for current state. time_ms is the search budget in ms.\n"
                "Must call dede_init() first and use dede_step() for all moves."),
    MIRTAL_ARGS(action_dede_with_stats, "time_ms",
                "Get IS-DD (Vure) action with search statistics.\n"
                "Returns dict: {best_action, card_scores: [[card, avg_score]...], "
                "determinizations, elapsed_ms}\n"
                "During bidding, returns bid_improved_v2() with minimal stats."),
    MIRTAL_ARGS(get_belief_weights, "observer",
                "Get belief weights from IS-DD for a given observer.\n"
                "Returns dict: {nn: [[f32; 32]; 4] | None, heuristic: [[f32; 32]; 4] | None}\n"
                "Each is weights[player][card] probability distribution."),
    MIRTAL_NOARGS(action_oracle_dd,
                  "Oracle DD: exact double-dummy solver. Returns optimal card for current player.\n"
                  "Only valid during play phase. No time budget needed (~7ms median)."),
    MIRTAL_NOARGS(solve_all_suits,
                  "Solve all 4 trump suits with the DD solver.\n"
                  "Returns dict: {suits: [[ns_pts, ew_pts], ...4], elapsed_ms: f64}"),
    MIRTAL_NOARGS(get_observation, "Get observation (415 floats) for current state."),
    MIRTAL_ARGS(load_dmc_model, "path, hidden=None",
                "Load DMC Q-network weights from a raw binary file.\n"
                "Call once, then use action_dmc_with_stats() for inference."),
    MIRTAL_NOARGS(has_dmc_model, "Check if DMC model is loaded."),
    MIRTAL_NOARGS(action_dmc_with_stats,
                  "Get DMC Q-network action with Q-value statistics.\n"
                  "Returns dict: {best_action, q_values: [(action, q)...], elapsed_ms}\n"
                  "Only valid during play phase. Requires load_dmc_model() first."),
    MIRTAL_ARGS(load_bid_model, "path, hidden=None",
                "Load NN bid model weights from a raw binary file.\n"
                "Call once, then use action_bid_nn() for inference."),
    MIRTAL_NOARGS(has_bid_model, "Check if bid model is loaded."),
    MIRTAL_NOARGS(action_bid_nn,
                  "Get NN bid action with Q-value statistics.\n"
                  "Returns dict: {best_action, q_values: [(action, q)...]}\n"
                  "Only valid during bidding phase. Requires load_bid_model() first."),
    MIRTAL_NOARGS(get_bid_observation,
                  "Get the bidding observation vector (108/110/113-dim depending on obs).\n"
                  "Without NN loaded, returns the base 108-dim obs for feature inspection."),
    MIRTAL_NOARGS(get_bid_mask, "Get the 43-float legal bid action mask."),
    MIRTAL_NOARGS(to_cfn, "Convert game state to CFN (Contrée FEN Notation) string."),
    MIRTAL_STATIC(from_cfn, "cfn", "Create an Env from a CFN string."),
    {nullptr, nullptr, 0, nullptr}};

PyObject* env_new(PyTypeObject*, PyObject* args, PyObject* kwargs) {
  if (PyTuple_GET_SIZE(args) != 0 || (kwargs && PyDict_GET_SIZE(kwargs) != 0)) {
    PyErr_SetString(PyExc_TypeError, "Env() takes no arguments");
    return nullptr;
  }
  PyObject* self = new_env(GameState{});
  if (!self) return nullptr;
  // The first deal has dealer 0 and draws nothing for it.
  EnvCore& env = core_of(self);
  CardSet hands[4];
  shuffle_deck(env.rng, hands);
  env.state = deal_from_hands(hands, 0);
  return self;
}

void env_dealloc(PyObject* self) {
  reinterpret_cast<EnvObject*>(self)->core.~EnvCore();
  Py_TYPE(self)->tp_free(self);
}

}  // namespace

// The object header needs the interpreter's initialiser; every other slot starts empty.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
PyTypeObject env_type = [] {
  PyTypeObject type{PyVarObject_HEAD_INIT(nullptr, 0)};
  type.tp_name = "_mirtal.Env";
  type.tp_basicsize = sizeof(EnvObject);
  type.tp_dealloc = env_dealloc;
  type.tp_repr = env_repr;
  type.tp_flags = Py_TPFLAGS_DEFAULT;
  type.tp_doc =
      "Env()\n--\n\nSingle environment wrapping a Belote Contr\xc3\xa9"
      "e deal.";
  type.tp_methods = env_methods;
  type.tp_new = env_new;
  return type;
}();
#pragma GCC diagnostic pop

}  // namespace mirtal::py
