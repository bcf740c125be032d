"""A seeded random driver over the whole Env surface.

Random methods get random arguments: wrong types, huge and negative integers, sequences of
every length, objects whose __index__ or __getitem__ re-enters the object or raises. Images
and notation lines of the positions reached are mutated and restored, then every agent runs
on the result. Every call must return or raise one of the documented exception kinds, and
the object must stay usable and consistent.

The default run is short; MIRTAL_FUZZ_ROUNDS=<n> runs n rounds (default 150) and
MIRTAL_FUZZ_SEED=<s> picks another seed.
"""
import functools
import inspect
import os
import random

import numpy as np

import _mirtal
from _mirtal import Env

ROUNDS = int(os.environ.get("MIRTAL_FUZZ_ROUNDS", "150"))
SEED = int(os.environ.get("MIRTAL_FUZZ_SEED", "20261218"))

DOCUMENTED = (TypeError, OverflowError, ValueError, RuntimeError, OSError)
# Internal errors that the documented calls may raise: a finished deal stepped, no action to
# draw from, a card name asked for an index above 31, a network loader given a hidden width of 0.
INTERNAL_MESSAGES = ("Cannot step a terminal state", "cannot sample empty range", "card index out of range",
                     "hidden=0 defines no network layout")
# Parameters whose valid values set a budget: only small valid values, so that a call ends soon.
BUDGETS = {"time_ms", "n"}
# Full double-dummy solves: called now and then only, to keep the run short.
EXPENSIVE = {"solve_all_suits", "action_oracle_dd"}
NAMES = [name for name in dir(Env) if not name.startswith("_")]
# Calls that replace the position rather than answer on it.
NOT_AGENTS = {"reset", "set_phase_playing"}


class Raised(Exception):
    """What the fuzzer's own hostile objects raise; it must reach the caller unchanged."""


@functools.lru_cache(maxsize=None)
def parameters(name):
    return [p for p in inspect.signature(getattr(Env, name)).parameters if p != "self"]


def call_safely(function, *args, **kwargs):
    """The call's result, or None when it raised an exception of a documented kind."""
    try:
        return function(*args, **kwargs)
    except (*DOCUMENTED, Raised):
        return None
    except _mirtal._InternalError as error:
        assert str(error).startswith(INTERNAL_MESSAGES), repr(error)
        return None


