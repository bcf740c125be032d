"""Golden playthroughs: seeded deals recorded step by step (notation line, legal actions, a
digest of the observation, the reward). `python3 tests/python/playthrough.py` rewrites the file;
do it only when a change of behaviour is intended, and say why in the commit."""
import hashlib
import pathlib
import random
import struct

from _mirtal import Env

GOLDEN = pathlib.Path(__file__).with_name("golden") / "playthroughs.txt"
SEEDS = range(6)


def digest(observation):
    return hashlib.sha256(struct.pack("<415f", *observation)).hexdigest()[:16]


def playthrough(seed):
    rng = random.Random(seed)
    deck = list(range(32))
    rng.shuffle(deck)
    env = Env.deal_with_hands(seed % 4, [sorted(deck[8 * s:8 * s + 8]) for s in range(4)])
    lines = [f"deal {seed}"]
    observation, reward, legal, done = env.get_observation(), 0.0, env.legal_actions(), False
    while True:
        lines.append(f"{env.to_cfn()} | {' '.join(map(str, legal))} | {digest(observation)} | {reward:g}")
        if done:
            return lines
        # Mostly the agents, sometimes a random legal action, so that unusual auctions appear too.
        if rng.random() < 0.3:
            action = rng.choice(legal)
        else:
            action = env.bid_improved() if env.phase() == 0 else env.action_heuristic_play()
            if action not in legal:
                action = legal[0]
        observation, reward, done, legal = env.step(action)


def record():
    return "\n".join(line for seed in SEEDS for line in playthrough(seed)) + "\n"


if __name__ == "__main__":
    GOLDEN.write_text(record())
    print(f"wrote {GOLDEN}")
