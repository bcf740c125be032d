import importlib
import os
import subprocess
import sys
import textwrap

import pytest

import _mirtal
from _mirtal import Env

# Every method of the class, in the class order.
CLASS_ORDER = """
reset step current_player phase is_terminal legal_actions legal_actions_reduced legal_action_mask
rewards bid_improved bid_improved_v2 bid_improved_v1 bid_vilo bid_razez_aruv bid_roveruzu bid_maxi
bid_a_dd action_maxi_play deal_outcome action_naive_ismcts smart_ismcts_init smart_ismcts_step
action_smart_ismcts rollout get_state_bytes set_state_bytes get_hands get_contract get_current_trick
get_played_cards get_points get_tricks_won get_belote get_dealer get_trick_lead card_name action_name
deal_with_hands set_contract set_phase_playing get_bid_history action_naive_ismcts_with_stats
action_smart_ismcts_with_stats evaluate_hand action_heuristic_play action_random action_oracle_mcts
load_belief_net has_belief_net dede_init dede_step action_dede action_dede_with_stats
get_belief_weights action_oracle_dd solve_all_suits get_observation load_dmc_model has_dmc_model
action_dmc_with_stats load_bid_model has_bid_model action_bid_nn get_bid_observation get_bid_mask
to_cfn from_cfn
""".split()

DOCSTRINGS = {
    "reset": "Reset the environment with a new random deal.",
    "step": "Take an action. Returns (observation, reward, done, legal_actions).",
    "current_player": "Get current player index (0-3).",
    "phase": "Get current phase: 0=Bidding, 1=Playing, 2=Done.",
    "is_terminal": "Is the game over?",
    "legal_actions": "Get legal actions as a list of action indices.",
    "legal_action_mask": "Get legal actions as a binary mask.",
    "rewards": "Get rewards for both teams [NS, EW].",
    "deal_outcome": "Get binary deal outcome [NS_outcome, EW_outcome].\n"
                    "1.0/0.0 for win/loss, 0.5/0.5 for void/tie.",
    "rollout": "Run n random rollouts from current state and return average rewards.",
    "action_random": "Get a random legal action.",
    "get_state_bytes": "Get a copy of the internal state as bytes (for MCTS).",
    "set_state_bytes": "Restore state from bytes (for MCTS).",
    "get_hands": "Get all 4 hands as lists of card indices.",
    "get_contract": "Get contract info as a dict. Empty if no contract yet.",
    "get_current_trick": "Get current trick as 4 elements (-1 if seat hasn't played).",
    "get_played_cards": "Get list of all played card indices.",
    "get_points": "Get points per team [NS, EW].",
    "get_tricks_won": "Get tricks won per team [NS, EW].",
    "get_belote": "Get belote state per team [NS, EW]. 0=none, 1=belote, 2=rebelote.",
    "get_dealer": "Get dealer seat (0-3).",
    "get_trick_lead": "Get trick lead seat (0-3).",
    "card_name": 'Get card name from index (e.g. "7S", "JH", "AD").',
    "action_name": "Get action name. Phase 0=bidding, 1=playing.",
    "deal_with_hands": "Create env with specific hands. hands: list of 4 lists of card indices.",
    "set_contract": "Set contract manually (for analysis mode). trump: 0-3, value: e.g. "
                    "80/90/.../160/250, team: 0-1, coinche: 0-2.",
    "set_phase_playing": "Skip bidding phase and go directly to playing.",
    "get_bid_history": "Get bidding history as list of (player, action) tuples.",
    "get_observation": "Get observation (415 floats) for current state.",
    "to_cfn": "Convert game state to CFN (Contrée FEN Notation) string.",
    "from_cfn": "Create an Env from a CFN string.",
    "bid_improved": "Get improved_v2_bid action (default bidding strategy).",
    "bid_improved_v2": "Alias for bid_improved (same as improved_v2).",
    "bid_improved_v1": "Get the OLD improved_bid action (legacy, pre-v2).",
    "bid_vilo": "Get vilo_bid action for current state (only valid during bidding phase).",
    "bid_razez_aruv": "Get razez_aruv_bid action for current state (only valid during bidding phase).",
    "bid_roveruzu": "Get roveruzu_bid action for current state (only valid during bidding phase).",
    "bid_maxi": "Get maxi_bid action for current state (only valid during bidding phase).",
    "action_oracle_mcts": "Oracle MCTS: perfect-information MCTS with time budget.\n"
                          "Sees all hands \u2014 strongest possible play but \"cheats\".",
    "action_oracle_dd": "Oracle DD: exact double-dummy solver. Returns optimal card for current "
                        "player.\nOnly valid during play phase. No time budget needed (~7ms median).",
    "solve_all_suits": "Solve all 4 trump suits with the DD solver.\n"
                       "Returns dict: {suits: [[ns_pts, ew_pts], ...4], elapsed_ms: f64}",
    "legal_actions_reduced": "Legal play actions with equivalent cards collapsed to one "
                             "representative.\nTwo cards are equivalent when adjacent in their "
                             "suit ordering with no\noutstanding card between them and identical "
                             "point value \u2014 playing either\nis indistinguishable for the rest "
                             "of the deal. Only valid in play phase.",
    "evaluate_hand": "Evaluate a player's hand for all 4 trump suits.\n"
                     "Returns dict: {scores: [s0,s1,s2,s3], best_suit, best_score}",
    "action_heuristic_play": "Get heuristic play action (perfect-info deterministic heuristic).\n"
                             "Only valid during play phase.",
    "action_maxi_play": "Get maxi play action (perfect-info convention-linked heuristic).\n"
                        "Only valid during play phase.",
}

