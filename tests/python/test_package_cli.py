"""The `mirtal` command: outputs and exit codes (0 done, 1 failed run, 2 bad arguments)."""
import json
import os
import pathlib
import re
import subprocess
import sys

import pytest

from _mirtal import Env
from mirtal import analysis, arena, cards
from mirtal.cli import main

OPENING = "E:TJ98.Q.A8.A/Q7.7.97.T98/AK.AJ9.T.KQ/.TK8.KQJ.J7 - bid:0/p0/S"
IN_PLAY = "E:TJ98.Q.A8.A/Q7.7.97.T98/AK.AJ9.T.KQ/.TK8.KQJ.J7 - 80dEW"


def run(capsys, *argv):
    code = main(list(argv))
    out, err = capsys.readouterr()
    return code, out, err


def test_play_transcript_tells_the_whole_deal(capsys):
    code, out, _ = run(capsys, "play", "--ns", "random", "--ew", "heuristic", "--seed", "4")
    assert code == 0
    assert "NS: random (bidder bid_nn); EW: heuristic [sees all hands] (bidder bid_nn)" in out
    tricks = re.findall(r"trick \d: (.*) -> ([NESW]) \((\d+) points\)", out)
    assert len(tricks) == 8
    # One spelling of cards: every card of the tricks in notation letters, each once.
    played = [c.split()[1] for line, _, _ in tricks for c in line.split(", ")]
    assert sorted(played) == sorted(cards.card(i) for i in range(32))
    assert sum(int(points) for _, _, points in tricks) in (162, 252)
    cfn = out.split("CFN: ")[1].strip()
    final = Env.from_cfn(cfn)
    tricks_won = final.get_tricks_won()
    assert [sum(1 for _, w, _ in tricks if "NESW".index(w) % 2 == t) for t in (0, 1)] == tricks_won
    assert re.search(r"(made|failed) by (NS|EW): score NS \d+, EW \d+", out)
    assert main(["play", "--seed", "4", "--ns", "random", "--ew", "heuristic"]) == 0
    assert capsys.readouterr().out == out  # the seed fixes the deal and the play


def test_play_shows_belote_and_rebelote(capsys):
    for seed in range(40):
        code, out, _ = run(capsys, "play", "--seed", str(seed))
        if "(rebelote)" in out:
            assert "(belote)" in out and "belote and rebelote:" in out
            return
    pytest.fail("no belote in 40 seeded deals")


def test_solve_from_the_start_and_in_play(capsys):
    code, out, _ = run(capsys, "solve", OPENING)
    assert code == 0
    suits = Env.from_cfn(OPENING).solve_all_suits()["suits"]
    for name, (ns, ew) in zip(cards.SUIT_NAMES, suits):
        assert re.search(rf"{name}\s+{ns}\s+{ew}", out)
    code, out, _ = run(capsys, "solve", IN_PLAY)
    assert code == 0
    rows = dict((c, (int(ns), int(ew))) for c, ns, ew in re.findall(r"^(\w\w)\s+(\d+)\s+(\d+)$",
                                                                    out, re.M))
    env = Env.from_cfn(IN_PLAY)
    assert set(rows) == {cards.card(c) for c in env.legal_actions()}
    # The solver's own best card reaches the best value for the side to move (S: NS).
    assert rows[cards.card(env.action_oracle_dd())][0] == max(ns for ns, _ in rows.values())
    for ns, ew in rows.values():
        assert ns + ew in (162, 252)


def test_dd_values_of_cards_agree_with_the_trump_table():
    # From the opening lead, the best card's value is the deal's value under that trump.
    start = Env.from_cfn(OPENING)
    table = analysis.trump_table(start)
    env = Env.from_cfn(IN_PLAY)
    values = analysis.DdValues().card_values(env)
    assert env.to_cfn() == IN_PLAY  # the position is restored
    assert max(ns for ns, _ in values.values()) == table[2][0]  # S leads: NS maximise


@pytest.mark.parametrize("section, shown", [
    ("bid:0/p2/W", "bidding: no bid yet, 2 passes, W to bid"),
    ("bid:100dW/p1/c1/E", "bidding: highest bid 100d by W, coinched, then 1 pass, E to bid"),
    ("bid:+090hN/p0/W/extra/fields", "bidding: highest bid 90h by N, then 0 passes, W to bid"),
])
def test_show_tells_the_auction_so_far(capsys, section, shown):
    code, out, _ = run(capsys, "show", OPENING.replace("bid:0/p0/S", section))
    assert code == 0 and shown in out


def test_show_draws_the_four_hands(capsys, tmp_path):
    page = tmp_path / "deal.html"
    code, out, _ = run(capsys, "show", IN_PLAY, "--html", str(page))
    assert code == 0
    assert "E (dealer)" in out and "contract: 80dEW" in out and "S to play" in out
    assert "s TJ98" in out and "h TK8" in out
    assert f"wrote {page}" in out and IN_PLAY in page.read_text()


@pytest.mark.parametrize("argv, message", [
    (["show", "N:AKQ 80sNS"], "invalid CFN format: expected 3 space-separated sections, got 2"),
    (["solve", "N:AKQ.../.../.../... - 80sNS"], "The agents need a deal they can play"),
    (["show", "N:AKQ.../.../.../... - 80sNS", "--html", "x.html"], "need a deal they can play"),
    (["solve", "X:-/-/-/- - 0"], "invalid dealer: unknown player 'X'"),
    (["arena", "alphazero"], "card player 'alphazero' is unknown; available: random"),
    (["arena", "random", "heuristic", "--bidder", "nobody"], "bidder 'nobody' is unknown"),
    (["arena", "random", "heuristic", "--bidder-b", "nobody"], "bidder 'nobody' is unknown"),
    (["play", "--ns", "dmc:/no/such/file"], "dmc: Failed to load DMC model: "),
])
def test_bad_arguments_exit_2_with_the_reason(capsys, argv, message):
    code, _, err = run(capsys, *argv)
    assert code == 2 and message in err


