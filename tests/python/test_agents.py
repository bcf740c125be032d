"""The agents from Python beyond what every agent owes: the hand evaluation dict, refused
positions, the searches' budgets and exact answers."""
import pytest

from _mirtal import Env
from conftest import card, seeded_env, walk


def test_bid_improved_v2_is_bid_improved():
    for seed in range(30):
        for env, _ in walk(seed):
            assert env.bid_improved_v2() == env.bid_improved(), env.to_cfn()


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


def cards(text):
    return [card(c) for c in text.split()]


def test_oracle_dd_finds_the_exact_best_card():
    # Trump spades, three tricks left, S to lead: the ace of hearts keeps 28 points for NS.
    hands = [cards("7h 9h Jh Td 8c 9c Jc Kc"), cards("7s Qs As 8h Kh 7d Jd Kd"),
             cards("Th Ah 8d Qd Ad Qc Tc Ac"), cards("8s 9s Js Ks Ts Qh 9d 7c")]
    env = Env.deal_with_hands(2, hands)
    env.set_contract(0, 80, 0, 0)
    env.set_phase_playing()
    for c in cards("Js Jc 7s Ad Ts Td As Qc Kd Qd 9d Kc Qs Ac Ks 9c 7c 8c Jd Tc"):
        env.step(c)
    assert env.current_player() == 2 and env.get_points()[0] == 12
    assert env.action_oracle_dd() == card("Ah")


def test_solve_all_suits():
    env = seeded_env(32)
    result = env.solve_all_suits()
    assert list(result) == ["suits", "elapsed_ms"] and type(result["elapsed_ms"]) is float
    assert len(result["suits"]) == 4
    for ns, ew in result["suits"]:
        assert (ns, ew) in ((252, 0), (0, 252)) or ns + ew == 162
    env.set_contract(0, 80, 0, 0)
    env.set_phase_playing()
    env.step(env.legal_actions()[0])
    with pytest.raises(ValueError, match="full|remain"):
        env.solve_all_suits()  # the hands are no longer the whole deal


def test_legal_actions_reduced():
    env = seeded_env(33)
    assert env.legal_actions_reduced() == env.legal_actions()
    # Trump clubs; seat 1 leads holding the 7 and 8 of spades, the 7 and 9 of hearts
    # (8 of hearts outstanding), the trump 7 and 8, and the queen and king of diamonds.
    hands = [cards("As Ks Ah Kh Qh Ad Td Ac"), cards("7s 8s 7h 9h 7c 8c Qd Kd"),
             cards("Qs Js 8h Th Jh 9d Jd 9c"), cards("Ts 9s 8d 7d Kc Qc Tc Jc")]
    env = Env.deal_with_hands(0, hands)
    env.set_contract(3, 80, 0, 0)
    env.set_phase_playing()
    assert env.legal_actions_reduced() == sorted(cards("8s 7h 9h 8c Qd Kd"))
    while not env.is_terminal():
        env.step(env.legal_actions()[0])
    assert env.legal_actions_reduced() == []