SIGNATURES = {"step": "($self, /, action)", "rollout": "($self, /, n)",
              "set_state_bytes": "($self, /, bytes)", "card_name": "(card_idx)",
              "action_name": "(action, phase)", "deal_with_hands": "(dealer, hands)",
              "set_contract": "($self, /, trump, value, team, coinche)", "from_cfn": "(cfn)",
              "evaluate_hand": "($self, /, player)", "reset": "($self, /)"}

STATIC = {"card_name", "action_name", "deal_with_hands", "from_cfn"}


def defined_methods():
    return [name for name in Env.__dict__ if not name.startswith("__")]


def test_only_public_name_is_env():
    assert _mirtal.__all__ == ["Env"]
    assert [n for n in dir(_mirtal) if not n.startswith("_")] == ["Env"]
    assert Env.__doc__ == "Single environment wrapping a Belote Contrée deal."
    assert Env.__text_signature__ == "()"


def test_internal_error_is_a_base_exception_only():
    error = _mirtal._InternalError
    assert error.__bases__ == (BaseException,)
    assert not issubclass(error, Exception)


def test_methods_in_class_order_with_docstrings():
    methods = defined_methods()
    assert set(methods) <= set(CLASS_ORDER)
    assert methods == [m for m in CLASS_ORDER if m in methods]
    for name in methods:
        member = Env.__dict__[name]
        assert isinstance(member, staticmethod) == (name in STATIC), name
    for name, doc in DOCSTRINGS.items():
        assert getattr(Env, name).__doc__ == doc, name
        assert getattr(Env, name).__text_signature__ is not None, name
    for name, signature in SIGNATURES.items():
        assert getattr(Env, name).__text_signature__ == signature, name


def test_no_attributes_comparison_or_copying(env):
    import copy
    import pickle
    with pytest.raises(AttributeError):
        env.anything = 1
    with pytest.raises(TypeError):
        pickle.dumps(env)
    with pytest.raises(TypeError):
        copy.copy(env)
    assert env != Env()
    with pytest.raises(TypeError):
        env < env


def test_construction_takes_no_arguments():
    with pytest.raises(TypeError):
        Env(1)
    with pytest.raises(TypeError):
        Env(seed=1)


def test_second_import_is_the_same_module():
    assert importlib.import_module("_mirtal") is _mirtal
    del sys.modules["_mirtal"]
    try:
        again = importlib.import_module("_mirtal")
        assert again is _mirtal
    finally:
        sys.modules["_mirtal"] = _mirtal


def test_subinterpreter_import_fails_with_import_error(tmp_path):
    testcapi = pytest.importorskip("_testcapi")
    marker = tmp_path / "outcome"
    code = textwrap.dedent(f"""
        try:
            import _mirtal
            outcome = "imported"
        except ImportError as error:
            outcome = "ImportError"
        open({str(marker)!r}, "w").write(outcome)
    """)
    testcapi.run_in_subinterp(code)
    assert marker.read_text() == "ImportError"
    # The module still works in the main interpreter afterwards.
    assert Env().phase() == 0


def test_numpy_is_imported_on_first_use():
    code = ("import sys, _mirtal; e = _mirtal.Env(); assert 'numpy' not in sys.modules; "
            "e.get_state_bytes(); assert 'numpy' in sys.modules")
    subprocess.run([sys.executable, "-c", code], check=True, env={**os.environ})