@pytest.mark.parametrize("argv, message", [
    (["arena", "--deals", "0"], "must be at least 1"),
    (["arena", "--jobs", "x"], "'x' is not a whole number"),
    (["play", "--budget", "abc"], "'abc' is not a whole number"),
    (["play", "--budget", "-1"], "the budget is 0..4294967295 ms"),
    (["play", "--worlds", "0"], "worlds is 1.."),
    (["match", "a", "b", "--target", "1e3"], "'1e3' is not a whole number"),
    (["frobnicate"], "invalid choice: 'frobnicate'"),
    ([], "usage:"),
])
def test_argument_syntax_errors_exit_2_naming_the_value(capsys, argv, message):
    with pytest.raises(SystemExit) as exit_:
        code = main(argv)
        raise SystemExit(code)
    assert exit_.value.code == 2
    assert message in capsys.readouterr().err


def test_a_failed_run_exits_1(capsys, monkeypatch):
    def fail(*args):
        raise RuntimeError("no luck")

    monkeypatch.setattr(arena, "run", fail)
    code, _, err = run(capsys, "arena", "random", "heuristic", "--deals", "2", "--quiet")
    assert code == 1 and "failed: RuntimeError: no luck" in err and "Traceback" not in err
    monkeypatch.setenv("MIRTAL_DEBUG", "1")
    code, _, err = run(capsys, "arena", "random", "heuristic", "--deals", "2", "--quiet")
    assert code == 1 and "Traceback" in err and 'raise RuntimeError("no luck")' in err


@pytest.mark.parametrize("flag, path, missing_plot, message", [
    ("--json", "missing/out.json", False, "--json missing/out.json: cannot write there"),
    ("--json", ".", False, "--json .: cannot write there"),
    ("--plot", "out.png", True, "--plot needs matplotlib: pip install 'mirtal[plot]'"),
])
def test_outputs_are_checked_before_the_first_deal(capsys, monkeypatch, tmp_path, flag, path,
                                                   missing_plot, message):
    monkeypatch.chdir(tmp_path)
    monkeypatch.setattr(arena, "run", lambda *args: pytest.fail("the match started"))
    if missing_plot:
        monkeypatch.setitem(sys.modules, "matplotlib", None)  # import fails
    code, _, err = run(capsys, "arena", "random", "heuristic", "--quiet", flag, path)
    assert code == 2 and message in err


def test_arena_says_whether_it_is_reproducible(capsys):
    code, out, _ = run(capsys, "arena", "naive_ismcts", "--deals", "1", "--worlds", "2", "--quiet")
    assert code == 0
    assert "A (naive_ismcts) searched 2 worlds per card: " in out and "worlds/s" in out
    assert "reproducible: the same figures for seed 0 on any machine" in out
    code, out, _ = run(capsys, "arena", "naive_ismcts", "--deals", "1", "--budget", "1", "--quiet")
    assert "not reproducible: naive_ismcts searched against the clock" in out


def test_arena_writes_json_and_runs_as_a_module(tmp_path):
    out = tmp_path / "match.json"
    done = subprocess.run([sys.executable, "-m", "mirtal", "arena", "random", "heuristic",
                           "--deals", "5", "--seed", "3", "--json", str(out)],
                          capture_output=True, text=True,
                          env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)})
    assert done.returncode == 0
    assert "5/5 deal pairs" in done.stderr and "A - B:" in done.stdout
    summary = json.loads(out.read_text())
    assert summary["match"]["seed"] == 3 and len(summary["differences"]) == 5


def test_one_deal_pair_has_no_interval(capsys, tmp_path):
    out = tmp_path / "match.json"
    code, text, _ = run(capsys, "arena", "random", "heuristic", "--deals", "1", "--quiet",
                        "--json", str(out))
    assert code == 0 and "points per deal (no interval from one pair)" in text
    assert "inf" not in text
    summary = json.loads(out.read_text(), parse_constant=pytest.fail)  # no Infinity or NaN
    assert summary["difference_ci95"] is None and summary["a"]["ci95"] is None


def test_arena_plot_is_a_png(capsys, tmp_path):
    pytest.importorskip("matplotlib")
    image = tmp_path / "match.png"
    code, out, _ = run(capsys, "arena", "random", "heuristic", "--deals", "6", "--quiet",
                       "--plot", str(image))
    assert code == 0 and image.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def test_console_script_when_installed():
    script = pathlib.Path(sys.executable).with_name("mirtal")
    if not script.exists():
        pytest.skip("the package is not installed in this interpreter's environment")
    done = subprocess.run([str(script), "agents"], capture_output=True, text=True)
    assert done.returncode == 0 and "heuristic [sees all hands]" in done.stdout


@pytest.mark.parametrize("module, hidden, message", [
    ("mirtal.gymnasium", "gymnasium", "mirtal.gymnasium needs gymnasium: pip install 'mirtal[gymnasium]'"),
    ("mirtal.vector", "gymnasium", "mirtal.vector needs gymnasium: pip install 'mirtal[gymnasium]'"),
    ("mirtal.pettingzoo", "pettingzoo", "mirtal.pettingzoo needs pettingzoo: pip install 'mirtal[pettingzoo]'"),
])
def test_a_missing_extra_is_named_with_its_install_command(module, hidden, message):
    code = f"import sys; sys.modules[{hidden!r}] = None\nimport {module}"
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)})
    assert done.returncode == 1 and message in done.stderr
