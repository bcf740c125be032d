"""Python-side figures: rollout per deal, the step loop, and the observation floor.

    python3 bench/bench_python.py
"""
import random
import time

from _mirtal import Env


def best_of(repeats, run):
    return min(run() for _ in range(repeats))


def rollout_per_deal(n=200_000):
    env = Env()

    def run():
        env.reset()
        start = time.perf_counter()
        env.rollout(n)
        return (time.perf_counter() - start) / n
    return best_of(5, run)


def step_loop(deals=3000):
    """Random legal actions recorded per deal, then replayed on fresh copies of the deals,
    so that only step() itself is timed."""
    rng = random.Random(1)
    deals_and_actions = []
    for _ in range(deals):
        deck = list(range(32))
        rng.shuffle(deck)
        hands = [deck[8 * s:8 * s + 8] for s in range(4)]
        dealer = rng.randrange(4)
        env = Env.deal_with_hands(dealer, hands)
        actions, legal, done = [], env.legal_actions(), False
        while not done:
            actions.append(rng.choice(legal))
            _, _, done, legal = env.step(actions[-1])
        deals_and_actions.append((dealer, hands, actions))

    def run(observe):
        envs = [(Env.deal_with_hands(d, h), a) for d, h, a in deals_and_actions]
        steps = sum(len(a) for _, a in envs)
        start = time.perf_counter()
        for env, actions in envs:
            step, get = env.step, env.get_observation
            if observe:
                for action in actions:
                    step(action)
                    get()
            else:
                for action in actions:
                    step(action)
        return (time.perf_counter() - start) / steps

    step_only = best_of(5, lambda: run(False))
    # The observation on the same positions, as the difference of the two loops.
    observation = best_of(5, lambda: run(True)) - step_only
    return step_only, observation


def observation_alone(calls=200_000):
    env = Env()
    env.reset()
    for action in (1, 0, 0, 0):  # 80 spades, then the play
        env.step(action)
    for _ in range(9):  # a position in the middle of the play
        env.step(env.legal_actions()[0])
    get = env.get_observation

    def run():
        start = time.perf_counter()
        for _ in range(calls):
            get()
        return (time.perf_counter() - start) / calls
    return best_of(5, run)


def main():
    per_deal = rollout_per_deal()
    step, observation_same_positions = step_loop()
    observation = observation_alone()
    print(f"rollout(n) from a fresh deal, microseconds per deal: {per_deal * 1e6:.3f}")
    print(f"rollout deals per second: {1 / per_deal:.0f}")
    print(f"step() in a reset/step loop, microseconds per step: {step * 1e6:.3f}")
    print(f"get_observation() alone, microseconds per call: {observation * 1e6:.3f}")
    print(f"get_observation() on the loop's positions, microseconds per call: "
          f"{observation_same_positions * 1e6:.3f}")
    print(f"step / get_observation (same positions): {step / observation_same_positions:.2f}")


if __name__ == "__main__":
    main()