class Driver:
    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.env = Env()

    # Hostile arguments -----------------------------------------------------------------

    def reenter(self):
        """Calls a random method of the object it is being converted for."""
        name = self.rng.choice([n for n in NAMES if n not in EXPENSIVE])
        call_safely(getattr(self.env, name), *[self.rng.randrange(4) if p in BUDGETS else self.small_int()
                                                for p in parameters(name)])

    def integer_like(self, values=(0, 1, 3, 40, 255, 256, -1)):
        driver, value, mode = self, self.rng.choice(values), self.rng.randrange(3)

        class IntegerLike:
            def __index__(self):
                if mode == 0:
                    driver.reenter()
                if mode == 1:
                    raise Raised("__index__")
                return value
        return IntegerLike()

    def sequence_like(self):
        driver, length, mode = self, self.rng.randrange(90), self.rng.randrange(3)

        class SequenceLike:
            def __len__(self):
                return length

            def __getitem__(self, i):
                if not 0 <= i < length:
                    raise IndexError(i)
                if mode == 0:
                    driver.reenter()
                if mode == 1 and i == length // 2:
                    raise Raised("__getitem__")
                return driver.rng.randrange(256)
        return SequenceLike()

    def small_int(self):
        return self.rng.choice([0, 1, 2, 3, 4, 7, 31, 32, 42, 43, 255])

    def integer(self):
        return self.rng.choice([self.small_int(), -1, 256, 65535, 65536, 2**31, 2**32 - 1, 2**32,
                                2**63, -2**63 - 1, 2**100, True, np.uint8(5), np.int64(-3)])

    def sequence(self):
        length = self.rng.choice([0, 1, 3, 4, 5, 8, 83, 84, 85, 200])
        items = [self.rng.choice([self.small_int(), self.rng.randrange(256), -1, 256, "x", None, 1.5,
                                  [1, 2]]) if self.rng.random() < 0.1 else self.rng.randrange(33)
                 for _ in range(length)]
        return self.rng.choice([items, tuple(items), [items[i:i + 8] for i in range(0, length, 8)],
                                bytes(x & 0xFF for x in items if isinstance(x, int)), self.sequence_like()])

    def argument(self, parameter):
        kind = self.rng.random()
        if parameter in BUDGETS:
            return self.rng.choice([0, 1, 2, 3, -1, 2**32, 2**64, 1.0, "1", None, self.integer_like((0, 2, -1))])
        if kind < 0.45:
            return self.integer()
        if kind < 0.7:
            return self.sequence()
        if kind < 0.8:
            return self.rng.choice([self.integer_like(), self.sequence_like()])
        return self.rng.choice([None, 1.5, "", "N:-/-/-/- - 0", self.env.to_cfn(), b"\x00" * 84, object(),
                                float("nan"), [], [[]] * 4, self.env])

    # Calls ----------------------------------------------------------------------------

    def random_call(self):
        name = self.rng.choice(NAMES)
        if name in EXPENSIVE and self.rng.random() > 0.02:
            return
        names = parameters(name)
        args = [self.argument(p) for p in names]
        kwargs = {}
        shape = self.rng.random()
        if shape < 0.2 and names:
            kwargs = dict(zip(names, args))
            args = []
        elif shape < 0.25:
            args.append(self.integer())  # one argument too many
        elif shape < 0.3 and args:
            args.pop()  # one too few
        elif shape < 0.32:
            kwargs = {"unknown": 1}
        result = call_safely(getattr(self.env, name), *args, **kwargs)
        if name in ("deal_with_hands", "from_cfn") and isinstance(result, Env):
            self.env = result

    def run_agents(self):
        """Every method that reads the position with at most a budget: the agents, readers and
        set-up calls of the searches (at most 700 simulations or a millisecond each)."""
        env = self.env
        timed = []
        for name in NAMES:
            budgets = parameters(name)
            if name in EXPENSIVE | NOT_AGENTS or not set(budgets) <= BUDGETS:
                continue
            if "time_ms" in budgets:
                timed.append(name)
            else:
                call_safely(getattr(env, name), *[int(self.rng.random() < 0.2) for _ in budgets])
        # A timed search takes a millisecond or more whatever its budget: one in some passes.
        if timed and self.rng.random() < 0.3:
            call_safely(getattr(env, self.rng.choice(timed)), int(self.rng.random() < 0.5))
        for seat in range(4):
            call_safely(env.evaluate_hand, seat)
        if sum(len(hand) for hand in env.get_hands()) <= 16:
            call_safely(env.action_oracle_dd)
        if self.rng.random() < 0.003:
            call_safely(env.solve_all_suits)

    def play_on(self):
        """Steps with the agents' choices (or random legal actions) to the end of the deal."""
        for _ in range(128):
            legal = self.env.legal_actions()
            if not legal:
                return
            self.run_agents()
            self.env.step(self.rng.choice(legal))
        raise AssertionError("a deal that does not end: " + self.env.to_cfn())

    def mutated_image(self):
        image = bytearray(self.env.get_state_bytes())
        for _ in range(self.rng.choice([1, 1, 2, 3, 8])):
            image[self.rng.randrange(84)] = self.rng.choice([0, 1, 2, 3, 4, 8, 25, 31, 32, 254, 255,
                                                             self.rng.randrange(256)])
        call_safely(self.env.set_state_bytes, bytes(image))
        if bytes(self.env.get_state_bytes()) == image:  # accepted
            self.play_on()

    def mutated_line(self):
        line = list(self.env.to_cfn())
        for _ in range(self.rng.choice([1, 2, 4])):
            i = self.rng.randrange(len(line) + 1)
            edit = self.rng.randrange(3)
            if edit == 0 and i < len(line):
                del line[i]
            else:
                line[i:i + edit - 1] = [self.rng.choice("NESW:/.- sdhc789JQKTAxp0123456+bid:é")]
        env = call_safely(Env.from_cfn, "".join(line))
        if env is not None:
            self.env = env
            self.play_on()

    def check_usable(self):
        env = self.env
        image = env.get_state_bytes()
        env.set_state_bytes(image)  # every image the object gives back is accepted
        assert (env.get_state_bytes() == image).all()
        observation = env.get_observation()
        # Within 0..1, but for the points: overlapping analysis hands can score a card twice.
        shares = {np.float32(points) / np.float32(252) for points in env.get_points()}
        assert len(observation) == 415, env.to_cfn()
        assert all(0.0 <= x <= 1.0 or np.float32(x) in shares for x in observation), env.to_cfn()
        legal = env.legal_actions()
        assert legal == sorted(legal) and env.is_terminal() == (env.phase() == 2)
        assert env.phase() != 2 or not legal
        assert len(env.get_bid_history()) <= 64
        repr(env)
        # A written line reads back to itself, when it reads (overlapping analysis hands do not).
        line = env.to_cfn()
        back = call_safely(Env.from_cfn, line)
        assert back is None or back.to_cfn() == line, line

    def round(self):
        for _ in range(10):
            self.random_call()
            self.check_usable()
        step = self.rng.randrange(4)
        if step == 0:
            self.mutated_image()
        elif step == 1:
            self.mutated_line()
        elif step == 2:
            call_safely(self.env.reset)
            self.play_on()
        self.check_usable()


def test_every_call_returns_or_raises_a_documented_error():
    driver = Driver(SEED)
    for _ in range(ROUNDS):
        driver.round()
