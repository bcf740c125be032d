"""Searches in parallel threads: T threads, each with its own Env, each running the same fixed
work; throughput at T threads against T times the throughput of one thread, in one run.

    python3 bench/bench_threads.py [--max-threads N]

The work of one thread: oracle tree searches (a fixed simulation count), double-dummy solves of
each trump, and random play-outs, on its own seeded positions.
"""
import argparse
import os
import threading
import time

import _mirtal
from _mirtal import Env

WORKLOADS = {
    "action_oracle_mcts(20)": lambda env: env.action_oracle_mcts(20),
    "solve_all_suits()": lambda env: env.solve_all_suits(),
    "rollout(20000)": lambda env: env.rollout(20_000),
}


def playing_env(seed):
    env = Env()
    _mirtal._seed(env, seed)
    env.reset()
    while env.phase() == 0:  # the default bidder's auction; redeal when everyone passes
        env.step(env.bid_improved())
        if env.is_terminal():
            env.reset()
    return env


def seconds_for(threads, call, repeats):
    """Wall time for `threads` threads each making `repeats` calls on its own objects (the same
    positions in every thread, so that each does the same work)."""
    envs = [[playing_env(r) for r in range(repeats)] for _ in range(threads)]
    start = threading.Barrier(threads + 1)

    def run(mine):
        start.wait()
        for env in mine:
            call(env)

    workers = [threading.Thread(target=run, args=(mine,)) for mine in envs]
    for worker in workers:
        worker.start()
    start.wait()
    began = time.perf_counter()
    for worker in workers:
        worker.join()
    return time.perf_counter() - began


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--max-threads", type=int, default=os.cpu_count())
    parser.add_argument("--repeats", type=int, default=40, help="calls per thread")
    args = parser.parse_args()
    counts = sorted({t for t in (1, 2, 4, 8, 16, 32, 64) if t <= args.max_threads}
                    | {args.max_threads})
    print(f"{os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f}; "
          f"{args.repeats} calls per thread")
    for name, call in WORKLOADS.items():
        seconds_for(1, call, 4)  # warm up: first-use tables and storage
        one = args.repeats / seconds_for(1, call, args.repeats)
        cells = [f"T=1 {one:,.0f} calls/s"]
        for threads in counts[1:]:
            rate = threads * args.repeats / seconds_for(threads, call, args.repeats)
            cells.append(f"T={threads} {rate:,.0f} calls/s ({rate / (threads * one):.2f} x T)")
        print(f"{name}: " + "; ".join(cells))


if __name__ == "__main__":
    main()
