"""The PettingZoo environment: PettingZoo's own checks, every seat's point of view, rewards,
illegal actions and exact pickling."""
import copy
import pickle
import warnings

import numpy as np
import pytest

pytest.importorskip("pettingzoo")
from pettingzoo.test import api_test, render_test, seed_test  # noqa: E402

from mirtal import episode  # noqa: E402
from mirtal import pettingzoo as mpz  # noqa: E402


def first_legal(observation):
    """An opening bid of 80 when it is legal, else the lowest legal action (passes, then cards):
    every deal is played out."""
    legal = np.flatnonzero(observation["action_mask"])
    return 1 if 1 in legal else int(legal[0])


def test_pettingzoo_api_and_seed_tests():
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # the checkers report problems as warnings
        # Advice, not problems: PettingZoo 1.27 (the last for Python 3.10) wants observations to
        # be arrays in boxes, but for the dicts with an action mask of its own card games.
        warnings.filterwarnings(
            "ignore", "Observation (space for each agent probably should be|is not a NumPy array)")
        api_test(mpz.env(render_mode="ansi"), num_cycles=300)
    seed_test(mpz.env, num_cycles=300)


def outcome(call):
    """What a call gives: its value's type or the exception with its message, and warnings."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        try:
            result = type(call()).__name__
        except Exception as error:  # noqa: BLE001 - the errors are what is compared
            result = (type(error).__name__, str(error))
    return result, [str(w.message) for w in caught]


def test_env_checks_the_order_of_calls_as_pettingzoos_wrapper():
    """env()'s fast wrapper against PettingZoo's own, call for call: before reset, in play,
    and stepping once every agent is gone."""
    from pettingzoo.utils.env_logger import EnvLogger
    from pettingzoo.utils.wrappers import OrderEnforcingWrapper

    ours, theirs = mpz.env(), OrderEnforcingWrapper(mpz.raw_env())
    calls = [lambda g: g.agent_selection, lambda g: g.agents, lambda g: g.rewards,
             lambda g: g.terminations, lambda g: g.truncations, lambda g: g.infos,
             lambda g: g.num_agents, lambda g: g.last(), lambda g: g.observe("player_0"),
             lambda g: g.step(1), lambda g: g.render(), lambda g: g.agent_iter(),
             lambda g: g._game, lambda g: g.possible_agents,
             lambda g: [next(turns) for turns in [iter(g.agent_iter())] for _ in range(2)]]
    EnvLogger.unsuppress_output()
    try:
        for stage in ("before reset", "in play", "over"):
            if stage == "in play":
                ours.reset(seed=4), theirs.reset(seed=4)
            for call in calls:
                if stage == "in play" and call is calls[9]:
                    continue  # a step changes the deal: done below, on both
                assert outcome(lambda: call(ours)) == outcome(lambda: call(theirs)), stage
            if stage == "in play":
                for game in (ours, theirs):
                    game.reset(seed=4)  # the loop over agent_iter above, never stepped
                    run_episode(game)
                assert ours.unwrapped._game.to_cfn() == theirs.unwrapped._game.to_cfn()
        assert str(ours) == str(theirs) == "mirtal_coinche_v0"
    finally:
        EnvLogger.suppress_output()


def run_episode(game, choose=first_legal):
    """Plays to the end with `choose`; returns each agent's final reward and the actions."""
    final, actions = {}, []
    for agent in game.agent_iter():
        observation, reward, termination, truncation, _ = game.last()
        if termination or truncation:
            final[agent] = reward
            game.step(None)
        else:
            actions.append(choose(observation))
            game.step(actions[-1])
    return final, actions


@pytest.mark.parametrize("reward", ["points", "outcome"])
def test_team_rewards_at_the_end(reward):
    for seed in range(6):
        game = mpz.raw_env(reward=reward)
        game.reset(seed=seed)
        final, _ = run_episode(game)
        ns, ew = final["player_0"], final["player_1"]
        assert final["player_2"] == ns and final["player_3"] == ew and ns == -ew
        scores = game._game.rewards() if reward == "points" else game._game.deal_outcome()
        assert ns == scores[0] - scores[1]


