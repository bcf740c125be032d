"""Agents by name: lookup, refusals naming what exists, the marks of agents that read all hands,
and agents that follow the deal in an Env of their own."""
import dataclasses
import pathlib

import pytest

import _mirtal
from _mirtal import Env
from mirtal import agents, deal


def test_every_name_resolves_to_a_method_or_names_the_available_ones():
    for kind, table in (("player", agents.PLAYERS), ("bidder", agents.BIDDERS)):
        for name, info in table.items():
            choice = f"{name}:weights.bin" if info.loader else name
            if agents.is_available(info):
                assert hasattr(_mirtal if info.module_function else Env, info.method)
                if not info.loader:  # weight files are not part of the tests
                    agents.make(choice, kind)
            else:
                with pytest.raises(agents.AgentError, match="not available in this build") as err:
                    agents.make(choice, kind)
                assert ", ".join(agents.available(kind)) in str(err.value)


@pytest.mark.parametrize("choice, kind, message", [
    ("alphazero", "player", "card player 'alphazero' is unknown; available: random, heuristic"),
    ("heuristic", "bidder", "bidder 'heuristic' is unknown; available: improved"),
    ("heuristic:file.bin", "player", "heuristic takes no weight file"),
])
def test_refusals(choice, kind, message):
    with pytest.raises(agents.AgentError, match=message):
        agents.make(choice, kind)


def test_agents_that_read_all_hands_are_marked():
    # The rule-based players look at the opponents' cards; the bidders read their own hand only.
    all_hands = {name for name, info in agents.PLAYERS.items() if info.sees_all_hands}
    assert all_hands == {"heuristic", "maxi", "oracle_dd", "oracle_mcts"}
    assert not any(info.sees_all_hands for info in agents.BIDDERS.values())
    for name in agents.PLAYERS:
        line = agents.describe(agents.PLAYERS[name])
        assert ("[sees all hands]" in line) == (name in all_hands)
        assert agents.marked(name).endswith("[sees all hands]") == (name in all_hands)
    assert agents.strongest_fair_player() not in all_hands


def test_an_agent_in_its_own_env_follows_the_deal():
    # A heuristic player run in a mirror Env stepped alongside plays exactly as on the deal.
    info = dataclasses.replace(agents.PLAYERS["heuristic"], draws_random=True)
    mirrored = agents.Seat(agents.make("improved", "bidder"), agents.MirrorAgent(info, agents.Budget(0), ""))
    plain = agents.make_seat("heuristic")
    for seed in range(5):
        assert (deal.play(Env(), [mirrored, plain] * 2, seed).cards
                == deal.play(Env(), [plain, plain] * 2, seed).cards)


@pytest.mark.parametrize("name, budget_ms, worlds, expected", [
    ("dede", None, None, agents.Budget(10, 10)),  # a count by default: reproducible
    ("dede", None, 200, agents.Budget(10, 200)),
    ("smart_ismcts", 25, None, agents.Budget(25)),  # a time budget alone: against the clock
    ("naive_ismcts", 25, 7, agents.Budget(25, 7)),  # the count wins
    ("oracle_mcts", 3, 7, agents.Budget(3)),  # no worlds to count
])
def test_budgets(name, budget_ms, worlds, expected):
    agent = agents.make(name, "player", budget_ms, worlds)
    assert agent.budget == expected
    assert agent.reproducible == (expected.worlds > 0 or name == "oracle_mcts")


def test_counted_searches_repeat_and_report_their_worlds():
    # The same seeds give the same cards, and the worlds searched are counted exactly: a card
    # with one legal choice or one possible world searches fewer.
    for name in ("naive_ismcts", "smart_ismcts", "dede"):
        runs = []
        for _ in range(2):
            seat = agents.make_seat(name, worlds=3)
            record = deal.play(Env(), [seat, agents.make_seat("random")] * 2, 21)
            runs.append((record.cards, seat.player.searched.worlds))
        assert runs[0] == runs[1]
        assert 0 < runs[0][1] <= 3 * 16
    with pytest.raises(agents.AgentError, match="worlds must be 1..4294967295, not 0"):
        agents.make("dede", "player", worlds=0)
def test_shipped_networks_load_by_name_with_the_record_that_made_them():
    import json
    from pathlib import Path

    from mirtal import weights

    for name, file in weights.FILES.items():
        network = weights.shipped(name)
        if network is None:
            continue
        record = json.loads(Path(network[0]).with_suffix(".json").read_text())
        assert record["command"].startswith("mirtal train") and "seed" in record
        kind = "bidder" if name in agents.BIDDERS else "player"
        assert agents.lookup(name, kind)[1].startswith(network[0])
        agents.make(name, kind)  # loads
    assert weights.shipped("bid_nn") is not None  # installed with the package
    assert agents.strongest_bidder() == "bid_nn"


def test_a_weight_file_takes_its_hidden_width_after_a_colon(tmp_path):
    path = tmp_path / "net:v2.bin"  # a colon inside the name stays part of it
    path.write_bytes(b"\0" * 4 * (256 * 120 + 2 * 256 * 259 + 44 * 256 + 44))
    agents.make(f"bid_nn:{path}:256", "bidder")
    with pytest.raises(agents.AgentError, match="cannot infer architecture"):
        agents.make(f"bid_nn:{path}:512", "bidder")


def test_the_docs_agent_tables_are_the_registry():
    reference = (pathlib.Path(__file__).resolve().parents[2] / "docs" / "reference.md").read_text()
    shown = reference.split("a test keeps it equal -->\n")[1].split("<!-- end of the agents")[0]
    expected = agents.markdown_table("player") + "\n\n" + agents.markdown_table("bidder") + "\n"
    assert shown == expected, "run `mirtal agents --markdown` into docs/reference.md"
