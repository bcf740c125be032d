"""Reseeding an Env's generator, and deals that depend on their seed only."""
import pytest

import _mirtal
from _mirtal import Env
from mirtal import agents, deal, seeding


def random_run(env, seed):
    """The deal of a reseeded Env and a run of random agent choices from it."""
    _mirtal._seed(env, seed)
    env.reset()
    choices = []
    while not env.is_terminal():
        choices.append(env.action_random())
        env.step(choices[-1])
    return env.to_cfn(), choices


def test_same_seed_same_deal_and_choices_whatever_came_before():
    fresh, used = Env(), Env()
    for _ in range(3):
        used.reset()
        used.action_random()
    assert random_run(fresh, 12345) == random_run(used, 12345)
    assert random_run(fresh, 12345) != random_run(fresh, 12346)


def test_seed_is_private_and_checked():
    assert _mirtal.__all__ == ["Env"]
    assert not hasattr(Env, "_seed") and not hasattr(Env, "seed")
    env = Env()
    _mirtal._seed(env=env, seed=2**63 - 1)
    for bad_env, seed, error in [("env", 1, TypeError), (None, 1, TypeError),
                                 (env, -1, OverflowError), (env, 2**63, OverflowError),
                                 (env, 1.0, TypeError)]:
        with pytest.raises(error):
            _mirtal._seed(bad_env, seed)
    with pytest.raises(TypeError):
        _mirtal._seed(env)


def test_reseed_refused_while_the_env_is_in_use():
    env = Env()

    class Reentrant:
        def __index__(self):
            _mirtal._seed(env, 1)
            return 1

    with pytest.raises(RuntimeError):
        env.step(Reentrant())
    with pytest.raises(RuntimeError):
        _mirtal._seed(env, Reentrant())


def test_derived_seeds_depend_on_every_label_and_fit_the_generator():
    seeds = {seeding.derive(7, "deal", i) for i in range(200)} | {seeding.derive(8, "deal", 0)}
    assert len(seeds) == 201
    assert all(0 <= s < 2**63 for s in seeds)
    assert seeding.derive(7, "deal", 3) == seeding.derive(7, "deal", 3)


@pytest.mark.parametrize("player", ["random", "heuristic", "oracle_mcts"])
def test_a_deal_replays_identically_from_its_seed(player):
    seats = [agents.make_seat(player, budget_ms=1) for _ in range(2)]
    table = [seats[0], seats[1], seats[0], seats[1]]
    first = deal.play(Env(), table, 99)
    other_env = Env()
    other_env.reset()
    assert deal.play(other_env, table, 99) == first
