"""VecEnv with the card player network as the other seats' player: what a network decision costs
each slot at N = 64, beside one batch-1 pass of the same network, in one run on one thread.

    PYTHONPATH=build/python python3 bench/bench_vec_networks.py [--num-envs N] [--steps S]

The card player has the usual size (H = 1024, D = 415) and random weights; NS learn, picking the
first legal action, EW play with the network ("dmc:FILE") or the heuristic player, the default
bidder bids for them. A network decision costs (step time with the network - step time with the
heuristic player) / EW's cards played, which over whole deals equal the learner's (counted as
the steps at which no bid is legal). The batch-1 pass is action_dmc_with_stats's elapsed_ms
(observation, forward pass and choice).
"""
import argparse
import os
import statistics
import tempfile
import time

import numpy as np

from _mirtal import Env
from mirtal import VecEnv

ROUNDS = 5


def step_seconds(vec, steps):
    """Seconds of `steps` steps and the card actions the learner played in them."""
    _, masks = vec.reset()
    cards = 0
    began = time.perf_counter()
    for _ in range(steps):
        actions = masks.argmax(axis=1)
        cards += int((~masks[:, 32:].any(axis=1)).sum())  # no bid legal: a card to play
        _, _, _, masks = vec.step(actions)
    return time.perf_counter() - began, cards


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--num-envs", type=int, default=64)
    parser.add_argument("--steps", type=int, default=200)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "dmc.bin")
        floats = 415 * 1024 + 2 * 1024 * 1024 + 41 * 1024 + 32
        np.random.default_rng(1).uniform(-0.05, 0.05, floats).astype("<f4").tofile(path)
        network = VecEnv(args.num_envs, 1, learner_seats=(0, 2), opponents=f"dmc:{path}")
        heuristic = VecEnv(args.num_envs, 1, learner_seats=(0, 2), opponents="heuristic")
        single = Env()
        single.load_dmc_model(path)
        while single.phase() == 0:
            single.step(single.bid_improved())
        best = {"network": float("inf"), "heuristic": float("inf"), "pass": float("inf")}
        for _ in range(ROUNDS):  # in turns, so that the machine's load weighs on each alike
            seconds, network_cards = step_seconds(network, args.steps)
            best["network"] = min(best["network"], seconds)
            seconds, _ = step_seconds(heuristic, args.steps)
            best["heuristic"] = min(best["heuristic"], seconds)
            passes = [single.action_dmc_with_stats()["elapsed_ms"] * 1000 for _ in range(300)]
            best["pass"] = min(best["pass"], statistics.median(passes))
        per_decision = (best["network"] - best["heuristic"]) * 1e6 / network_cards
        print(f"VecEnv N={args.num_envs}, {args.steps} steps, EW's card player H=1024 D=415, one thread, "
              f"best of {ROUNDS} in turns:")
        print(f"  steps with the network {best['network'] * 1e3:.1f} ms, with the heuristic player "
              f"{best['heuristic'] * 1e3:.1f} ms, {network_cards} network decisions")
        print(f"  network cost per decision in the batch: {per_decision:.1f} us; batch-1 pass "
              f"(action_dmc_with_stats): {best['pass']:.1f} us; ratio {per_decision / best['pass']:.2f}x")


if __name__ == "__main__":
    main()