def test_every_seat_observes_from_its_own_place():
    game = mpz.raw_env()
    game.reset(seed=8)
    env = game._game
    seen_at_turn = {}
    start = {agent: game.observe(agent)["observation"] for agent in game.possible_agents}
    for agent in game.possible_agents:  # the deal's start: each seat's own hand
        seat = game.possible_agents.index(agent)
        assert set(np.flatnonzero(start[agent][:32])) == set(env.get_hands()[seat])
    while not env.is_terminal():
        agent = game.agent_selection
        observation = game.observe(agent)
        assert np.array_equal(observation["observation"], env.get_observation())
        seen_at_turn[agent] = observation["observation"]
        for other in game.possible_agents:  # waiting agents: what they saw at their last turn
            if other != agent:
                waiting = game.observe(other)
                assert not waiting["action_mask"].any()
                assert np.array_equal(waiting["observation"], seen_at_turn.get(other, start[other]))
        game.step(first_legal(observation))
    # Over: each seat sees the last trick from its own place (me, next, partner, previous).
    trick = env.get_current_trick()
    before = (env.to_cfn(), env.get_observation())
    for seat, agent in enumerate(game.possible_agents):
        observation = game.observe(agent)["observation"]
        for offset in range(4):
            block = observation[32 + 32 * offset: 64 + 32 * offset]
            assert list(np.flatnonzero(block)) == [trick[(seat + offset) % 4]]
        assert observation[261] == (1.0 if seat % 2 == env.get_contract()["team"] else 0.0)
    assert (env.to_cfn(), env.get_observation()) == before


@pytest.mark.parametrize("illegal", ["unmasked", 43, -1, 2**70, None, 1.0, "1"])
def test_an_illegal_action_is_a_loss_for_the_mover_only(illegal):
    game = mpz.env()
    game.reset(seed=3)
    mover = game.agent_selection
    if illegal == "unmasked":
        illegal = int(np.flatnonzero(game.observe(mover)["action_mask"] == 0)[0])
    game.step(illegal)
    assert all(game.terminations.values())
    assert game.rewards == {a: (-float(episode.MAX_DEAL_SCORE) if a == mover else 0.0)
                            for a in game.possible_agents}


def test_reset_seeds_the_following_deals():
    a, b = mpz.raw_env(), mpz.raw_env()
    a.reset(seed=5)
    b.reset(seed=5)
    firsts = [run_episode(g)[1] for g in (a, b)]
    a.reset()
    b.reset()
    seconds = [run_episode(g)[1] for g in (a, b)]
    assert firsts[0] == firsts[1] and seconds[0] == seconds[1] and firsts[0] != seconds[0]


def random_legal(seed):
    rng = np.random.default_rng(seed)
    return lambda observation: int(rng.choice(np.flatnonzero(observation["action_mask"])))


@pytest.mark.parametrize("clone", [lambda g: pickle.loads(pickle.dumps(g)), copy.deepcopy])
def test_a_copy_continues_exactly(clone):
    game = mpz.env(render_mode="ansi")
    game.reset(seed=21)
    choose = random_legal(0)
    for _ in range(15):
        game.step(choose(game.observe(game.agent_selection)))
    twin = clone(game)
    assert twin.render() == game.render()
    assert twin.unwrapped._game.get_bid_history() == game.unwrapped._game.get_bid_history()
    traces = []
    for g in (game, twin):
        seen, choose = [], random_legal(7)
        final, _ = run_episode(g, lambda o: seen.append(o["observation"]) or choose(o))
        traces.append((final, np.array(seen)))
    assert traces[0][0] == traces[1][0]
    assert np.array_equal(traces[0][1], traces[1][1])


def test_ansi_render_is_the_deal_as_a_table():
    game = mpz.env(render_mode="ansi")
    game.reset(seed=1)
    shown = game.render()
    assert "(dealer)" in shown and "to bid" in shown
    game.step(first_legal(game.observe(game.agent_selection)))
    assert "auction:" in game.render()
    assert mpz.raw_env().render() is None


def test_render_test_and_the_human_mode(capsys):
    render_test(mpz.env)
    game = mpz.env(render_mode="human")
    game.reset(seed=1)
    assert game.render() is None and "(dealer)" in capsys.readouterr().out


def test_a_copy_is_rebuilt_from_the_replay_alone():
    fresh = copy.deepcopy(mpz.raw_env())  # before the first reset
    fresh.reset(seed=3)
    game = mpz.raw_env()
    game.reset(seed=21)
    for _ in range(9):
        game.step(first_legal(game.observe(game.agent_selection)))
    state = game.__getstate__()
    state["calls"] = state["calls"][:5]  # a cut list: the seat to move follows the replay
    cut = mpz.raw_env.__new__(mpz.raw_env)
    cut.__setstate__(state)
    assert cut.agent_selection == f"player_{cut._game.current_player()}"
    assert cut.observe(cut.agent_selection)["action_mask"].any()
    reference = mpz.raw_env()
    reference.reset(seed=21)
    for action in state["calls"]:
        reference.step(action)
    assert cut._game.to_cfn() == reference._game.to_cfn() and not any(cut.terminations.values())
    game.step(99)  # an illegal action ends the episode; the copy ends the same way
    twin = copy.deepcopy(game)
    assert twin.rewards == game.rewards and twin.terminations == game.terminations
    assert twin.infos == game.infos
