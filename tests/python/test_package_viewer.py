"""The deal viewer: the data it steps through, and the page itself in headless Chromium."""
import json
import os
import re
import shutil
import struct
import subprocess

import pytest

from _mirtal import Env
from mirtal import agents, cards, deal, viewer

FINISHED = deal.play(Env(), [agents.make_seat("heuristic")] * 4, 3).final_cfn


def mid_trick_cfn():
    """A deal of the heuristic players stopped after six cards."""
    env = Env()
    deal.start(env, 3)
    while env.phase() == 0:
        env.step(env.bid_improved())
    for _ in range(6):
        env.step(env.action_heuristic_play())
    return env.to_cfn()


def side_best(step):
    side = step["toMove"] % 2
    return max(v[side] for v in step["values"].values())


def test_a_finished_deal_is_stepped_through_card_by_card():
    data = viewer.deal_steps(FINISHED)
    steps = data["steps"]
    assert len(steps) == 33 and steps[-1]["played"] is None
    played = [s["played"] for s in steps[:-1]]
    assert played == viewer._played_cards(FINISHED)
    assert sorted(played) == list(range(32)) and not any(s["bestLine"] for s in steps)
    for step in steps[:-1]:
        hand = step["hands"][step["toMove"]]
        assert step["played"] in hand and set(map(int, step["values"])) <= set(hand)
        assert all(ns + ew in (162, 252) for ns, ew in step["values"].values())
    assert steps[-1]["points"] == Env.from_cfn(FINISHED).get_points()


def test_a_position_in_play_continues_with_the_best_line():
    cfn = mid_trick_cfn()
    steps = viewer.deal_steps(cfn)["steps"]
    recorded = viewer._played_cards(cfn)
    assert len(recorded) == 6 and len(steps) == 33
    assert [s["played"] for s in steps[:6]] == recorded
    line = steps[6:-1]
    assert all(s["bestLine"] for s in line)
    # Each best card reaches the best value for its side, and along the line that value (the
    # final points) never changes.
    reached = [tuple(s["values"][str(s["played"])]) for s in line]
    for step, value in zip(line, reached):
        assert value[step["toMove"] % 2] == side_best(step)
    assert set(reached) == {tuple(steps[-1]["points"])}


def test_positions_without_play():
    bidding = viewer.deal_steps("E:TJ98.Q.A8.A/Q7.7.97.T98/AK.AJ9.T.KQ/.TK8.KQJ.J7 - bid:0/p0/S")
    assert bidding["steps"] == [] and len(bidding["trumps"]) == 4
    passed = viewer.deal_steps("E:TJ98.Q.A8.A/Q7.7.97.T98/AK.AJ9.T.KQ/.TK8.KQJ.J7 - 0")
    assert passed["steps"] == [] and passed["trumps"] is None


def test_the_page_is_self_contained():
    page = viewer.page(FINISHED)
    assert not re.search(r"https?:|<link|src=|@import", page)
    data = json.loads(re.search(r"const DATA = (.*);\n", page).group(1))
    assert data == json.loads(json.dumps(viewer.deal_steps(FINISHED)))


CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")


def chromium(*args):
    # The browser must not inherit a sanitizer runtime preloaded into the test interpreter.
    sanitizer = ("LD_PRELOAD", "ASAN_OPTIONS", "UBSAN_OPTIONS")
    env = {k: v for k, v in os.environ.items() if k not in sanitizer}
    done = subprocess.run([CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu",
                           "--window-size=1000,700", *args], capture_output=True, text=True,
                          timeout=120, env=env)
    assert done.returncode == 0, done.stderr
    return done.stdout


@pytest.mark.tool
@pytest.mark.skipif(CHROMIUM is None, reason="chromium is not installed (apt-get install chromium)")
def test_the_page_in_headless_chromium(tmp_path):
    path = tmp_path / "deal.html"
    path.write_text(viewer.page(FINISHED), encoding="utf-8")
    url = path.as_uri()
    shot = tmp_path / "deal.png"
    chromium(f"--screenshot={shot}", url + "#5")
    png = shot.read_bytes()
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    assert struct.unpack(">II", png[16:24]) == (1000, 700)
    data = viewer.deal_steps(FINISHED)
    for index in (0, 5, 32):
        dom = chromium("--dump-dom", f"{url}#{index}")
        where = re.search(r'id="where">([^<]*)<', dom).group(1)
        step = data["steps"][index]
        if step["played"] is None:
            assert where == "End of the deal (step 32)"
            continue
        seat = cards.SEATS[step["toMove"]]
        assert where.startswith(f"Step {index}: trick {index // 4 + 1}, {seat} plays "
                                f"{cards.card(step['played'])}")
        legal = re.findall(r'class="card legal[^"]*" data-card="(\w\w)"', dom)
        assert sorted(legal) == sorted(cards.card(int(c)) for c in step["values"])
        assert f"CFN: {FINISHED}" in dom
    # A deal still in its auction: the hands and what each trump is worth.
    opening = "E:TJ98.Q.A8.A/Q7.7.97.T98/AK.AJ9.T.KQ/.TK8.KQJ.J7 - bid:0/p0/S"
    path.write_text(viewer.page(opening), encoding="utf-8")
    dom = chromium("--dump-dom", url)
    suits = Env.from_cfn(opening).solve_all_suits()["suits"]
    rows = re.findall(r"<tr><td>\S+ ([shdc])</td><td>(\d+)</td><td>(\d+)</td></tr>", dom)
    assert [(int(ns), int(ew)) for _, ns, ew in rows] == [tuple(pair) for pair in suits]
    assert "no play to show" in dom and 'data-card="Ts"' in dom
