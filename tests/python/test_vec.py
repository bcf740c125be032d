"""VecEnv: many deals stepped together, checked move by move against single Env objects that
replay the same deals with the same agents."""
import threading

import numpy as np
import pytest

import _mirtal
from mirtal import VecEnv, agents

OBSERVATION, ACTIONS = 415, 43


class Replay:
    """One slot of a VecEnv followed by an Env: the deal of the slot's seed, the agents' moves
    asked of the Env methods that the package's registry names."""

    def __init__(self, learner_seats, opponents, bidder, learner_bids, reward, budget_ms,
                 opponents_hidden=None, bidder_hidden=None, worlds=None):
        self.learner = set(learner_seats)
        self.learner_bids, self.reward, self.budget = learner_bids, reward, budget_ms
        self.player, self.player_file = agents.lookup(opponents, "player")
        self.bidder, self.bidder_file = agents.lookup(bidder, "bidder")
        self.hidden = {self.player.loader: opponents_hidden, self.bidder.loader: bidder_hidden}
        self.worlds = worlds or self.player.default_worlds

    def start(self, deal_seed):
        self.env = _mirtal.Env()
        for info, path in ((self.player, self.player_file), (self.bidder, self.bidder_file)):
            if path:  # a network's weight file
                getattr(self.env, info.loader)(path, hidden=self.hidden[info.loader])
        _mirtal._seed(self.env, deal_seed)
        self.env.reset()
        if self.player.setup:  # the searches' card beliefs, kept through the deal
            getattr(self.env, self.player.setup)()
        self.play_agents()

    def play(self, action):
        step = self.player.step_method or "step"
        getattr(self.env, step)(action)

    def learner_moves(self):
        env = self.env
        return env.current_player() in self.learner and (env.phase() == 1 or self.learner_bids)

    def play_agents(self):
        env = self.env
        while not env.is_terminal() and not self.learner_moves():
            info = self.bidder if env.phase() == 0 else self.player
            if info.search:  # a count of worlds
                action = _mirtal._search(env, info.search, 0, self.worlds)[0]
            else:
                args = (self.budget,) if info.budget else ()
                action = agents._action(getattr(env, info.method)(*args))
            self.play(action)

    def step(self, action):
        team = self.env.current_player() & 1
        self.play(action)
        self.play_agents()
        if not self.env.is_terminal():
            return 0.0, False, (0.0, 0.0)
        ns, ew = self.env.deal_outcome() if self.reward == "outcome" else self.env.rewards()
        return (ns - ew, ew - ns)[team], True, (ns - ew, ew - ns)


CONFIGS = [
    pytest.param(dict(), id="defaults: NS learns against heuristic and improved"),
    pytest.param(dict(learner_seats=[1], opponents="random", bidder="vilo"), id="one seat, random"),
    pytest.param(dict(learner_seats=[0, 1, 2, 3]), id="all seats (self-play)"),
    pytest.param(dict(learner_seats=[3], opponents="maxi", bidder="maxi", learner_bids=False,
                      reward="outcome"), id="card play only, maxi, outcome"),
    pytest.param(dict(learner_seats=[2], opponents="oracle_mcts", bidder="razez_aruv",
                      budget_ms=1), id="oracle_mcts"),
    pytest.param(dict(learner_seats=[0], opponents="oracle_dd", bidder="roveruzu"), id="oracle_dd"),
    pytest.param(dict(learner_seats=[1, 3], opponents="naive_ismcts", worlds=3), id="naive_ismcts"),
    pytest.param(dict(learner_seats=[0], opponents="smart_ismcts", worlds=3), id="smart_ismcts"),
    pytest.param(dict(learner_seats=[2], opponents="dede", worlds=2, bidder="vilo"), id="dede"),
]
DEFAULTS = dict(learner_seats=(0, 2), opponents="heuristic", bidder="improved",
                learner_bids=True, reward="points", budget_ms=10, worlds=None)


