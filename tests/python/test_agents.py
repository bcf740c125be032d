"""The agents from Python: results in range, phase errors, the hand evaluation dict."""
import random

import pytest

from _mirtal import Env
from conftest import card, seeded_env

BIDDERS = ["bid_improved", "bid_improved_v2", "bid_improved_v1", "bid_vilo", "bid_razez_aruv",
           "bid_roveruzu", "bid_maxi"]


def test_bidders_answer_legal_bids_or_pass_and_change_nothing():
    for seed in range(60):
        env = seeded_env(seed)
        rng = random.Random(seed)
        while env.phase() == 0:
            image = env.get_state_bytes()
            legal = set(env.legal_actions())
            for name in BIDDERS:
                action = getattr(env, name)()
                assert action == 0 or action in legal, (name, env.to_cfn())
            assert env.bid_improved() == env.bid_improved_v2()
            assert (env.get_state_bytes() == image).all()
            env.step(rng.choice(sorted(legal)))


def test_evaluate_hand():
    # S: J 9 A 7; H: A K; C: 7 8 (no diamonds).
    hand = [card(c) for c in ("Js", "9s", "As", "7s", "Ah", "Kh", "7c", "8c")]
    env = Env.deal_with_hands(0, [hand, [], [], []])
    result = env.evaluate_hand(0)
    assert result == {"scores": [28, 11, 6, 9], "best_suit": 0, "best_score": 28}
    assert list(result) == ["scores", "best_suit", "best_score"]
    assert env.evaluate_hand(player=1) == {"scores": [9, 9, 9, 9], "best_suit": 0, "best_score": 9}
    with pytest.raises(ValueError, match="^player must be 0-3$"):
        env.evaluate_hand(4)
    for bad in (-1, 256):
        with pytest.raises(OverflowError):
            env.evaluate_hand(bad)


@pytest.mark.parametrize("method, message", [
    ("action_heuristic_play", "Heuristic play only valid during play phase"),
    ("action_maxi_play", "Maxi play only valid during play phase"),
])
def test_card_players_need_the_play_phase(env, method, message):
    with pytest.raises(RuntimeError, match=f"^{message}$"):
        getattr(env, method)()
    env.set_contract(0, 80, 0, 0)
    env.set_phase_playing()
    while not env.is_terminal():
        choice = getattr(env, method)()
        assert choice in env.legal_actions()
        env.step(choice)
    with pytest.raises(RuntimeError, match=f"^{message}$"):
        getattr(env, method)()


def test_agents_refuse_positions_they_cannot_play():
    short = Env.from_cfn("W:.A../.K8../Q9..A./8.Q.. 7h 80sNS")  # hands run out before trick 8
    assert short.action_heuristic_play() in short.legal_actions()
    with pytest.raises(ValueError, match="^The agents need a deal they can play to the end: seat 0"):
        short.action_oracle_mcts(1)
    empty = Env.deal_with_hands(0, [[0, 1], [], [3], [4]])
    empty.set_contract(0, 80, 0, 0)
    empty.set_phase_playing()  # seat 1 to lead with nothing in hand
    for method in ("action_heuristic_play", "action_maxi_play"):
        with pytest.raises(ValueError, match="^No legal card for the seat to act$"):
            getattr(empty, method)()
    twice = Env.deal_with_hands(0, [list(range(8))] * 2 + [list(range(8, 16))] * 2)
    twice.set_contract(0, 80, 0, 0)
    twice.set_phase_playing()
    with pytest.raises(ValueError, match="card 7S is held by seat 1"):
        twice.action_oracle_mcts(1)


def test_oracle_mcts():
    env = seeded_env(30, dealer=0)
    with pytest.raises(RuntimeError, match="^Oracle MCTS only valid during play phase$"):
        env.action_oracle_mcts(1)
    env.set_contract(2, 90, 0, 0)
    env.set_phase_playing()
    legal = env.legal_actions()
    assert env.action_oracle_mcts(0) == legal[0]
    first = env.action_oracle_mcts(time_ms=5)
    assert first in legal and env.action_oracle_mcts(5) == first
    with pytest.raises(OverflowError):
        env.action_oracle_mcts(2 ** 32)
