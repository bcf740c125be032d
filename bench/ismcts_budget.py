"""Why the information-set tree searches gain little from a larger budget: at positions of seeded
deals (played by the heuristic player), the worlds each search samples, the simulations each world
gets, how evenly the summed root visits spread over the legal cards, how often the card chosen is
simply the lowest legal one, and how often two calls (same budget, or 10 against 50 ms) agree.

    PYTHONPATH=build/dev/python:python python bench/ismcts_budget.py --positions 200
"""
import argparse
import statistics

import _mirtal
from mirtal import seeding

BUDGETS = (10, 50)


def positions(count: int, seed: int):
    """Envs stopped at a play decision with two or more legal cards, beliefs kept up to date."""
    made = 0
    index = 0
    while made < count:
        index += 1
        env = _mirtal.Env()
        seeding.reseed(env, seeding.derive(seed, "deal", index))
        env.reset()
        env.smart_ismcts_init()
        stop = seeding.derive(seed, "stop", index) % 28
        while env.phase() == 0:
            env.smart_ismcts_step(env.bid_improved())
        if env.phase() != 1:
            continue
        for _ in range(stop):
            env.smart_ismcts_step(env.action_heuristic_play())
        if env.phase() == 1 and len(env.legal_actions()) > 1:
            made += 1
            yield env


def simulations_per_world(env) -> int:
    cards = len(env.get_hands()[env.current_player()])
    return max(1, cards * 50 // 8)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--positions", type=int, default=200)
    parser.add_argument("--seed", type=int, default=0)
    args = parser.parse_args()
    for method in ("action_naive_ismcts_with_stats", "action_smart_ismcts_with_stats"):
        rows = {ms: {"worlds": [], "top": [], "even": [], "lowest": [], "again": []}
                for ms in BUDGETS}
        across = []
        for env in positions(args.positions, args.seed):
            search = getattr(env, method)
            legal = sorted(env.legal_actions())
            picks = {}
            for ms in BUDGETS:
                first, second = search(ms), search(ms)
                visits = [v for _, v in first["visit_counts"]]
                row = rows[ms]
                row["worlds"].append(first["root_visits"] / simulations_per_world(env))
                row["top"].append(max(visits) / first["root_visits"])
                row["even"].append(1 / len(legal))
                row["lowest"].append(first["best_action"] == legal[0])
                row["again"].append(first["best_action"] == second["best_action"])
                picks[ms] = first["best_action"]
            across.append(picks[BUDGETS[0]] == picks[BUDGETS[1]])
        print(f"{method}, {args.positions} positions, "
              f"{statistics.fmean(simulations_per_world(e) for e in positions(20, args.seed)):.0f} "
              "simulations per world on average")
        for ms, row in rows.items():
            print(f"  {ms:3d} ms: {statistics.fmean(row['worlds']):7.1f} worlds per decision; "
                  f"top card {100 * statistics.fmean(row['top']):.1f}% of the visits "
                  f"(even spread {100 * statistics.fmean(row['even']):.1f}%); lowest legal card "
                  f"chosen {100 * statistics.fmean(row['lowest']):.0f}%; a second call agrees "
                  f"{100 * statistics.fmean(row['again']):.0f}%")
        print(f"  10 and 50 ms choose the same card {100 * statistics.fmean(across):.0f}%")


if __name__ == "__main__":
    main()
