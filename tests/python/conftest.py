import os
import pathlib
import random
import sys

import pytest

try:
    import mirtal  # (installed beside _mirtal by pip)
except ImportError:  # an extension built in place: the package from the source tree
    sys.path.append(str(pathlib.Path(__file__).resolve().parents[2] / "python"))

import _mirtal
import mirtal
from _mirtal import Env
from mirtal.cards import parse_card
from mirtal.deal import BIDDING, DONE, PLAYING  # noqa: F401  (the tests' phase names)


@pytest.fixture(scope="module")
def local_ray():
    """A local Ray instance of four processors (skipped without Ray), once per test module."""
    ray = pytest.importorskip("ray")
    # Workers import the package and the extension from wherever these tests found them.
    paths = [str(pathlib.Path(_mirtal.__file__).parent), str(pathlib.Path(mirtal.__file__).parents[1])]
    previous = os.environ.get("PYTHONPATH")
    os.environ["PYTHONPATH"] = os.pathsep.join([*paths, *([previous] if previous else [])])
    ray.init(num_cpus=4, include_dashboard=False, log_to_driver=False)
    yield ray
    ray.shutdown()
    if previous is None:
        del os.environ["PYTHONPATH"]
    else:
        os.environ["PYTHONPATH"] = previous


def card(text):
    """Card index from notation letters, e.g. 'Th' -> ten of hearts."""
    index = parse_card(text)
    assert index is not None, text
    return index


def seeded_hands(seed):
    deck = list(range(32))
    random.Random(seed).shuffle(deck)
    return [sorted(deck[8 * s: 8 * s + 8]) for s in range(4)]


def seeded_env(seed, dealer=None):
    rng = random.Random(seed)
    return Env.deal_with_hands(rng.randrange(4) if dealer is None else dealer, seeded_hands(seed))


def mostly_agents(env, rng):
    """The default bidder and the heuristic player, with one action in three drawn at random so
    that unusual auctions and plays come up too."""
    if rng.random() < 0.3:
        return rng.choice(env.legal_actions())
    return env.bid_improved() if env.phase() == BIDDING else env.action_heuristic_play()


def passing(env, rng):
    return 0


def creeping(env, rng):
    """Long auctions: each seat outbids by the smallest step, doubles or passes; then random play."""
    legal = env.legal_actions()
    if env.phase() == PLAYING or rng.random() < 0.2:
        return rng.choice(legal)
    return legal[1] if len(legal) > 1 and rng.random() < 0.8 else 0


def walk(seed, choose=mostly_agents, setup=None, step="step"):
    """Plays the seeded deal of `seed` to its end, yielding `(env, plays)` at every position, the
    final one included; `plays` lists the (seat, card) pairs played so far. `choose(env, rng)`
    picks each action; `setup` names a method called once the deal is made and `step` the method
    that applies each action (a search that keeps beliefs sees the deal through both)."""
    rng = random.Random(seed)
    env = seeded_env(seed)
    if setup:
        getattr(env, setup)()
    plays = []
    while True:
        yield env, tuple(plays)
        if env.is_terminal():
            return
        action = choose(env, rng)
        if env.phase() == PLAYING:
            plays.append((env.current_player(), action))
        getattr(env, step)(action)


@pytest.fixture
def env():
    return Env()