def run_against_replays(config, num_envs, seed, steps, choose):
    """Steps a VecEnv with actions from `choose(rng, mask)` and checks every row, reward and
    done flag against replays of the same deals; returns the deals completed."""
    settings = {**DEFAULTS, **config}
    vec = VecEnv(num_envs, seed, **config)
    observations, masks = vec.reset()
    replays = [Replay(**settings) for _ in range(num_envs)]

    def check(i):
        env = replays[i].env
        assert (masks[i] == env.legal_action_mask().astype(np.int8)).all()
        assert vec.current_players()[i] == env.current_player()
        assert (observations[i] == np.asarray(env.get_observation(), np.float32)).all()

    for i, replay in enumerate(replays):
        replay.start(int(vec.deal_seeds()[i]))
        check(i)
    rng, finished = np.random.default_rng(seed), 0
    for _ in range(steps):
        actions = np.array([choose(rng, mask) for mask in masks])
        observations, rewards, dones, masks = vec.step(actions)
        for i, replay in enumerate(replays):
            reward, done, team_rewards = replay.step(int(actions[i]))
            assert (rewards[i], dones[i]) == (reward, done)
            assert tuple(vec.team_rewards()[i]) == team_rewards
            if done:
                finished += 1
                replay.start(int(vec.deal_seeds()[i]))
            check(i)
    return finished


def random_legal(rng, mask):
    return rng.choice(np.flatnonzero(mask))


@pytest.mark.parametrize("config", CONFIGS)
def test_every_row_matches_the_same_deal_played_by_an_env(config):
    steps = 12 if "oracle" in str(config) else 24 if "worlds" in config else 60
    assert run_against_replays(config, 3, 11, steps, random_legal) > 0


def test_arrays_are_the_objects_own_filled_in_place():
    vec = VecEnv(5, 1)
    observations, masks = vec.reset()
    assert observations.shape == (5, OBSERVATION) and observations.dtype == np.float32
    assert masks.shape == (5, ACTIONS) and masks.dtype == np.int8
    assert vec.num_envs == 5
    step = vec.step(np.argmax(masks, axis=1))
    assert step[0] is observations and step[3] is masks and vec.action_masks() is masks
    rewards, dones = step[1], step[2]
    assert rewards.shape == dones.shape == (5,) and dones.dtype == np.bool_
    assert vec.current_players().dtype == np.int8 and vec.team_rewards().shape == (5, 2)
    assert vec.deal_seeds().dtype == np.uint64


def test_deals_depend_on_the_seed_and_the_slot_only():
    def trajectory(vec, slot, steps=80):
        rows, (observations, masks) = [], vec.reset()
        for _ in range(steps):
            rows.append((observations[slot].copy(), int(vec.deal_seeds()[slot])))
            observations, _, _, masks = vec.step(np.argmax(masks, axis=1))
        return rows

    one, wide = trajectory(VecEnv(1, 42), 0), trajectory(VecEnv(6, 42), 0)
    assert all((a == b).all() and s == t for (a, s), (b, t) in zip(one, wide))
    wide_env = VecEnv(6, 42)
    first = trajectory(wide_env, 3)  # reset() starts the series again
    assert all((a == b).all() for (a, _), (b, _) in zip(first, trajectory(wide_env, 3)))
    assert len({int(s) for s in VecEnv(64, 42).deal_seeds()}) == 64
    assert int(VecEnv(1, 43).deal_seeds()[0]) != one[0][1]
    reseeded = VecEnv(1, 0)
    reseeded.reset(seed=42)
    assert int(reseeded.deal_seeds()[0]) == one[0][1]


