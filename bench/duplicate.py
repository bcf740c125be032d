"""Strength of the information-set searches in duplicate: every seeded deal is played twice with
the sides swapping seats, both sides bidding with the default bidder; the figure is side A's mean
score per deal minus side B's, with its 95% confidence interval over the deal pairs.

    PYTHONPATH=build/dev/python:python python bench/duplicate.py --deals 1000 --jobs 6

The matches: smart IS-MCTS against the heuristic player (which reads every hand), and smart
against naive IS-MCTS at the same budget (50 ms); IS-DD against the heuristic player and against
smart IS-MCTS, and IS-DD drawing from a belief network (--belief-net FILE; the match is left out
without one) against IS-DD without (100 ms). The budgets are wall-clock time: figures from a
loaded machine are weaker for both sides alike, and no two runs are equal.
"""
import argparse
import sys

from mirtal import arena

# (side A, side B, budget in ms for a full hand)
MATCHES = [("smart_ismcts", "heuristic", 50), ("smart_ismcts", "naive_ismcts", 50),
           ("dede", "heuristic", 100), ("dede", "smart_ismcts", 100), ("dede_nn", "dede", 100)]


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--deals", type=int, default=1000, help="deal pairs per match")
    parser.add_argument("--budget", type=int, help="search budget in ms (full hand) for every match")
    parser.add_argument("--jobs", type=int, default=1, help="processes")
    parser.add_argument("--seed", type=int, default=0)
    parser.add_argument("--match", choices=[f"{a}-{b}" for a, b, _ in MATCHES], action="append",
                        help="play only these matches")
    parser.add_argument("--belief-net", help="weight file of the belief network IS-DD draws from")
    args = parser.parse_args()
    for a, b, budget in MATCHES:
        if args.match and f"{a}-{b}" not in args.match:
            continue
        if a == "dede_nn":
            if not args.belief_net:
                continue
            a = f"dede_nn:{args.belief_net}"
        match = arena.Match(a, b, args.deals, args.seed, "improved", args.budget or budget)
        summary = arena.run(match, args.jobs, arena.progress_bar(args.deals))
        print(arena.table(summary), flush=True)
        print(file=sys.stderr)


if __name__ == "__main__":
    main()
