"""Duplicate matches: every deal is played twice, the sides swapping seats, on the same seed.

Duplicate play takes the luck of the cards out of the comparison: both sides get the same hands
in turn. With agents that do not search against the clock (the default: the sampling searches
count worlds), deal pair i depends on (seed, i) only, so a match gives the same figures whether
its pairs run in one process or are spread over several, on any machine and under any load.
"""
from __future__ import annotations

import itertools
import math
import multiprocessing
import os
import signal
import statistics
import sys
import threading
import time
from dataclasses import asdict, dataclass, field
from typing import Callable, Iterator, TextIO

import _mirtal

from . import agents, deal, seeding

Z_95 = 1.959963984540054  # two-sided 95% normal quantile


@dataclass(frozen=True)
class Match:
    a: str
    b: str
    deals: int = 100  # deal pairs
    seed: int = 0
    bidder: str = "improved"  # side A's bidder, and side B's unless bidder_b is given
    budget_ms: int | None = None
    keep_deals: bool = False  # the pair results carry the two deals played (`PairResult.played`)
    worlds: int | None = None  # per card, for the sampling searches
    bidder_b: str | None = None

    @property
    def bidders(self) -> tuple[str, str]:
        return self.bidder, self.bidder_b or self.bidder

    def deal_seed(self, index: int) -> int:
        return seeding.derive(self.seed, "deal", index)


@dataclass
class Table:
    """One side's view of one table: its team score and what happened in the auction and play."""

    own: float
    other: float
    took: bool
    made: bool
    capot: bool
    coinches: int

    @staticmethod
    def of(record: deal.DealRecord, team: int) -> Table:
        took = record.taken and record.declarer == team
        return Table(record.scores[team], record.scores[1 - team], took, took and record.made,
                     record.capot_by() == team, record.coinches_by(team))


@dataclass
class PairResult:
    """Deal pair `index`: side A's and side B's tables (A sits NS at the first table, EW at the
    second)."""

    index: int
    a: list[Table] = field(default_factory=list)
    b: list[Table] = field(default_factory=list)
    played: list[deal.DealRecord] = field(default_factory=list)  # with `Match.keep_deals`
    # Worlds searched by each side's card player (A, B) in the pair, and the time they took.
    worlds: tuple[int, int] = (0, 0)
    search_ms: tuple[float, float] = (0.0, 0.0)

    @property
    def difference(self) -> float:
        """A's mean score over the pair minus B's."""
        return (sum(t.own for t in self.a) - sum(t.own for t in self.b)) / 2


class _Tables:
    """The Env and the seats of one process, built once per process."""

    def __init__(self, match: Match):
        self.env = _mirtal.Env()
        self.players = tuple(agents.make(choice, "player", match.budget_ms, match.worlds)
                             for choice in (match.a, match.b))
        side_a, side_b = (agents.Seat(agents.make(bidder, "bidder"), player)
                          for player, bidder in zip(self.players, match.bidders))
        self.a_north_south = [side_a, side_b, side_a, side_b]
        self.b_north_south = [side_b, side_a, side_b, side_a]

    def play_pair(self, match: Match, index: int) -> PairResult:
        seed = match.deal_seed(index)
        before = [(p.searched.worlds, p.searched.ms) for p in self.players]
        first = deal.play(self.env, self.a_north_south, seed)
        second = deal.play(self.env, self.b_north_south, seed)
        (a, b), ((a_worlds, a_ms), (b_worlds, b_ms)) = self.players, before
        return PairResult(index, [Table.of(first, 0), Table.of(second, 1)],
                          [Table.of(first, 1), Table.of(second, 0)],
                          [first, second] if match.keep_deals else [],
                          (a.searched.worlds - a_worlds, b.searched.worlds - b_worlds),
                          (a.searched.ms - a_ms, b.searched.ms - b_ms))


_worker: tuple[Match, _Tables] | None = None


def _start_worker(match: Match) -> None:
    global _worker
    _worker = (match, _Tables(match))
    # Ctrl-C is the parent's to handle (it ends the pool), SIGTERM ends a worker at once
    # (whatever handler it inherited), and a worker whose parent is gone, killed whatever way,
    # has nobody to report to: it ends too.
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    signal.signal(signal.SIGTERM, signal.SIG_DFL)
    threading.Thread(target=_exit_with_parent, args=(os.getppid(),), daemon=True).start()


