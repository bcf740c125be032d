"""Golden playthroughs: seeded deals played by the agents, recorded position by position: the
notation line, the legal actions, the observation as its nonzero entries (index=value), then the
action taken (and by whom) with the reward it brought.

`python3 tests/python/playthrough.py` rewrites the file (with the extension on the path); do it
only when a change of behaviour is intended, and say why in the commit."""
import pathlib
import random

import numpy as np

from _mirtal import Env

GOLDEN = pathlib.Path(__file__).with_name("golden") / "playthroughs.txt"
SEEDS = range(6)
BIDDERS = ["bid_improved", "bid_improved_v1", "bid_vilo", "bid_razez_aruv", "bid_roveruzu", "bid_maxi"]


def sparse(observation):
    return " ".join(f"{i}={np.format_float_positional(np.float32(x), trim='-')}"
                    for i, x in enumerate(observation) if x)


def chooser(seed, seat, env, rng):
    """The agent that acts for `seat`: a bidder by seat and deal; in play, the heuristic player for
    one team and the maxi player for the other, the exact solver for everyone once three tricks
    remain; and now and then a random legal action, so that unusual auctions appear too."""
    if rng.random() < 0.3:
        return "random"
    if env.phase() == 0:
        return BIDDERS[(seat + seed) % len(BIDDERS)]
    if len(env.get_played_cards()) >= 20:
        return "action_oracle_dd"
    return "action_heuristic_play" if (seat + seed) % 2 == 0 else "action_maxi_play"


def playthrough(seed):
    rng = random.Random(seed)
    deck = list(range(32))
    rng.shuffle(deck)
    env = Env.deal_with_hands(seed % 4, [sorted(deck[8 * s:8 * s + 8]) for s in range(4)])
    lines = [f"deal {seed}"]
    observation, legal, done = env.get_observation(), env.legal_actions(), False
    while True:
        lines += [env.to_cfn(), "  legal " + " ".join(map(str, legal)), "  observation " + sparse(observation)]
        if done:
            return lines + ["  done"]
        agent = chooser(seed, env.current_player(), env, rng)
        action = rng.choice(legal) if agent == "random" else getattr(env, agent)()
        observation, reward, done, legal = env.step(action)
        lines.append(f"  action {action} by {agent}, reward {reward:g}")


def record():
    return [line for seed in SEEDS for line in playthrough(seed)]


if __name__ == "__main__":
    GOLDEN.write_text("\n".join(record()) + "\n")
    print(f"wrote {GOLDEN}")
