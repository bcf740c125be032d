// Every Env method, by subsystem; env_type.cpp lists them in the class order.
#pragma once

#include "env_object.h"

namespace mirtal::py {

using FastArgs = PyObject* const*;

// What step refuses before it changes anything (a finished deal, an illegal action): raises
// and returns false.
bool step_allowed(const GameState& state, uint8_t action);
// Records an allowed action in the history, applies it and returns step's 4-tuple.
PyObject* recorded_step(EnvCore& env, uint8_t action);
// The monotonic clock in milliseconds, for the searches' "elapsed_ms".
double monotonic_ms();

// What a sampling search answers: its card, its statistics dict, or the report the package's
// agents read, (card, worlds searched, elapsed_ms).
enum class SearchAnswer { kCard, kStats, kReport };
PyObject* search_report(int action, uint64_t worlds, double elapsed_ms);
// The searches behind the methods, for the seat to move of `env`, held exclusively by the
// caller; the bidding is answered by the default bidder.
PyObject* ismcts_answer(EnvCore& env, bool smart, const SearchBudget& budget, SearchAnswer answer);
PyObject* dede_answer(EnvCore& env, const SearchBudget& budget, SearchAnswer answer);

// Running a deal.
PyObject* env_reset(PyObject* self, PyObject*);
PyObject* env_step(PyObject* self, FastArgs args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* env_current_player(PyObject* self, PyObject*);
PyObject* env_phase(PyObject* self, PyObject*);
PyObject* env_is_terminal(PyObject* self, PyObject*);
PyObject* env_legal_actions(PyObject* self, PyObject*);
PyObject* env_legal_action_mask(PyObject* self, PyObject*);
PyObject* env_rewards(PyObject* self, PyObject*);
PyObject* env_deal_outcome(PyObject* self, PyObject*);
PyObject* env_get_observation(PyObject* self, PyObject*);
// What step does, without building its observation and legal actions: returns whether the
// deal is over.
PyObject* play_action(PyObject* self, PyObject* action);
// The observation of the seat to move written into the caller's float32 array of 415, and
// when `mask` is not None the legal actions into its int8 array of 43; returns None.
PyObject* observe_into(PyObject* self, PyObject* observation, PyObject* mask);
PyObject* env_rollout(PyObject* self, FastArgs args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* env_action_random(PyObject* self, PyObject*);

// Reading, saving and setting up the state.
PyObject* env_get_state_bytes(PyObject* self, PyObject*);
PyObject* env_set_state_bytes(PyObject* self, FastArgs args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* env_get_hands(PyObject* self, PyObject*);
PyObject* env_get_contract(PyObject* self, PyObject*);
PyObject* env_get_current_trick(PyObject* self, PyObject*);
PyObject* env_get_played_cards(PyObject* self, PyObject*);
PyObject* env_get_points(PyObject* self, PyObject*);
PyObject* env_get_tricks_won(PyObject* self, PyObject*);
PyObject* env_get_belote(PyObject* self, PyObject*);
PyObject* env_get_dealer(PyObject* self, PyObject*);
PyObject* env_get_trick_lead(PyObject* self, PyObject*);
PyObject* env_card_name(PyObject*, FastArgs args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* env_action_name(PyObject*, FastArgs args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* env_deal_with_hands(PyObject*, FastArgs args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* env_set_contract(PyObject* self, FastArgs args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* env_set_phase_playing(PyObject* self, PyObject*);
PyObject* env_get_bid_history(PyObject* self, PyObject*);
PyObject* env_to_cfn(PyObject* self, PyObject*);
PyObject* env_from_cfn(PyObject*, FastArgs args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* env_repr(PyObject* self);

// Rule-based agents.
PyObject* env_bid_improved(PyObject* self, PyObject*);
PyObject* env_bid_improved_v1(PyObject* self, PyObject*);
PyObject* env_bid_vilo(PyObject* self, PyObject*);
PyObject* env_bid_razez_aruv(PyObject* self, PyObject*);
PyObject* env_bid_roveruzu(PyObject* self, PyObject*);
PyObject* env_bid_maxi(PyObject* self, PyObject*);
PyObject* env_action_heuristic_play(PyObject* self, PyObject*);
PyObject* env_action_maxi_play(PyObject* self, PyObject*);
PyObject* env_action_oracle_mcts(PyObject* self, FastArgs args, Py_ssize_t nargs,
                                 PyObject* kwnames);
PyObject* env_legal_actions_reduced(PyObject* self, PyObject*);
PyObject* env_action_oracle_dd(PyObject* self, PyObject*);
PyObject* env_solve_all_suits(PyObject* self, PyObject*);
PyObject* env_evaluate_hand(PyObject* self, FastArgs args, Py_ssize_t nargs, PyObject* kwnames);

// The sampled double-dummy search and its beliefs.
// A loaded belief network for the Env and a copy for each dede record already made.
void install_belief_net(EnvCore& env, std::optional<BeliefNet>&& net);
PyObject* env_dede_init(PyObject* self, PyObject*);
PyObject* env_dede_step(PyObject* self, FastArgs args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* env_action_dede(PyObject* self, FastArgs args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* env_action_dede_with_stats(PyObject* self, FastArgs args, Py_ssize_t nargs,
                                     PyObject* kwnames);
PyObject* env_get_belief_weights(PyObject* self, FastArgs args, Py_ssize_t nargs,
                                 PyObject* kwnames);
// Neural networks: loading, queries and the network agents.
PyObject* env_load_dmc_model(PyObject* self, FastArgs args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* env_has_dmc_model(PyObject* self, PyObject*);
PyObject* env_action_dmc_with_stats(PyObject* self, PyObject*);
PyObject* env_load_bid_model(PyObject* self, FastArgs args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* env_has_bid_model(PyObject* self, PyObject*);
PyObject* env_action_bid_nn(PyObject* self, PyObject*);
// Private module function `_bid_nn_in_match(env, my_score, their_score)`: action_bid_nn with the
// match score of the seat to act fed to a score-aware network. Scores above this are refused.
constexpr uint64_t kMaxMatchScore = 1000000;
PyObject* module_bid_nn_in_match(PyObject*, FastArgs args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* env_bid_a_dd(PyObject* self, PyObject*);
PyObject* env_get_bid_observation(PyObject* self, PyObject*);
PyObject* env_get_bid_mask(PyObject* self, PyObject*);
PyObject* env_load_belief_net(PyObject* self, FastArgs args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* env_has_belief_net(PyObject* self, PyObject*);

// Information-set searches.
PyObject* env_action_naive_ismcts(PyObject* self, FastArgs args, Py_ssize_t nargs,
                                  PyObject* kwnames);
PyObject* env_action_naive_ismcts_with_stats(PyObject* self, FastArgs args, Py_ssize_t nargs,
                                             PyObject* kwnames);
PyObject* env_smart_ismcts_init(PyObject* self, PyObject*);
PyObject* env_smart_ismcts_step(PyObject* self, FastArgs args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* env_action_smart_ismcts(PyObject* self, FastArgs args, Py_ssize_t nargs,
                                  PyObject* kwnames);
PyObject* env_action_smart_ismcts_with_stats(PyObject* self, FastArgs args, Py_ssize_t nargs,
                                             PyObject* kwnames);

// Private module functions of the package's agents.
PyObject* module_dede_score(PyObject*, FastArgs args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* module_dede_mu(PyObject*, FastArgs args, Py_ssize_t nargs, PyObject* kwnames);

}  // namespace mirtal::py