@pytest.mark.parametrize("opponents,steps", [("random", 60), ("oracle_mcts", 10)])
def test_threads_change_nothing(opponents, steps):
    def run(threads):
        vec = VecEnv(7, 8, learner_seats=[1], opponents=opponents, budget_ms=1,
                     num_threads=threads)
        observations, masks = vec.reset()
        rows = [observations.copy()]
        rng = np.random.default_rng(1)
        for _ in range(steps):
            observations, rewards, dones, masks = vec.step(
                [random_legal(rng, mask) for mask in masks])
            rows += [observations.copy(), rewards.copy(), dones.copy(), vec.deal_seeds().copy()]
        return rows

    alone = run(1)
    for threads in (3, 7, 64):  # more threads than deals: one deal each
        assert all((a == b).all() for a, b in zip(alone, run(threads)))


def every_array(vec, returned):
    return [a.copy() for a in returned] + [
        vec.action_masks().copy(), vec.current_players().copy(), vec.deal_seeds().copy(),
        vec.team_rewards().copy()]


@pytest.mark.parametrize("threads", [1, 3])
def test_chosen_rows_and_deals_left_ended(threads):
    """A step of chosen rows leaves the other rows as they were, rewards and dones included;
    without autoreset an ended deal keeps the row the learner acted on, with no legal action,
    until reset(rows=...) deals the deal an autoreset would have dealt."""
    auto, held = (VecEnv(5, 2, opponents="random", num_threads=threads) for _ in range(2))
    rng, ended_seen = np.random.default_rng(3), 0
    for _ in range(120):
        rows = rng.random(5) < 0.7
        actions = [random_legal(rng, mask) for mask in auto.action_masks()]
        before = every_array(held, held.step([0] * 5, rows=np.zeros(5, bool)))
        expected = every_array(auto, auto.step(actions, rows=rows))
        got = every_array(held, held.step(actions, rows=rows, autoreset=False))
        for k, (old, new, want) in enumerate(zip(before, got, expected)):
            assert (new[~rows] == old[~rows]).all(), k  # rows left out: as they were
            if k in (1, 2, 7):  # rewards, dones, team rewards: as with autoreset
                assert (new[rows] == want[rows]).all(), k
        dones = got[2]
        ended_seen += int(dones.sum())
        assert (got[0][dones] == before[0][dones]).all() and not got[3][dones].any()
        if dones.any():
            with pytest.raises(ValueError, match="deal .* has ended"):
                held.step(actions, rows=dones)
            held.reset(rows=dones)
        # The same deals in the same places (the team rewards of the ended deals cleared).
        now, want = every_array(held, held.step([0] * 5, rows=np.zeros(5, bool))), expected
        assert all((now[k] == want[k]).all() for k in (0, 3, 4, 5, 6))
    assert ended_seen >= 5
    with pytest.raises(ValueError, match="give rows or a seed"):
        held.reset(seed=1, rows=np.ones(5, bool))
    with pytest.raises(ValueError, match="expected 5 flags"):
        held.step([0] * 5, rows=[True] * 4)


def test_illegal_or_malformed_actions_play_nothing():
    vec = VecEnv(3, 5)
    observations, masks = vec.reset()
    before = observations.copy(), masks.copy(), vec.deal_seeds().copy()
    illegal = int(np.flatnonzero(masks[1] == 0)[0])
    legal = np.argmax(masks, axis=1)
    for actions, error in [
        ([legal[0], illegal, legal[2]], ValueError),
        ([legal[0], -1, legal[2]], ValueError),
        ([legal[0], 43, legal[2]], ValueError),
        (legal[:2], ValueError),
        (np.array([legal, legal]), ValueError),
        (legal.astype(np.float64), TypeError),
        ("abc", ValueError),
    ]:
        with pytest.raises(error):
            vec.step(actions)
        assert all((a == b).all() for a, b in zip(before, (observations, masks, vec.deal_seeds())))
    vec.step(legal.astype(np.int8))  # any integer type


