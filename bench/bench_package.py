"""Figures of the `mirtal` package: arena throughput with the heuristic players, and the cost of a
PettingZoo step and of a Gymnasium step (each with its observation as an array) beside a bare
`Env.step` (its observation a list) in the same run; env()'s order check beside PettingZoo's own
wrapper around the same environment.

    python3 bench/bench_package.py        (with the package importable: pip install .[pettingzoo])

The Gymnasium environment plays the other seats itself, so its figure is per action (ply): the
time of whole deals, the heuristic opponents' moves included, over their actions.
"""
import random
import time

from pettingzoo.utils.wrappers import OrderEnforcingWrapper

from _mirtal import Env
from mirtal import arena, deal, seeding
from mirtal import pettingzoo as mpz
from mirtal.gymnasium import CoincheEnv

ROOT_SEED = 1


def best_of(repeats, run):
    return min(run() for _ in range(repeats))


def arena_pairs_per_second(pairs=300):
    match = arena.Match("heuristic", "heuristic", deals=pairs, seed=ROOT_SEED)

    def run():
        start = time.perf_counter()
        arena.run(match)
        return time.perf_counter() - start
    return pairs / best_of(3, run)


def recorded_deals(count):
    """Random legal action sequences for the deals a seeded PettingZoo run deals one after
    the other."""
    rng, env, deals = random.Random(2), Env(), []
    for index in range(count):
        deal_seed = seeding.derive(ROOT_SEED, "deal", index)
        deal.start(env, deal_seed)
        actions, legal, done = [], env.legal_actions(), False
        while not done:
            actions.append(rng.choice(legal))
            _, _, done, legal = env.step(actions[-1])
        deals.append((deal_seed, actions))
    return deals


def per_step(deals, play_deal):
    steps = sum(len(actions) for _, actions in deals)

    def run():
        start = time.perf_counter()
        for index, (deal_seed, actions) in enumerate(deals):
            play_deal(index, deal_seed, actions)
        return (time.perf_counter() - start) / steps
    return best_of(5, run)


def gymnasium_per_ply(deals=2000):
    """A team learner taking the first legal action against heuristic opponents: seconds per
    action of the deal."""
    env = CoincheEnv(learner="NS", opponents="heuristic")

    def run():
        plies = 0
        start = time.perf_counter()
        for index in range(deals):
            _, info = env.reset(seed=ROOT_SEED) if index == 0 else env.reset()
            done = False
            while not done:
                _, _, done, _, info = env.step(int(info["action_mask"].argmax()))
            plies += len(env._deal.actions())
        return (time.perf_counter() - start) / plies
    return best_of(5, run)


def main():
    deals = recorded_deals(2000)
    env = Env()

    def bare(index, deal_seed, actions):
        deal.start(env, deal_seed)
        for action in actions:
            env.step(action)

    def wrapper(game, observe):
        def play(index, deal_seed, actions):
            game.reset(seed=ROOT_SEED) if index == 0 else game.reset()
            for action in actions:
                if observe:
                    game.observe(game.agent_selection)
                game.step(action)
        return play

    bare_step = per_step(deals, bare)
    raw, wrapped = mpz.raw_env(), mpz.env()
    pettingzoos = OrderEnforcingWrapper(mpz.raw_env())  # what env() replaces, for comparison
    print(f"arena, heuristic against heuristic: {arena_pairs_per_second():.0f} deal pairs/s")
    print(f"bare Env.step (with the deal's reset): {bare_step * 1e6:.2f} us per step")
    for label, game, observe in (("raw_env.step", raw, False),
                                 ("raw_env observe + step", raw, True),
                                 ("env() (wrapped) step", wrapped, False),
                                 ("env() (wrapped) observe + step", wrapped, True),
                                 ("PettingZoo's OrderEnforcingWrapper observe + step",
                                  pettingzoos, True)):
        cost = per_step(deals, wrapper(game, observe))
        print(f"{label}: {cost * 1e6:.2f} us per step, {cost / bare_step:.2f} x bare Env.step")
    cost = gymnasium_per_ply()
    print(f"Gymnasium CoincheEnv step, per action of the deal: {cost * 1e6:.2f} us, "
          f"{cost / bare_step:.2f} x bare Env.step")


if __name__ == "__main__":
    main()
