"""Duplicate matches: the pairing, the statistics, and results independent of the processes."""
import json
import os
import signal
import statistics
import subprocess
import sys
import time

import pytest

from _mirtal import Env
from mirtal import arena, deal
from mirtal.cli import main

MATCH = arena.Match("random", "heuristic", deals=12, seed=5)


def test_each_pair_plays_one_deal_twice_with_the_sides_swapped():
    tables = arena._Tables(MATCH)
    a_seat, b_seat = tables.a_north_south[0], tables.a_north_south[1]
    assert tables.a_north_south == [a_seat, b_seat, a_seat, b_seat]
    assert tables.b_north_south == [b_seat, a_seat, b_seat, a_seat]
    seed = MATCH.deal_seed(3)
    first = deal.play(Env(), tables.a_north_south, seed)
    second = deal.play(Env(), tables.b_north_south, seed)
    assert first.start_cfn == second.start_cfn
    result = tables.play_pair(MATCH, 3)
    # A is NS at the first table and EW at the second; B the other way round.
    assert [t.own for t in result.a] == [first.scores[0], second.scores[1]]
    assert [t.own for t in result.b] == [first.scores[1], second.scores[0]]
    assert result.difference == (sum(t.own for t in result.a) - sum(t.own for t in result.b)) / 2


def test_statistics_of_a_fixed_match():
    results = list(arena.pairs(MATCH))
    summary = arena.summarise(MATCH, results, 1.0)
    a_means = [(r.a[0].own + r.a[1].own) / 2 for r in results]
    assert summary.a.mean == pytest.approx(statistics.fmean(a_means))
    assert summary.a.ci95 == pytest.approx(1.959964 * statistics.stdev(a_means) / 12 ** 0.5)
    assert summary.difference == pytest.approx(summary.a.mean - summary.b.mean)
    tables = [t for r in results for t in r.a + r.b]
    # Every table has one contract at most, taken by one side; each made one counted once.
    assert summary.a.taken + summary.b.taken == sum(t.took for t in tables) <= 2 * 12
    assert summary.a.made <= summary.a.taken and summary.b.made <= summary.b.taken
    assert summary.a.capots + summary.b.capots == sum(t.capot for t in tables)
    text = arena.table(summary)
    for needle in ("12 deal pairs (24 deals), seed 5", "heuristic [sees all hands]",
                   f"{summary.a.mean:.1f}", "A - B:"):
        assert needle in text
    # A fixed seed fixes the figures: pinned, so that a change of deals, play or scoring shows.
    assert (summary.a.taken, summary.a.made, summary.b.taken, summary.b.made) == (12, 6, 12, 12)
    assert (summary.a.capots, summary.b.capots) == (0, 2)
    assert (summary.a.mean, summary.b.mean) == pytest.approx((74.1667, 212.5), abs=1e-4)


def test_counted_searches_give_the_same_match_to_the_byte_in_one_process_or_three(tmp_path):
    # Three processes load the machine differently from one: with a count of worlds the cards,
    # and so every figure but the timings, are the same to the byte.
    texts = []
    for jobs in (1, 3):
        out = tmp_path / f"jobs{jobs}.json"
        code = main(["arena", "dede", "smart_ismcts", "--worlds", "3", "--deals", "3", "--seed",
                     "4", "--quiet", "--jobs", str(jobs), "--json", str(out)])
        assert code == 0
        summary = json.loads(out.read_text())
        del summary["seconds"]
        for side in ("a", "b"):
            assert summary[side]["worlds"] > 0 and summary[side]["reproducible"]
            del summary[side]["worlds_per_second"]
        texts.append(json.dumps(summary))
    assert texts[0] == texts[1]


def test_one_process_or_four_give_the_same_match():
    match = arena.Match("random", "heuristic", deals=40, seed=11)
    one = arena.run(match, jobs=1)
    four = arena.run(match, jobs=4)
    assert one.differences == four.differences
    assert (one.a, one.b) == (four.a, four.b)


@pytest.mark.parametrize("terminal", [True, False])
def test_progress_reports_the_pairs_done_and_ends_the_line(terminal):
    class Stream(list):
        def write(self, text):
            self.append(text)

        def flush(self):
            pass

        def isatty(self):
            return terminal

    stream = Stream()
    show = arena.progress_bar(20, stream)
    for done in range(1, 21):
        show(done, done * 1.0)
    assert "".join(stream).endswith("20/20 deal pairs, 2.0 deals/s\n")
    if not terminal:  # a log gets a line per tenth of the match
        assert len(stream) == 10 and stream[0] == "2/20 deal pairs, 2.0 deals/s\n"


def children_of(pid):
    """The live processes whose parent is `pid` (Linux's /proc)."""
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if entry.isdigit() and int(fields[1]) == pid and fields[0] != "Z":
            found.append(int(entry))
    return found


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="reads /proc")
def test_sigterm_ends_the_workers_with_the_arena():
    # Deal pairs that take a while, so that the workers are busy when the signal comes.
    arena_run = subprocess.Popen([sys.executable, "-m", "mirtal", "arena", "oracle_dd", "heuristic",
                                  "--deals", "400", "--jobs", "4", "--quiet"],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    deadline = time.monotonic() + 60
    while len(children_of(arena_run.pid)) < 4 and time.monotonic() < deadline:
        time.sleep(0.05)
    workers = children_of(arena_run.pid)
    arena_run.send_signal(signal.SIGTERM)
    _, err = arena_run.communicate(timeout=30)  # the output pipes close: no worker holds them
    assert arena_run.returncode == 128 + signal.SIGTERM and "terminated" in err
    assert len(workers) >= 4 and not [w for w in workers if os.path.exists(f"/proc/{w}")]


def test_no_more_workers_than_deal_pairs(monkeypatch):
    started = []
    pool = arena.multiprocessing.Pool
    monkeypatch.setattr(arena.multiprocessing, "Pool",
                        lambda processes, **kwargs: started.append(processes) or pool(processes, **kwargs))
    assert len(arena.run(arena.Match("random", "random", deals=2), jobs=8).differences) == 2
    assert started == [2]