@pytest.mark.parametrize("kwargs,error,message", [
    (dict(num_envs=0), ValueError, "at least 1"),
    (dict(num_envs=-1), OverflowError, "out of range"),
    (dict(seed=-1), OverflowError, "out of range"),
    (dict(seed=1.5), TypeError, "seed"),
    (dict(learner_seats=[]), ValueError, "needs a seat"),
    (dict(learner_seats=[4]), ValueError, "0-3"),
    (dict(learner_seats="NS"), TypeError, "str"),
    (dict(opponents="dede_score"), ValueError,
     r"available: random, heuristic \[sees all hands\], maxi \[sees all hands\], oracle_dd"),
    (dict(opponents=3), TypeError, "agent name"),
    (dict(bidder="heuristic"), ValueError, "bidder 'heuristic'"),
    (dict(reward="score"), ValueError, "'points' or 'outcome'"),
    (dict(budget_ms=2**32), OverflowError, "out of range"),
    (dict(num_threads=0), ValueError, "at least 1"),
    (dict(num_threads=1025), OverflowError, "out of range"),
    (dict(colour="red"), TypeError, "colour"),
])
def test_bad_arguments_are_refused(kwargs, error, message):
    arguments = {"num_envs": 2, "seed": 0, **kwargs}
    with pytest.raises(error, match=message):
        VecEnv(**arguments)


def test_a_running_step_refuses_a_second_one():
    vec = VecEnv(2, 3)
    _, masks = vec.reset()

    class Reentrant:
        def __array__(self, dtype=None, copy=None):
            vec.step(np.argmax(masks, axis=1))
            return np.argmax(masks, axis=1)

    with pytest.raises(RuntimeError, match="already in use"):
        vec.step(Reentrant())
    vec.step(np.argmax(masks, axis=1))

    # A long step (tree searches play the other seats) in one thread; this thread runs while
    # it computes and finds the object in use.
    slow = VecEnv(8, 3, learner_seats=[0], opponents="oracle_mcts", budget_ms=40)
    _, slow_masks = slow.reset()
    worker = threading.Thread(target=slow.step, args=(np.argmax(slow_masks, axis=1),))
    worker.start()
    refused = []
    while worker.is_alive() and not refused:
        try:
            slow.step([])  # refused for its length when the object is free
        except RuntimeError:
            refused.append("step")
            for read in (slow.action_masks, slow.current_players, slow.deal_seeds):
                with pytest.raises(RuntimeError, match="already in use"):
                    read()
        except ValueError:
            pass
    worker.join()
    assert refused
    assert slow.action_masks() is slow_masks


def counted_run(opponents, threads, worlds):
    vec = VecEnv(6, 17, learner_seats=[0, 2], opponents=opponents, worlds=worlds,
                 num_threads=threads, budget_ms=1)
    observations, masks = vec.reset()
    rng, steps = np.random.default_rng(3), []
    for _ in range(12):
        actions = [int(rng.choice(np.flatnonzero(m))) for m in masks]
        observations, rewards, dones, masks = vec.step(actions)
        steps.append(np.concatenate([observations.ravel(), rewards, dones]))
    return np.array(steps)


@pytest.mark.parametrize("opponents,worlds", [("naive_ismcts", 2), ("smart_ismcts", 4),
                                              ("dede", 2)])
def test_a_counted_search_opponent_gives_the_same_batch_on_any_threads_and_load(opponents,
                                                                               worlds):
    alone = counted_run(opponents, 1, worlds)
    assert (counted_run(opponents, 3, worlds) == alone).all()
    # Under load: searches against the clock on four more threads meanwhile.
    load = VecEnv(8, 1, opponents="oracle_mcts", budget_ms=5, num_threads=4)
    stop = threading.Event()

    def run_load():
        masks = load.action_masks()
        while not stop.is_set():
            masks = load.step(np.argmax(masks, axis=1))[3]

    loader = threading.Thread(target=run_load)
    loader.start()
    try:
        loaded = counted_run(opponents, 2, worlds)
    finally:
        stop.set()
        loader.join()
    assert (loaded == alone).all()
    with pytest.raises(OverflowError):
        VecEnv(2, 1, opponents=opponents, worlds=-1)
