"""Strength of dede_score, IS-DD playing for the deal score, in duplicate (see bench/duplicate.py):
head to head against dede at equal time per card, against the heuristic player (which reads every
hand) at growing budgets, dede_infer (worlds weighted by the play so far) against dede, and the
same for dede_score_nn (worlds drawn from the belief network) and dede_mu (the next card one
card for all the worlds that show the same play) beside dede_score. --solve-from N plays variants that
solve worlds exactly from N cards left down (32: always, 0: never) and play them out above;
--play-miss F variants that weigh each world by the likelihood of the play so far in it.

    PYTHONPATH=build/dev/python:python python bench/score_dd_strength.py --deals 2000 --jobs 5 \
        --match dede_score_nn-heuristic@10 --match dede_score_nn-heuristic@50
    ... --match dede_score_nn-heuristic@10 --worlds 10 --worlds 80   (strength by count)

The budgets are wall-clock time: figures from a loaded machine are weaker for both sides alike,
and no two runs are equal.
"""
import argparse
import functools
import sys

import _mirtal
from mirtal import agents, arena

# (side A, side B, budget in ms for a full hand)
MATCHES = [("dede_score", "dede", 10), ("dede_score", "dede", 50),
           ("dede_score", "heuristic", 10), ("dede_score", "heuristic", 50),
           ("dede_score", "heuristic", 200), ("dede_infer", "dede", 10), ("dede_infer", "dede", 50),
           ("dede_score_nn", "dede", 10), ("dede_score_nn", "dede", 50),
           ("dede_score_nn", "heuristic", 10), ("dede_score_nn", "heuristic", 50),
           ("dede_score_nn", "heuristic", 200), ("dede_score_nn", "dede_score", 10),
           ("dede_score_nn", "dede_nn", 10), ("dede_mu", "dede_score", 10),
           ("dede_mu", "dede_score", 50)]


def variant(solve_from: int | None, play_miss: float | None, early: str | None) -> str:
    """Registers the agent that solves from `solve_from` cards left, weighs worlds with
    `play_miss` and values them as `early` says before that (None: the agent's own choice);
    its name."""
    options = {}
    if solve_from is not None:
        options["solve_from_cards"] = solve_from
    if play_miss is not None:
        options["play_miss"] = play_miss
    if early is not None:
        options["before_solving"] = early
    if not options:
        return "dede_score"
    suffix = "".join(f"_{key[0]}{str(value)[0] if key == 'before_solving' else value}"
                     for key, value in options.items())
    name, function = f"dede_score{suffix}", f"_dede_score{suffix}".replace(".", "_")
    # Worker processes are forked from this one and inherit the registration.
    setattr(_mirtal, function, functools.partial(_mirtal._dede_score, **options))
    base = agents.PLAYERS["dede_score"]
    agents.PLAYERS[name] = agents.AgentInfo(**{**base.__dict__, "name": name, "method": function})
    return name


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--deals", type=int, default=1000, help="deal pairs per match")
    parser.add_argument("--jobs", type=int, default=1, help="processes")
    parser.add_argument("--seed", type=int, default=0)
    parser.add_argument("--match", choices=[f"{a}-{b}@{ms}" for a, b, ms in MATCHES],
                        action="append", help="play only these matches (A-B@budget)")
    parser.add_argument("--solve-from", type=int, action="append",
                        help="variants solving from this many cards left (default: the agent's)")
    parser.add_argument("--play-miss", type=float, action="append",
                        help="variants weighing worlds by the play so far with this factor")
    parser.add_argument("--before-solving", choices=["played out", "contract solved"],
                        action="append", help="variants valuing worlds so before solving them")
    parser.add_argument("--worlds", type=int, action="append",
                        help="play the chosen matches at this count of worlds per card instead "
                             "of their time budget (reproducible: strength by count)")
    args = parser.parse_args()
    variants = [variant(n, m, e) for n in args.solve_from or [None]
                for m in args.play_miss or [None] for e in args.before_solving or [None]]
    for side_a, b, budget in MATCHES:
        if args.match and f"{side_a}-{b}@{budget}" not in args.match:
            continue
        for a in variants if side_a == "dede_score" else [side_a]:
            for worlds in args.worlds or [None]:
                match = arena.Match(a, b, args.deals, args.seed, "improved",
                                    None if worlds else budget, worlds=worlds)
                summary = arena.run(match, args.jobs, arena.progress_bar(args.deals))
                print(arena.table(summary), flush=True)
                print(file=sys.stderr)


if __name__ == "__main__":
    main()
