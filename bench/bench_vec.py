"""VecEnv decisions per second at N = 1, 64 and 1024 deals, beside a Python loop of Env.step
with np.asarray of its observation doing the same work, in one run on one thread.

    python3 bench/bench_vec.py [--decisions D]

Two settings: self-play (the learner plays every seat: one Env.step per decision) and the
NS team learning against the heuristic player and the default bidder (the loop then also asks
the Env for the other seats' moves). Both sides pick the first legal action; the VecEnv side
counts the argmax over its mask array that picks it. Then the Gymnasium vector
environment over it (copy=False) in each autoreset mode, at N = 1024 against the heuristic
player: the next-step mode deals the ended rows in a second call. Last, the tree search playing
the other seats, the batch stepped on 1 to 8 threads.
"""
import argparse
import time

import numpy as np

import _mirtal
from _mirtal import Env
from mirtal import VecEnv
from mirtal.vector import AutoresetMode, CoincheVectorEnv

ALL_SEATS, NS = (0, 1, 2, 3), (0, 2)


def python_loop(learner_seats, decisions):
    """Seconds for `decisions` learner decisions, each with its observation as an array."""
    env = Env()
    _mirtal._seed(env, 1)
    observation, legal = env.reset()
    began = time.perf_counter()
    for _ in range(decisions):
        array = np.asarray(observation, np.float32)  # noqa: F841 (what a learner reads)
        observation, _, done, legal = env.step(legal[0])
        while not done and env.current_player() not in learner_seats:
            move = env.bid_improved() if env.phase() == 0 else env.action_heuristic_play()
            observation, _, done, legal = env.step(move)
        if done:
            observation, legal = env.reset()
    return time.perf_counter() - began


def vec_loop(learner_seats, num_envs, decisions, **settings):
    vec = VecEnv(num_envs, 1, learner_seats=learner_seats, **settings)
    _, masks = vec.reset()
    steps = max(1, decisions // num_envs)
    began = time.perf_counter()
    for _ in range(steps):
        _, _, _, masks = vec.step(masks.argmax(axis=1))
    return (time.perf_counter() - began) / (steps * num_envs)


def vector_loop(mode, num_envs=1024, decisions=400_000):
    """Seconds per decision of CoincheVectorEnv in `mode`; with autoreset disabled the loop
    resets the ended rows itself, as a user of that mode does."""
    envs = CoincheVectorEnv(num_envs, opponents="heuristic", copy=False, autoreset_mode=mode)
    _, info = envs.reset(seed=1)
    steps = max(1, decisions // num_envs)
    began = time.perf_counter()
    for _ in range(steps):
        masks = info["action_mask"]
        _, _, terminated, _, info = envs.step(masks.argmax(axis=1))
        if mode == AutoresetMode.DISABLED and terminated.any():
            _, info = envs.reset(options={"reset_mask": terminated})
    return (time.perf_counter() - began) / (steps * num_envs)


def row_copy(num_envs=1024, repeats=2000):
    """Seconds per observation row for a plain copy of N x 415 float32 rows."""
    source, target = np.ones((num_envs, 415), np.float32), np.empty((num_envs, 415), np.float32)
    began = time.perf_counter()
    for _ in range(repeats):
        np.copyto(target, source)
    return (time.perf_counter() - began) / (repeats * num_envs)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--decisions", type=int, default=400_000)
    args = parser.parse_args()
    for label, seats in (("self-play", ALL_SEATS), ("NS against heuristic", NS)):
        python_loop(seats, 2000)  # warm up
        loop = python_loop(seats, args.decisions) / args.decisions
        cells = [f"Python loop {1e6 * loop:.2f} us ({1 / loop:,.0f}/s)"]
        for n in (1, 64, 1024):
            vec = vec_loop(seats, n, args.decisions)
            cells.append(f"N={n} {1e6 * vec:.3f} us ({1 / vec:,.0f}/s, {loop / vec:.1f} x)")
        print(f"{label}, per decision: " + "; ".join(cells))
    print(f"a copy of the observation rows alone (N = 1024): {1e6 * row_copy():.3f} us per row")
    bare = vec_loop(NS, 1024, args.decisions)
    cells = [f"VecEnv {1e6 * bare:.3f} us"]
    for mode in AutoresetMode:
        cost = vector_loop(mode, decisions=args.decisions)
        cells.append(f"{mode.value} {1e6 * cost:.3f} us ({cost / bare:.2f} x)")
    print("CoincheVectorEnv(copy=False), N=1024 against heuristic, per decision: "
          + "; ".join(cells))
    # Searches in the other seats: the step on several threads.
    searching = dict(opponents="oracle_mcts", budget_ms=1)
    one = vec_loop(NS, 64, 640, **searching)
    cells = [f"1 thread {1 / one:,.0f}/s"]
    for threads in (2, 4, 8):
        many = vec_loop(NS, 64, 640, num_threads=threads, **searching)
        cells.append(f"{threads} threads {1 / many:,.0f}/s ({one / many / threads:.2f} x T)")
    print("NS against oracle_mcts(1), N=64, decisions: " + "; ".join(cells))


if __name__ == "__main__":
    main()
