"""Game records and matches to a target score: exact round trips, readers that name the first bad
field, hostile files, the match rules, and the commands that write and show records."""
import copy
import json
import random

import pytest

from _mirtal import Env
from mirtal import agents, deal, match, record
from mirtal.cli import main


@pytest.fixture(scope="module")
def short_match():
    """A match to 300 between the heuristic and the random player: a few deals."""
    seats = [record.seat_info(p, "improved", None) for p in ("heuristic", "random") * 2]
    return match.play(agents.make_seat("heuristic"), agents.make_seat("random"), 300, 4, seats)


def test_a_deal_reads_back_exactly_and_replays_to_the_same_end():
    played = deal.play(Env(), [agents.make_seat("heuristic")] * 4, 11)
    game = record.of_played(played, [record.seat_info("heuristic", "improved", None)] * 4)
    text = record.dumps(game)
    again = record.loads(text)
    assert again == game and record.dumps(again) == text
    assert again.replay().to_cfn() == played.final_cfn
    assert json.loads(text)["score"] == [int(s) for s in played.scores]
    assert again.played().played_tricks == played.played_tricks


def test_a_match_keeps_its_score_dealer_rotation_and_winner(short_match):
    game = short_match
    totals = record.running_score(game.deals)
    assert [d.dealer for d in game.deals] == [(game.deals[0].dealer + k) % 4
                                              for k in range(len(game.deals))]
    # The match stops after the first deal that gives it a winner, not before.
    assert all(record.match_winner(t, 300) is None for t in totals[:-1])
    assert game.winner == record.match_winner(totals[-1], 300) is not None
    assert record.loads(record.dumps(game)) == game
    # The same seed gives the same match.
    again = match.play(agents.make_seat("heuristic"), agents.make_seat("random"), 300, 4,
                       game.deals[0].seats)
    assert again == game


@pytest.mark.parametrize("score, winner", [
    ([990, 400], None), ([1000, 400], 0), ([1000, 1010], 1), ([1200, 1200], None),
    ([400, 1500], 1), ([999, 999], None)])
def test_match_winner(score, winner):
    assert record.match_winner(score, 1000) == winner


def mutated(data, change):
    data = copy.deepcopy(data)
    change(data)
    return json.dumps(data)


@pytest.mark.parametrize("change, message", [
    (lambda d: d.update(version=2), "^version: 2 is not"),
    (lambda d: d.pop("format"), "^format: missing"),
    (lambda d: d.update(kind="poker"), "^kind:"),
    (lambda d: d.update(extra=1), r"^extra: unknown field"),
    (lambda d: d.update(target="1000"), "^target: expected an integer"),
    (lambda d: d.update(target=True), "^target: expected an integer"),
    (lambda d: d["deals"][1].update(dealer="X"), r"^deals\[1\]\.dealer:"),
    (lambda d: d["deals"][1].update(dealer=d["deals"][0]["dealer"]), r"^deals\[1\]\.dealer: the "
     "dealer moves"),
    (lambda d: d["deals"][0]["hands"][2].__setitem__(3, d["deals"][0]["hands"][1][0]),
     r"^deals\[0\]\.hands\[2\]\[3\]: .. is dealt twice"),
    (lambda d: d["deals"][0]["hands"][1].pop(), r"^deals\[0\]\.hands\[1\]: expected a list of 8"),
    (lambda d: d["deals"][0]["actions"].__setitem__(0, "90x"), r"^deals\[0\]\.actions\[0\]: "
     "expected a call"),
    (lambda d: d["deals"][0]["actions"].__setitem__(0, "xx"), r"^deals\[0\]\.actions\[0\]: xx is "
     "not a legal call"),
    (lambda d: d["deals"][0]["actions"].append("As"), r"^deals\[0\]\.actions\[\d+\]: the deal is "
     "already over"),
    (lambda d: d["deals"][0]["seats"][0].update(budget_ms=-1), r"^deals\[0\]\.seats\[0\]\.budget"),
    (lambda d: d["deals"][0].update(score=[0, 0]), r"^deals\[0\]\.score: the deal scores"),
    (lambda d: d.update(score=[0, 1]), "^score: the deals add up to"),
    (lambda d: d.update(winner="NS" if d["winner"] == "EW" else "EW"), "^winner:"),
    (lambda d: d["deals"].append(d["deals"][0]), r"^deals\[\d+\]: the match was already won"),
])
def test_the_reader_names_the_first_bad_field(short_match, change, message):
    good = json.loads(record.dumps(short_match))
    with pytest.raises(record.RecordError, match=message):
        record.loads(mutated(good, change))


@pytest.mark.parametrize("text, message", [
    ("", "not JSON"), ("[1, 2]", "the record: expected an object"),
    ('{"format": NaN}', "NaN is not a number"), ("[" * 100000, "nested too deeply|not JSON"),
    ('{"format": "mirtal-record", "format": "x"}', "appears twice"),
    ('{"__class__": "os.system"}', "format: missing")])
def test_hostile_text_is_refused_as_data(text, message):
    with pytest.raises(record.RecordError, match=message):
        record.loads(text)


