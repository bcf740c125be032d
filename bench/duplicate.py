"""Strength of the information-set tree searches in duplicate: every seeded deal is played twice
with the sides swapping seats, both sides bidding with the default bidder; the figure is side A's
mean score per deal minus side B's, with its 95% confidence interval over the deal pairs.

    PYTHONPATH=build/dev/python:python python bench/duplicate.py --deals 1000 --jobs 6

The matches: smart IS-MCTS against the heuristic player (which reads every hand), and smart
against naive IS-MCTS at the same budget. The budgets are wall-clock time: figures from a loaded
machine are weaker for both sides alike, and no two runs are equal.
"""
import argparse
import sys

from mirtal import arena

MATCHES = [("smart_ismcts", "heuristic"), ("smart_ismcts", "naive_ismcts")]


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--deals", type=int, default=1000, help="deal pairs per match")
    parser.add_argument("--budget", type=int, default=50, help="search budget in ms (full hand)")
    parser.add_argument("--jobs", type=int, default=1, help="processes")
    parser.add_argument("--seed", type=int, default=0)
    parser.add_argument("--match", choices=[f"{a}-{b}" for a, b in MATCHES], action="append",
                        help="play only these matches")
    args = parser.parse_args()
    for a, b in MATCHES:
        if args.match and f"{a}-{b}" not in args.match:
            continue
        match = arena.Match(a, b, args.deals, args.seed, "improved", args.budget)
        summary = arena.run(match, args.jobs, arena.progress_bar(args.deals))
        print(arena.table(summary), flush=True)
        print(file=sys.stderr)


if __name__ == "__main__":
    main()
