"""Long calls and long loops: how soon Ctrl-C stops rollout and the searches, and
what one step costs after a long restore-and-step loop, against a fresh object.

    python3 bench/bench_long_calls.py
"""
import signal
import statistics
import time

from _mirtal import Env

HANDS = [list(range(s * 8, s * 8 + 8)) for s in range(4)]


def playing_env():
    env = Env.deal_with_hands(0, HANDS)
    for action in (1, 0, 0, 0):
        env.step(action)
    return env


def interrupt_latencies(call, repeats=20, delay=0.1):
    """Seconds from the timer signal to KeyboardInterrupt reaching the caller."""
    previous = signal.signal(signal.SIGALRM, signal.default_int_handler)
    latencies = []
    try:
        for _ in range(repeats):
            env = playing_env()
            start = time.perf_counter()
            signal.setitimer(signal.ITIMER_REAL, delay)
            try:
                call(env)
            except KeyboardInterrupt:
                latencies.append(time.perf_counter() - start - delay)
    finally:
        signal.signal(signal.SIGALRM, previous)
    return latencies


def step_cost(env, image, card, steps=20_000):
    start = time.perf_counter()
    for _ in range(steps):
        env.set_state_bytes(image)
        env.step(card)
    return (time.perf_counter() - start) / steps


def restore_loop(rounds=50_000):
    """One restore and step, on a fresh object and after `rounds` of restore and step."""
    env = playing_env()
    image = env.get_state_bytes()
    legal = env.legal_actions()
    fresh = step_cost(playing_env(), image, legal[0])
    for i in range(rounds):
        env.set_state_bytes(image)
        env.step(legal[i % len(legal)])
    return fresh, step_cost(env, image, legal[0]), max(env.get_observation())


def main():
    for name, call in [("rollout(4294967295)", lambda env: env.rollout(2**32 - 1)),
                       ("action_oracle_mcts(6000000)", lambda env: env.action_oracle_mcts(6_000_000)),
                       ("action_naive_ismcts(4294967295)", lambda env: env.action_naive_ismcts(2**32 - 1)),
                       ("action_smart_ismcts(4294967295)",
                        lambda env: (env.smart_ismcts_init(), env.action_smart_ismcts(2**32 - 1))),
                       ("action_dede(4294967295)",
                        lambda env: (env.dede_init(), env.action_dede(2**32 - 1)))]:
        latencies = interrupt_latencies(call)
        print(f"{name}: Ctrl-C to KeyboardInterrupt, ms: median {statistics.median(latencies) * 1e3:.3f}, "
              f"max {max(latencies) * 1e3:.3f} ({len(latencies)} interrupts)")
    fresh, looped, largest = restore_loop()
    print(f"restore + step, microseconds: fresh object {fresh * 1e6:.2f}, after 50,000 rounds {looped * 1e6:.2f} "
          f"(ratio {looped / fresh:.2f}); largest observation value {largest}")


if __name__ == "__main__":
    main()