def test_card_and_call_moved_or_changed_anywhere_never_crash_the_reader(short_match):
    """Random mutations of a valid record: each one reads or fails with RecordError, and one
    that reads back is a record whose text reads again to the same record."""
    rng = random.Random(5)
    good = json.loads(record.dumps(short_match))
    strange = [None, True, -1, 2**70, 1.5, "", "As", "80h", "pass", [], {}, ["As"] * 8, "N"]

    def paths(value, prefix=()):
        yield prefix
        children = value.items() if isinstance(value, dict) else enumerate(value) \
            if isinstance(value, list) else ()
        for key, child in children:
            yield from paths(child, prefix + (key,))

    every = list(paths(good))
    outcomes = {"read": 0, "refused": 0}
    for _ in range(400):
        data = copy.deepcopy(good)
        for _ in range(rng.randint(1, 3)):
            where = rng.choice(every[1:])
            parent = data
            try:
                for key in where[:-1]:
                    parent = parent[key]
                if rng.random() < 0.2 and isinstance(parent, dict):
                    parent.pop(where[-1], None)
                elif rng.random() < 0.3 and isinstance(parent, list) and parent:
                    rng.shuffle(parent)
                else:
                    parent[where[-1]] = rng.choice(strange)
            except (KeyError, IndexError, TypeError):
                pass
        text = json.dumps(data)
        if rng.random() < 0.2:
            cut = rng.randrange(len(text))
            text = text[:cut] + rng.choice(['"', "}", "", "\\u0000", "9"]) + text[cut + 1:]
        try:
            read = record.loads(text)
        except record.RecordError:
            outcomes["refused"] += 1
            continue
        outcomes["read"] += 1
        assert record.loads(record.dumps(read)) == read
    assert outcomes["refused"] > 300  # the mutations do reach the checks


def test_files_too_large_or_not_text(tmp_path):
    big = tmp_path / "big.json"
    big.write_bytes(b" " * (record.MAX_BYTES + 1))
    with pytest.raises(record.RecordError, match="larger than"):
        record.load(big)
    binary = tmp_path / "binary.json"
    binary.write_bytes(b"\xff\xfe\x00")
    with pytest.raises(record.RecordError, match="not UTF-8"):
        record.load(binary)


def test_commands_save_and_show_records(tmp_path, capsys):
    one = tmp_path / "one.json"
    assert main(["play", "--seed", "2", "--save", str(one)]) == 0
    transcript = capsys.readouterr().out
    assert main(["show", str(one)]) == 0
    shown = capsys.readouterr().out
    # The saved deal shows as the transcript that played it.
    assert transcript.split("auction:")[1].split("CFN:")[0] in shown
    page = tmp_path / "one.html"
    assert main(["show", str(one), "--html", str(page)]) == 0
    assert "const DATA" in page.read_text()
    capsys.readouterr()

    whole = tmp_path / "match.json"
    assert main(["match", "heuristic", "random", "--target", "500", "--seed", "1", "--save",
                 str(whole)]) == 0
    out = capsys.readouterr().out
    game = record.load(whole)
    assert isinstance(game, record.MatchGame) and f"win {max(game.score)}" in out
    assert main(["show", str(whole)]) == 0
    assert out.splitlines()[1] in capsys.readouterr().out
    assert main(["show", str(whole), "--deal", "1"]) == 0
    assert "\ndeal 1:\n" in capsys.readouterr().out
    assert main(["show", str(whole), "--deal", "99"]) == 2
    assert "the match has" in capsys.readouterr().err

    folder = tmp_path / "deals"
    assert main(["arena", "heuristic", "random", "--deals", "2", "--quiet", "--save-deals",
                 str(folder)]) == 0
    files = sorted(p.name for p in folder.iterdir())
    assert files == ["pair-00000-a-ew.json", "pair-00000-a-ns.json", "pair-00001-a-ew.json",
                     "pair-00001-a-ns.json"]
    first, second = (record.load(folder / f) for f in files[:2])
    assert first.hands == second.hands and first.dealer == second.dealer  # duplicate deals
    assert [s.player for s in second.seats] == ["heuristic", "random"] * 2

    bad = tmp_path / "bad.json"
    bad.write_text('{"format": "mirtal-record", "version": 7}')
    assert main(["show", str(bad)]) == 2
    assert "bad.json: version: 7 is not a version" in capsys.readouterr().err


def test_duplicate_matches_in_the_arena(tmp_path, capsys):
    folder = tmp_path / "matches"
    assert main(["arena", "heuristic", "random", "--target", "300", "--matches", "2", "--quiet",
                 "--save-deals", str(folder)]) == 0
    out = capsys.readouterr().out
    assert "2 match pairs (4 matches to 300" in out and "A's final lead" in out
    a_ns, a_ew = (record.load(folder / f"match-00000-{side}.json") for side in ("a-ns", "a-ew"))
    # Both tables of a pair see the same cards, deal for deal.
    for x, y in zip(a_ns.deals, a_ew.deals):
        assert (x.hands, x.dealer) == (y.hands, y.dealer)


def test_score_aware_bid_networks_read_the_match_score(tmp_path):
    """A network of 110 inputs sees the match score of the seat to act; the other sizes see the
    neutral observation, and outside a match every network does."""
    import _mirtal
    from nn_files import bid_floats, write_random

    env = Env()
    deal.start(env, 9)
    for obs_dim in (108, 110, 113):
        path = write_random(tmp_path / f"bid{obs_dim}", bid_floats(obs_dim, 256), seed=obs_dim)
        env.load_bid_model(str(path))
        neutral = env.action_bid_nn()
        assert _mirtal._bid_nn_in_match(env, 0, 0) == neutral
        scored = _mirtal._bid_nn_in_match(env, 740, 310)
        assert (scored != neutral) == (obs_dim == 110)
    with pytest.raises(OverflowError):
        _mirtal._bid_nn_in_match(env, 10**7, 0)
    # In a match the agent gives the network its team's score first.
    seat = agents.make_seat("heuristic", f"bid_nn:{tmp_path / 'bid110'}")
    seat.bidder.match_score = [740, 310]
    team = env.current_player() & 1
    seat.bidder.start(env, 0)
    env.load_bid_model(str(tmp_path / "bid110"))
    expected = _mirtal._bid_nn_in_match(env, *([740, 310] if team == 0 else [310, 740]))
    assert seat.bidder.act(env, 0) == expected["best_action"]
