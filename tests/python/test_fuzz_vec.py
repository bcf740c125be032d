"""A seeded random driver over VecEnv and the package's environments, as a hostile caller
would use them: returned arrays resized, re-stated, reshaped, retyped and overwritten; actions
of every type, length and value, rewritten by a second thread during the call; odd num_envs
and num_threads; timer interrupts in the middle of calls; pickles and copies in every state.
Steps of chosen rows, steps without autoreset and resets of chosen rows, given row flags of
every type and length, rewritten during the call. Every call must return or raise a documented
exception kind, and each object must stay consistent: its masks name legal actions (none only
for a deal that ended without autoreset, which refuses a step until its row is reset), a step
of legal actions plays, a copy continues exactly as the original.

MIRTAL_FUZZ_ROUNDS=<n> runs n rounds (default 60) and MIRTAL_FUZZ_SEED=<s> picks another seed.
"""
import copy
import os
import pickle
import random
import signal
import threading

import numpy as np
import pytest

from mirtal import VecEnv
from mirtal import pettingzoo as mpz
from mirtal.gymnasium import CoincheEnv

ROUNDS = int(os.environ.get("MIRTAL_FUZZ_ROUNDS", "60"))
SEED = int(os.environ.get("MIRTAL_FUZZ_SEED", "20261230"))
DOCUMENTED = (TypeError, OverflowError, ValueError, RuntimeError, KeyboardInterrupt)
PLAYERS = ["random", "heuristic", "maxi", "oracle_mcts"]
BIDDERS = ["improved", "improved_v1", "vilo", "razez_aruv", "roveruzu", "maxi"]


def legal_actions(masks):
    return np.argmax(masks, axis=1)


class VecDriver:
    def __init__(self, rng):
        self.rng = rng
        self.vec = self.make()

    def make(self):
        rng = self.rng
        kwargs = dict(learner_seats=rng.sample(range(4), rng.randint(1, 4)),
                      opponents=rng.choice(PLAYERS), bidder=rng.choice(BIDDERS),
                      learner_bids=rng.random() < 0.8, reward=rng.choice(["points", "outcome"]),
                      budget_ms=1, num_threads=rng.choice([1, 2, 3, 7, 65]))
        return VecEnv(rng.choice([1, 2, 3, 5, 17, 64]), rng.randrange(2**63), **kwargs)

    def masks(self):
        return self.vec.action_masks().copy()

    def ended(self):
        """The rows of deals that ended in a step without autoreset: no legal action."""
        return ~self.masks().any(axis=1)

    # Hostile handling of the returned arrays ---------------------------------------------

    def abuse_an_array(self):
        rng = self.rng
        array = rng.choice([self.vec.action_masks, self.vec.current_players, self.vec.deal_seeds,
                            self.vec.team_rewards])()
        how = rng.randrange(6)
        try:
            if how == 0:
                array.resize((rng.randrange(3),), refcheck=False)
            elif how == 1:
                array.__setstate__((1, (1,), np.dtype("i1"), False, b"\x00"))
            elif how == 2:
                array.shape = (array.size,)
            elif how == 3:
                array.dtype = np.uint8
            elif how == 4:
                array.flags.writeable = False
            else:  # the object's rows: wrong until the next call writes them again
                array[...] = rng.choice([0, 1, -1, 127])
                self.vec.reset()
        except (ValueError, AttributeError, TypeError, OverflowError):
            pass

    def hostile_actions(self):
        rng, n = self.rng, self.vec.num_envs
        legal = legal_actions(self.masks())
        return rng.choice([
            legal[: rng.randrange(n + 1)], np.full(n, rng.choice([-1, 43, 200, 2**40])),
            legal.astype(rng.choice([np.int8, np.uint64, np.float32])), legal.tolist() + [0],
            "abc", None, [[0] * n], legal[::-1].copy(), np.lib.stride_tricks.as_strided(legal, (n,), (0,)),
        ])

    def hostile_rows(self):
        rng, n = self.rng, self.vec.num_envs
        live = ~self.ended()
        return rng.choice([
            live[: rng.randrange(n)], live.tolist() + [True], live.astype(np.int8),
            live.astype(np.float32), "abc", [[True] * n], np.zeros(n, bool), np.ones(n, bool),
            live.view(np.uint8) * 3, np.lib.stride_tricks.as_strided(live, (n,), (0,)),
        ])

    # Calls ---------------------------------------------------------------------------------

    def step_legal(self, rewrite=False):
        """Legal actions for the live rows, the ended ones (if any) reset first or left out."""
        rng = self.rng
        ended = self.ended()
        rows = None
        if ended.any():
            if rng.random() < 0.5:
                self.vec.reset(rows=ended.copy())
            else:
                rows = ~ended
        actions = legal_actions(self.masks())
        stop = threading.Event()

        def rewriter():
            while not stop.is_set():
                actions[:] = 200
                if rows is not None:
                    rows[:] = True  # the ended rows chosen: refused if read now

        writer = threading.Thread(target=rewriter) if rewrite else None
        if writer:
            writer.start()
        try:
            self.vec.step(actions, rows=rows, autoreset=rng.random() < 0.7)
        except ValueError:
            assert rewrite, "legal actions refused"
        finally:
            stop.set()
            if writer:
                writer.join()

    def interrupted(self, call):
        previous = signal.signal(signal.SIGALRM, signal.default_int_handler)
        signal.setitimer(signal.ITIMER_REAL, self.rng.choice([0.0005, 0.002, 0.01]))
        try:
            call()
        except KeyboardInterrupt:
            return True
        finally:
            signal.setitimer(signal.ITIMER_REAL, 0)
            signal.signal(signal.SIGALRM, previous)
        return False

    def round(self):
        rng = self.rng
        move = rng.randrange(10)
        if move == 0:
            self.vec = self.make()
        elif move == 1:
            self.abuse_an_array()
        elif move == 2:
            try:  # some happen to be legal
                if rng.random() < 0.5:
                    self.vec.step(self.hostile_actions())
                else:
                    self.vec.step(legal_actions(self.masks()), rows=self.hostile_rows(),
                                  autoreset=rng.choice([False, 0, "", None, 1]))
            except DOCUMENTED:
                pass
            try:
                self.vec.reset(rows=self.hostile_rows(), seed=rng.choice([None, None, 3]))
            except DOCUMENTED:
                pass
        elif move == 3:
            try:
                self.vec.reset(seed=rng.choice([None, 0, 5, -1, 2**63, "x", 1.5]))
            except (TypeError, OverflowError):
                pass
        elif move == 4:
            with pytest.raises(TypeError):
                pickle.dumps(self.vec)
        elif move == 5:
            # Stopped inside a step, the deals are part played until a reset; stopped between
            # two steps, nothing is.
            if self.interrupted(lambda: [self.step_legal() for _ in range(50)]):
                try:
                    self.step_legal()
                except RuntimeError as error:
                    assert "call reset" in str(error)
                    self.vec.reset()
        else:
            self.step_legal(rewrite=move == 6)
        self.check()

    def check(self):
        vec, n = self.vec, self.vec.num_envs
        masks = vec.action_masks()
        assert masks.shape == (n, 43) and masks.dtype == np.int8
        assert ((masks == 0) | (masks == 1)).all()
        ended = ~masks.any(axis=1)
        if ended.any():
            with pytest.raises(ValueError, match="has ended"):
                vec.step(np.zeros(n, np.int64), rows=ended)
        assert vec.current_players().shape == (n,) and vec.deal_seeds().shape == (n,)


