"""Long calls give up the interpreter lock while they compute: threads on separate objects run
side by side and get what each would get alone; a thread calling an object that another thread
is using is refused, never let in."""
import threading

import pytest

import _mirtal
from conftest import seeded_env
from nn_files import bid_floats, dmc_floats, write_random


def playing_env(seed):
    """The seeded deal after a one-bid auction, first trick not started, generator seeded."""
    env = seeded_env(seed, dealer=0)
    for action in (1, 0, 0, 0):
        env.step(action)
    _mirtal._seed(env, seed)
    return env


# Calls whose answer depends on the position and the generator only.
REPEATABLE = {
    "rollout": lambda env: env.rollout(3000),
    "oracle_mcts": lambda env: env.action_oracle_mcts(20),
    "oracle_dd": lambda env: env.action_oracle_dd(),
    "solve_all_suits": lambda env: env.solve_all_suits()["suits"],
    "dmc": lambda env: env.action_dmc_with_stats()["q_values"],
}


def in_threads(function, arguments):
    """function(argument) for each argument, each in its own thread, all started together."""
    results, errors = [None] * len(arguments), []
    start = threading.Barrier(len(arguments))

    def run(index):
        start.wait()
        try:
            results[index] = function(arguments[index])
        except BaseException as error:  # reported in the test's own thread
            errors.append(error)

    threads = [threading.Thread(target=run, args=(i,)) for i in range(len(arguments))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    if errors:
        raise errors[0]
    return results


@pytest.fixture(scope="module")
def network_files(tmp_path_factory):
    folder = tmp_path_factory.mktemp("threads")
    return (write_random(folder / "dmc.bin", dmc_floats(411, 64)),
            write_random(folder / "bid.bin", bid_floats(108, 64)))


def test_threads_on_separate_objects_get_what_each_gets_alone(network_files):
    dmc_file, bid_file = network_files

    def everything(seed):
        env = playing_env(seed)
        env.load_dmc_model(dmc_file, 64)
        bidding = seeded_env(seed)
        bidding.load_bid_model(bid_file, 64)
        return [call(env) for call in REPEATABLE.values()] + [bidding.action_bid_nn()]

    seeds = list(range(8))
    alone = [everything(seed) for seed in seeds]
    assert in_threads(everything, seeds) == alone
    assert len({str(result) for result in alone}) == len(seeds)  # the objects did differ


@pytest.mark.parametrize("setup,search", [
    (None, "action_naive_ismcts"),
    ("smart_ismcts_init", "action_smart_ismcts"),
    ("dede_init", "action_dede"),
])
def test_timed_searches_in_threads_answer_legally(setup, search):
    def decide(seed):
        env = playing_env(seed)
        if setup:
            getattr(env, setup)()
        return getattr(env, search)(30), env.legal_actions()

    for card, legal in in_threads(decide, list(range(4))):
        assert card in legal


# Calls that last long enough (a few hundred ms) for another thread to find them running.
LONG_CALLS = [
    pytest.param(None, lambda env: env.rollout(2_000_000), id="rollout"),
    pytest.param(None, lambda env: env.action_oracle_mcts(500), id="oracle_mcts"),
    pytest.param(None, lambda env: env.action_naive_ismcts(400), id="naive_ismcts"),
    pytest.param("smart_ismcts_init", lambda env: env.action_smart_ismcts(400), id="smart_ismcts"),
    pytest.param("dede_init", lambda env: env.action_dede(400), id="dede"),
]


@pytest.mark.parametrize("setup,call", LONG_CALLS)
def test_a_second_thread_on_a_busy_object_is_refused(setup, call):
    env = playing_env(3)
    if setup:
        getattr(env, setup)()
    image, hands = env.get_state_bytes(), env.get_hands()
    answer = []
    worker = threading.Thread(target=lambda: answer.append(call(env)))
    worker.start()
    # This thread runs only because the call gave the lock up; it then finds the object held.
    refusals = []
    while worker.is_alive() and not refusals:
        try:
            env.get_hands()
        except RuntimeError as error:
            refusals.append(str(error))
            with pytest.raises(RuntimeError, match="already borrowed"):
                call(env)
            with pytest.raises(RuntimeError, match="already borrowed"):
                env.step(0)
            with pytest.raises(RuntimeError, match="already borrowed"):
                _mirtal._seed(env, 1)
    worker.join()
    assert refusals and "already borrowed" in refusals[0]
    assert len(answer) == 1
    assert (env.get_state_bytes() == image).all() and env.get_hands() == hands
    env.step(env.legal_actions()[0])  # usable again once the call is over
