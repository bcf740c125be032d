"""IS-DD playing for the deal score (the package's dede_score): the private module function's
rules and statistics, and the agent playing whole deals from the agent table."""
import pytest

import _mirtal
from _mirtal import Env
from conftest import seeded_env
from mirtal import agents, deal


def playing_env(seed):
    env = seeded_env(seed)
    env.set_contract(1, 90, 1, 0)
    env.set_phase_playing()
    return env


def test_rules_and_statistics():
    env = seeded_env(3)
    with pytest.raises(RuntimeError, match=r"^Call dede_init\(\) first$"):
        _mirtal._dede_score(env, 5)
    env.dede_init()
    with pytest.raises(RuntimeError, match="only valid during play phase"):
        _mirtal._dede_score(env, 5)
    env = playing_env(3)
    env.dede_init()
    with pytest.raises(ValueError, match="a budget is needed"):
        _mirtal._dede_score(env, 0)
    with pytest.raises(ValueError, match="play_miss"):
        _mirtal._dede_score(env, 5, play_miss=0.0)
    with pytest.raises(TypeError, match="must be Env"):
        _mirtal._dede_score(object(), 5)
    legal = env.legal_actions()
    for solve_from, valuation in ((32, "solved"), (0, "played out")):
        stats = _mirtal._dede_score(env, 0, worlds=6, solve_from_cards=solve_from, play_miss=0.5)
        assert list(stats) == ["best_action", "card_scores", "determinizations", "valuation",
                               "elapsed_ms"]
        assert stats["determinizations"] == 6 and stats["valuation"] == valuation
        assert [card for card, _ in stats["card_scores"]] == sorted(legal)
        assert stats["best_action"] in legal
    # The choice of the valuation left to the search: a count budget alone solves from 24 cards.
    assert _mirtal._dede_score(env, 0, 3, None)["valuation"] == "played out"


def test_joint_search_statistics():
    env = playing_env(4)
    env.dede_init()
    for _ in range(14):  # 18 cards left: the joint search from 18 down, plain solves above
        env.dede_step(env.legal_actions()[0])
    legal = env.legal_actions()
    with pytest.raises(OverflowError):
        _mirtal._dede_mu(env, 0, 4, joint_from_cards=-1)
    for joint_from in (18, 17):
        stats = _mirtal._dede_mu(env, 0, worlds=4, joint_from_cards=joint_from)
        assert stats["determinizations"] == 4 and stats["valuation"] == "solved"
        assert [card for card, _ in stats["card_scores"]] == sorted(legal)
        assert stats["best_action"] in legal
    # Its own choice under a count budget: joint from 16 cards left, so here the plain search.
    _mirtal._seed(env, 0)
    plain = _mirtal._dede_mu(env, 0, 6)
    _mirtal._seed(env, 0)
    assert plain["card_scores"] == _mirtal._dede_score(env, 0, 6)["card_scores"]


@pytest.mark.parametrize("name", ["dede_score", "dede_infer", "dede_mu", "dede_score_nn"])
def test_the_agents_play_whole_deals_beside_dede(name):
    seats = [agents.make_seat(name, budget_ms=2), agents.make_seat("dede", budget_ms=2)] * 2
    for seed in range(3):
        record = deal.play(Env(), seats, seed)
        assert len(record.cards) in (0, 32)