def _exit_with_parent(parent: int) -> None:
    while os.getppid() == parent:
        time.sleep(0.2)
    os._exit(1)


def _worker_pair(index: int) -> PairResult:
    assert _worker is not None
    match, tables = _worker
    return tables.play_pair(match, index)


def pairs(match: Match, jobs: int = 1) -> Iterator[PairResult]:
    """The deal pairs of the match in index order, played in `jobs` processes."""
    if jobs <= 1:
        tables = _Tables(match)
        for index in range(match.deals):
            yield tables.play_pair(match, index)
        return
    jobs = min(jobs, match.deals)
    chunk = max(1, min(16, match.deals // (8 * jobs)))
    pool = multiprocessing.Pool(jobs, initializer=_start_worker, initargs=(match,))
    try:
        yield from pool.imap(_worker_pair, range(match.deals), chunksize=chunk)
        pool.close()
    except BaseException:  # an interrupt, a failed pair, or a reader that stopped early
        pool.terminate()
        raise
    finally:
        pool.join()


@dataclass
class SideStats:
    agent: str
    mean: float
    ci95: float | None
    taken: int
    made: int
    capots: int
    coinches: int
    budget: str  # what the card player searches per card, "" for an agent that does not
    reproducible: bool
    worlds: int  # searched by the card player over the match
    worlds_per_second: float  # of its search time


@dataclass
class Summary:
    match: Match
    a: SideStats
    b: SideStats
    difference: float
    difference_ci95: float | None
    differences: list[float]
    seconds: float

    def as_dict(self) -> dict:
        return asdict(self)


def mean_interval(values: list[float]) -> tuple[float, float | None]:
    """The mean and the half-width of its 95% interval; no interval from a single value."""
    mean = statistics.fmean(values)
    if len(values) < 2:
        return mean, None
    return mean, Z_95 * statistics.stdev(values) / math.sqrt(len(values))


def plus_minus(half_width: float | None, scale: float = 1, digits: int = 1,
               unit: str = "") -> str:
    """The text of a 95% interval ("± 3.2 (95%)"), or what stands in for it from one pair."""
    if half_width is None:
        return "(no interval from one pair)"
    return f"\u00b1 {scale * half_width:.{digits}f}{unit} (95%)"


def _side(match: Match, side: int, results: list[PairResult]) -> SideStats:
    agent = (match.a, match.b)[side]
    tables = [(r.a, r.b)[side] for r in results]
    mean, ci = mean_interval([(t[0].own + t[1].own) / 2 for t in tables])
    flat = [t for pair in tables for t in pair]
    info, _ = agents.lookup(agent, "player")
    budget = agents.budget_of(info, match.budget_ms, match.worlds)
    worlds = sum(r.worlds[side] for r in results)
    ms = sum(r.search_ms[side] for r in results)
    return SideStats(agent, mean, ci, sum(t.took for t in flat), sum(t.made for t in flat),
                     sum(t.capot for t in flat), sum(t.coinches for t in flat),
                     budget.label() if info.budget == "worlds" else "",
                     info.budget != "worlds" or budget.reproducible, worlds,
                     1000 * worlds / ms if ms > 0 else 0.0)


def summarise(match: Match, results: list[PairResult], seconds: float) -> Summary:
    differences = [r.difference for r in results]
    difference, ci = mean_interval(differences)
    return Summary(match, _side(match, 0, results), _side(match, 1, results), difference, ci,
                   differences, seconds)


def run(match: Match, jobs: int = 1,
        progress: Callable[[int, float], None] | None = None,
        each: Callable[[PairResult], None] | None = None) -> Summary:
    """Plays the match; `progress(pairs_done, seconds)` is called after every pair, and
    `each(pair)` with every pair's result."""
    started = time.monotonic()
    results = []
    for result in pairs(match, jobs):
        if each:
            each(result)
        results.append(result)
        if progress:
            progress(len(results), time.monotonic() - started)
    return summarise(match, results, time.monotonic() - started)


def progress_bar(total: int, stream: TextIO = sys.stderr) -> Callable[[int, float], None]:
    """A one-line bar with deals per second (each pair is two deals), redrawn a few times a
    second; in a log (not a terminal) a line at every tenth of the match instead."""
    interactive = stream.isatty()
    last = [-1.0, 0]

    def show(done: int, seconds: float) -> None:
        rate = 2 * done / seconds if seconds > 0 else 0.0
        if not interactive:
            if done == total or 10 * done // total > last[1]:
                last[1] = 10 * done // total
                stream.write(f"{done}/{total} deal pairs, {rate:.1f} deals/s\n")
            return
        if done < total and seconds - last[0] < 0.2:
            return
        last[0] = seconds
        width = 30
        filled = width * done // total
        stream.write(f"\r[{'#' * filled}{'.' * (width - filled)}] {done}/{total} deal pairs, "
                     f"{rate:.1f} deals/s")
        if done == total:
            stream.write("\n")
        stream.flush()

    return show


def table(summary: Summary) -> str:
    """The result table: per side, the mean score per deal with its 95% interval, contracts
    taken and made, capots and coinches (coinches and surcoinches said by the side)."""
    m = summary.match
    deals = 2 * m.deals
    bidders = (f"bidder {m.bidder}" if len(set(m.bidders)) == 1
               else f"bidders A {m.bidders[0]}, B {m.bidders[1]}")
    header = (f"{m.deals} deal pairs ({deals} deals), seed {m.seed}, {bidders}"
              + (f", budget {m.budget_ms} ms" if m.budget_ms is not None else "")
              + (f", {m.worlds} worlds per card" if m.worlds is not None else "")
              + f", {summary.seconds:.1f} s ({deals / max(summary.seconds, 1e-9):.1f} deals/s)")
    rows = [("side", "agent", "score/deal", "95% CI", "taken", "made", "capots", "coinches")]
    for label, side in (("A", summary.a), ("B", summary.b)):
        made = f"{side.made} ({100 * side.made / side.taken:.0f}%)" if side.taken else "0"
        rows.append((label, agents.marked(side.agent), f"{side.mean:.1f}",
                     "-" if side.ci95 is None else f"±{side.ci95:.1f}",
                     str(side.taken), made, str(side.capots), str(side.coinches)))
    widths = [max(len(row[i]) for row in rows) for i in range(len(rows[0]))]
    lines = [header] + ["  ".join(cell.ljust(w) for cell, w in zip(row, widths)).rstrip()
                        for row in rows]
    lines.append(f"A - B: {summary.difference:+.1f} points per deal "
                 + plus_minus(summary.difference_ci95))
    for label, side in (("A", summary.a), ("B", summary.b)):
        if side.budget:
            lines.append(f"{label} ({side.agent}) searched {side.budget}: {side.worlds:,} worlds, "
                         f"{side.worlds_per_second:,.0f} worlds/s on this machine")
    clocked = [side.agent for side in (summary.a, summary.b) if not side.reproducible]
    if clocked:
        lines.append(f"not reproducible: {' and '.join(dict.fromkeys(clocked))} searched against "
                     "the clock (--worlds N counts worlds instead)")
    else:
        lines.append(f"reproducible: the same figures for seed {m.seed} on any machine, under "
                     "any load, with any --jobs")
    return "\n".join(lines)


def plot(summary: Summary, path: str) -> None:
    """A PNG of the distribution of the per-pair score differences and of their running mean."""
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    differences = summary.differences
    running = [total / (i + 1) for i, total in enumerate(itertools.accumulate(differences))]
    figure, (left, right) = plt.subplots(1, 2, figsize=(10, 4))
    left.hist(differences, bins=min(40, max(5, len(differences) // 4)))
    left.set_xlabel(f"{summary.match.a} - {summary.match.b}, points per deal (pair mean)")
    left.set_ylabel("deal pairs")
    right.plot(range(1, len(running) + 1), running)
    right.axhline(0, color="grey", linewidth=0.5)
    right.set_xlabel("deal pairs")
    right.set_ylabel("running mean difference")
    figure.tight_layout()
    figure.savefig(path)
    plt.close(figure)