def test_vec_env_survives_a_hostile_caller():
    driver = VecDriver(random.Random(SEED))
    for _ in range(ROUNDS):
        driver.round()


# The package's environments: random and illegal actions, copies and pickles at every point;
# each copy must continue exactly as the original does.

def random_action(rng, mask):
    legal = np.flatnonzero(mask)
    roll = rng.random()
    if roll < 0.03 or not len(legal):
        return rng.choice([99, -1, "x", None, 1.5, 43])
    return int(rng.choice(legal))


def clone(rng, env):
    return pickle.loads(pickle.dumps(env)) if rng.random() < 0.5 else copy.deepcopy(env)


def pettingzoo_trace(game, rng, steps):
    trace = []
    for _ in range(steps):
        if not game.agents:  # every agent has taken its last (dead) step
            break
        agent = game.agent_selection
        observation, reward, termination, truncation, _ = game.last()
        trace.append((agent, observation["observation"].tobytes(), reward, termination))
        game.step(None if termination or truncation else random_action(rng, observation["action_mask"]))
    return trace


def gymnasium_trace(env, rng, steps):
    trace, info = [], env._view()[1]
    for _ in range(steps):
        try:
            observation, reward, terminated, _, info = env.step(random_action(rng, info["action_mask"]))
        except RuntimeError:  # the episode is over
            observation, info = env.reset()
            reward, terminated = None, None
        except (TypeError, ValueError):
            continue
        trace.append((observation.tobytes(), reward, terminated))
    return trace


def copies_continue_exactly(rng, env, trace, steps):
    """Copied (or not) before its first reset, played a while, copied: both go on alike."""
    if rng.random() < 0.2:
        env = clone(rng, env)
    env.reset(seed=rng.randrange(2**32))
    trace(env, rng, rng.randrange(steps))
    twin, seed = clone(rng, env), rng.randrange(2**32)
    assert trace(env, random.Random(seed), steps) == trace(twin, random.Random(seed), steps)


def test_package_environments_copy_exactly_in_every_state():
    rng = random.Random(SEED)
    for _ in range(ROUNDS):
        game = mpz.env(render_mode="ansi") if rng.random() < 0.5 else mpz.raw_env()
        copies_continue_exactly(rng, game, pettingzoo_trace, 40)
        single = CoincheEnv(learner=rng.choice(["N", "E", "NS", "EW"]), partner="random",
                            opponents=rng.choice(["random", "heuristic"]))
        copies_continue_exactly(rng, single, gymnasium_trace, 30)
