"""Training: the inputs and targets the programs read from the engine, suit renaming, a few
seconds of each program with its export checked in the engine, and resuming a run. Skipped where
torch is not installed."""
import json
import random
from pathlib import Path

import numpy as np
import pytest

import _mirtal
from conftest import mostly_agents, seeded_env, seeded_hands

torch = pytest.importorskip("torch")

import mirtal.weights  # noqa: E402
from mirtal import (
    cli,  # noqa: E402
    seeding,  # noqa: E402
)
from mirtal.train import belief, bid, data, dmc, nets, suits  # noqa: E402


def renamed_env(seed, permutation):
    """The deal of `seeded_env(seed)` with suit s renamed permutation[s]."""
    rng = random.Random(seed)
    dealer = rng.randrange(4)
    hands = [[int(card_of(c, permutation)) for c in hand] for hand in seeded_hands(seed)]
    return _mirtal.Env.deal_with_hands(dealer, hands)


def card_of(card, permutation):
    return permutation[card // 8] * 8 + card % 8


def action_of(action, phase, permutation):
    if phase == 1:
        return card_of(action, permutation)
    return int(suits.bid_action_index(np.argsort(permutation))[action])


@pytest.mark.parametrize("seed", range(4))
def test_renaming_the_suits_of_a_deal_renames_every_input_as_the_index_arrays_say(seed):
    # The same deal with its suits renamed, played with the renamed actions: at every decision
    # each input is the original one gathered through the renaming's index array.
    permutation = suits.PERMUTATIONS[(7 * seed + 5) % 24]
    original, renamed = seeded_env(seed), renamed_env(seed, permutation)
    for env in (original, renamed):
        env.dede_init()
    rng = random.Random(seed)
    while not original.is_terminal():
        phase, seat = original.phase(), original.current_player()
        if phase == 0:
            for size in (108, 117):
                index = suits.bid_observation_index(size, permutation)
                assert np.array_equal(_mirtal._bid_observation(original, size)[index],
                                      _mirtal._bid_observation(renamed, size))
        else:
            index = suits.play_observation_index(permutation)
            assert np.array_equal(np.array(original.get_observation(), np.float32)[index],
                                  np.array(renamed.get_observation(), np.float32))
        for size in (330, 304):
            obs, holders, allowed = _mirtal._belief_sample(original, seat, size)
            obs2, holders2, allowed2 = _mirtal._belief_sample(renamed, seat, size)
            cards = suits.card_index(permutation)
            assert np.array_equal(obs[suits.belief_observation_index(size, permutation)], obs2)
            assert np.array(holders)[cards].tolist() == holders2
            assert np.array_equal(allowed.reshape(32, 3)[cards], allowed2.reshape(32, 3))
        action = mostly_agents(original, rng)
        original.dede_step(action)
        renamed.dede_step(action_of(action, phase, permutation))


def test_belief_targets_are_the_true_holders_among_the_allowed_seats():
    env = seeded_env(3)
    env.dede_init()
    rng = random.Random(3)
    while not env.is_terminal():
        if env.phase() == 1:
            seat = env.current_player()
            _, holders, allowed = _mirtal._belief_sample(env, seat)
            hands = env.get_hands()
            for card, holder in enumerate(holders):
                if holder < 0:
                    assert card in hands[seat] or card in env.get_played_cards() \
                        or card in env.get_current_trick()
                else:
                    assert card in hands[(seat + 1 + holder) % 4]
                    assert allowed.reshape(32, 3)[card, holder]
        env.dede_step(mostly_agents(env, rng))


def test_rollout_values_value_each_legal_action_by_playing_it_out():
    env = seeded_env(1)
    calls, values = _mirtal._rollout_values(env)
    assert calls == env.legal_actions()
    for call, value in zip(calls[:3], values[:3]):
        copy = _mirtal.Env()
        copy.set_state_bytes(env.get_state_bytes())
        team = copy.current_player() % 2
        copy.step(call)
        while not copy.is_terminal():
            copy.step(copy.bid_improved() if copy.phase() == 0 else copy.action_heuristic_play())
        rewards = copy.rewards()
        assert value == rewards[team] - rewards[1 - team]
    with pytest.raises(ValueError, match="unknown card player 'dede_x'"):
        _mirtal._rollout_values(env, player="dede_x")
    with pytest.raises(ValueError, match="'smart_ismcts' needs card beliefs"):
        _mirtal._rollout_values(env, player="smart_ismcts")


def dealt(seed):
    """A deal and a generator given by `seed`."""
    env = _mirtal.Env()
    _mirtal._seed(env, seed)
    env.reset()
    return env


def test_rollouts_with_a_fair_card_player_play_out_what_it_would_play():
    """The card network plays each play-out as it would play the deal; dede:N solves worlds
    with the Env's generator, so the same Env and seed give the same values."""
    weights = str(Path(mirtal.weights.__file__).with_name("dmc.bin"))
    env = dealt(2)
    env.load_dmc_model(weights, hidden=256)
    calls, values = _mirtal._rollout_values(env, player="dmc")
    for call, value in zip(calls[:3], values[:3]):
        copy = dealt(2)
        copy.load_dmc_model(weights, hidden=256)
        team = copy.current_player() % 2
        copy.step(call)
        while not copy.is_terminal():
            copy.step(copy.bid_improved() if copy.phase() == 0
                      else copy.action_dmc_with_stats()["best_action"])
        rewards = copy.rewards()
        assert value == rewards[team] - rewards[1 - team]
    runs = [_mirtal._rollout_values(dealt(2), player="dede:1") for _ in range(2)]
    assert runs[0][0] == calls and np.array_equal(runs[0][1], runs[1][1])
    with pytest.raises(RuntimeError, match="load_dmc_model"):
        _mirtal._rollout_values(dealt(2), player="dmc")
    for bad in ("dede:0", "dede:x", "dede:"):
        with pytest.raises(ValueError, match="dede:N"):
            _mirtal._rollout_values(env, player=bad)


@pytest.mark.ray
def test_shards_made_on_ray_are_those_made_here(local_ray, tmp_path):
    recipe = data.BidData(seed=3, deals_per_shard=3)
    data.generate(recipe, tmp_path / "here", 5)
    data.generate(recipe, tmp_path / "ray", 5, jobs=2, ray_address="")
    here, on_ray = data.load(tmp_path / "here"), data.load(tmp_path / "ray")
    assert all(np.array_equal(here[key], on_ray[key]) for key in here)


@pytest.mark.parametrize("size", [108, 110, 113, 117])
def test_bid_network_export_is_what_the_engine_computes(tmp_path, size):
    model = bid.make_model(size, hidden=32, layers=2)
    nets.export(model, tmp_path / "bid.bin", bid.SCALE)
    assert bid.check_export(model, tmp_path / "bid.bin", positions=40) < 1e-3


@pytest.mark.parametrize("size", [330, 304])
def test_belief_network_export_is_what_the_engine_samples_from(tmp_path, size):
    model = belief.make_model(size)
    nets.export(model, tmp_path / "belief.bin")
    assert belief.check_export(model, tmp_path / "belief.bin", positions=40) < 1e-5


def test_card_player_exports_read_both_observations(tmp_path):
    model = dmc.make_model(64)
    nets.export(model, tmp_path / "dmc.bin", dmc.SCALE)
    assert dmc.check_export(model, tmp_path / "dmc.bin", positions=40) < 1e-3
    # The suit-canonical input: the engine maps the slot codes back through the slots.
    canonical = nets.QNet(411, 64, 3, 32, dueling=True)
    nets.export(canonical, tmp_path / "dmc411.bin")
    env = seeded_env(5)
    env.load_dmc_model(str(tmp_path / "dmc411.bin"), 64)
    while env.phase() == 0:
        env.step(env.bid_improved())
    while not env.is_terminal():
        obs, slots = _mirtal._dmc_observation(env)
        with torch.no_grad():
            q = canonical(torch.from_numpy(obs)[None])[0].numpy()
        for card, value in env.action_dmc_with_stats()["q_values"]:
            code = slots.index(card // 8) * 8 + card % 8
            assert value == pytest.approx(q[code], abs=1e-5)
        env.step(env.action_heuristic_play())


@pytest.mark.parametrize("network, arguments", [
    ("bid", ["--deals", "20", "--steps", "30", "--jobs", "2"]),
    ("belief", ["--deals", "2", "--steps", "20", "--player-ms", "1"]),
    ("dmc", ["--deals", "600", "--hidden", "32", "--slots", "64", "--rollout-deals", "4",
             "--steps", "10", "--plot"]),
])
def test_each_program_trains_exports_and_resumes(tmp_path, capsys, network, arguments):
    command = ["train", network, "--out", str(tmp_path), "--seed", "3", "--quiet", "--check",
               "30", "--threads", "1"] + arguments
    assert cli.main(command) == 0
    record = json.loads((tmp_path / f"{network}.json").read_text())
    assert record["seed"] == 3 and record["command"].startswith(f"mirtal train {network}")
    assert record["export_max_difference"] < 1e-3
    assert "wrote" in capsys.readouterr().out
    # Run again, longer: the checkpoint is picked up, not trained again from the start.
    longer = {"bid": ["--steps", "40"], "belief": ["--steps", "25"], "dmc": ["--deals", "900"]}
    assert cli.main(command + longer[network]) == 0
    curve = json.loads((tmp_path / "curve.json").read_text())
    counts = [point.get("step", point.get("deals")) for point in curve]
    assert counts == sorted(counts) and len(counts) == len(set(counts))
    assert counts[-1] >= {"bid": 40, "belief": 25, "dmc": 900}[network]


def test_bid_data_follows_a_bid_network_as_behaviour_with_its_auction():
    # The network bids from its own Env, so it reads the auction so far: its calls are those of
    # the bid_nn agent on the same deals.
    from mirtal import agents, deal, weights

    path, hidden = weights.shipped("bid_nn")
    recipe = data.BidData(seed=4, deals_per_shard=3, behaviour=f"bid_nn:{path}:{hidden}")
    arrays = recipe.shard(0)
    seat = agents.make_seat("heuristic", "bid_nn")
    auctions = 0
    for number in range(3):
        record = deal.play(_mirtal.Env(), [seat] * 4, seeding.derive(4, "bid", 0, number))
        auctions += len(record.bids)
    assert len(arrays["obs"]) == auctions


def test_belief_data_are_bid_by_the_bidder_the_run_names(tmp_path):
    # The belief input reads the auction, so the bidder shows in the first card's input: on this
    # deal the shipped bid network and improved call differently.
    from mirtal import weights

    assert cli.main(["train", "belief", "--out", str(tmp_path), "--seed", "3", "--bidder",
                     "bid_nn", "--deals", "1", "--steps", "1", "--player-ms", "1", "--quiet",
                     "--check", "5", "--threads", "1"]) == 0
    first = data.load(tmp_path / "data")["obs"][0]
    path, hidden = weights.shipped("bid_nn")
    inputs = {}
    for bidder in ("bid_nn", "improved"):
        env = _mirtal.Env()
        env.load_bid_model(path, hidden)
        seeding.reseed(env, seeding.derive(3, "belief", 0, 0))
        env.reset()
        while env.phase() == 0:
            env.step(env.action_bid_nn()["best_action"] if bidder == "bid_nn"
                     else env.bid_improved())
        sample = _mirtal._belief_sample(env, env.current_player(), 330)
        inputs[bidder] = np.asarray(sample[0], np.float16)
    assert np.array_equal(first, inputs["bid_nn"])
    assert not np.array_equal(first, inputs["improved"])


def test_a_card_player_run_with_nothing_to_train_is_refused(tmp_path, capsys):
    assert cli.main(["train", "dmc", "--rollout-deals", "0", "--out", str(tmp_path)]) == 2
    assert "nothing to train" in capsys.readouterr().err


@pytest.mark.parametrize("network, option", [("bid", "--behaviour"), ("belief", "--bidder")])
def test_an_unknown_bidder_is_refused_before_any_data(tmp_path, capsys, network, option):
    assert cli.main(["train", network, option, "foo", "--out", str(tmp_path)]) == 2
    assert "bidder 'foo' is unknown" in capsys.readouterr().err
    assert not (tmp_path / "data").exists()


def test_a_run_goes_on_from_an_earlier_one_with_its_data(tmp_path, monkeypatch):
    first, second = tmp_path / "first", tmp_path / "second"
    common = ["--quiet", "--check", "10", "--threads", "1", "--deals", "10"]
    assert cli.main(["train", "bid", "--out", str(first), "--steps", "20"] + common) == 0
    seen = {}
    original = bid.train

    def spy(model, arrays, *rest, **options):
        seen["rows"] = len(arrays["obs"])
        seen["start"] = {k: v.clone() for k, v in model.state_dict().items()}
        return original(model, arrays, *rest, **options)

    monkeypatch.setattr(bid, "train", spy)
    assert cli.main(["train", "bid", "--out", str(second), "--steps", "5", "--seed", "1",
                     "--extra-data", str(first), "--start", str(first / "checkpoint.pt")]
                    + common) == 0
    saved = torch.load(first / "checkpoint.pt", weights_only=False)["model"]
    assert all(torch.equal(seen["start"][k], saved[k]) for k in saved)
    assert seen["rows"] == sum(len(data.load(run / "data")["obs"]) for run in (first, second))


def test_card_data_follow_a_card_network_as_behaviour(tmp_path, capsys):
    from mirtal import weights

    path, hidden = weights.shipped("dmc")
    arrays = data.CardData(seed=2, deals_per_shard=2, behaviour=f"dmc:{path}:{hidden}").shard(0)
    env = _mirtal.Env()
    env.load_dmc_model(path, hidden)
    seeding.reseed(env, seeding.derive(2, "card", 0, 0))
    env.reset()
    while env.phase() == 0:
        env.step(env.bid_improved())
    for row in arrays["obs"][:32]:  # the first deal, card by card as the network plays it
        assert np.array_equal(row, np.asarray(env.get_observation(), np.float16))
        env.step(env.action_dmc_with_stats()["best_action"])
    assert env.is_terminal()
    assert cli.main(["train", "dmc", "--behaviour", "dede", "--out", str(tmp_path)]) == 2
    assert "heuristic or dmc, not dede" in capsys.readouterr().err
