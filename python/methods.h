// Every Env method, by subsystem; env_type.cpp lists them in the class order.
#pragma once

#include "env_object.h"

namespace mirtal::py {

using FastArgs = PyObject* const*;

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

}  // namespace mirtal::py
