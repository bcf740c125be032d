import random

import pytest

from _mirtal import Env

SUITS = "shdc"
RANKS = "789JQKTA"


def card(text):
    """Card index from notation letters, e.g. 'Th' -> ten of hearts."""
    return SUITS.index(text[1]) * 8 + RANKS.index(text[0])


def seeded_hands(seed):
    deck = list(range(32))
    random.Random(seed).shuffle(deck)
    return [sorted(deck[8 * s: 8 * s + 8]) for s in range(4)]


def play_to_end(env, rng, stop=None):
    """Random legal actions until the deal ends (or `stop(env)` is true); returns the step results."""
    results = []
    while not env.is_terminal() and not (stop and stop(env)):
        results.append(env.step(rng.choice(env.legal_actions())))
    return results


def seeded_env(seed, dealer=None):
    rng = random.Random(seed)
    return Env.deal_with_hands(rng.randrange(4) if dealer is None else dealer, seeded_hands(seed))


@pytest.fixture
def env():
    return Env()
