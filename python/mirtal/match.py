"""Matches to a target score, as Belote Contr\u00e9e is played: deals follow one another, the
dealer moving one seat each deal, and each team adds up its deal scores until a team reaches the
target (1000, 1500 or 2000 points).

The match ends after the deal in which a team reaches the target; if both teams reach it in the
same deal the one with more points wins, and if they are level the match goes on (`record.
match_winner`). A deal that all four pass scores nothing and the next dealer deals.

Duplicate matches take the luck of the cards out: each match is played twice on the same seeds,
the sides swapping seats, so each side gets the other's cards deal for deal (as far as both
matches go: their lengths differ with the play).
"""
from __future__ import annotations

from concurrent.futures import ProcessPoolExecutor
from dataclasses import dataclass, field
from typing import Callable

import _mirtal

from . import agents, arena, deal, record, seeding

TARGETS = (1000, 1500, 2000)
MAX_DEALS = 400  # a match still undecided then (four passing bidders) stops without a winner


def first_dealer(seed: int) -> int:
    return seeding.derive(seed, "first dealer") % 4


def deal_seed(seed: int, index: int) -> int:
    return seeding.derive(seed, "match deal", index)


def install_deal(env: _mirtal.Env, deal_seed: int, dealer: int) -> None:
    """Puts into `env` the cards of the deal of `deal_seed` with `dealer` to deal (the seat after
    the dealer speaks first)."""
    deal.start(env, deal_seed)
    dealt = _mirtal.Env.deal_with_hands(dealer, env.get_hands())
    env.set_state_bytes(dealt.get_state_bytes())


@dataclass
class Progress:
    """A match being played: its record so far and what comes next. Without a target it is
    one deal."""

    target: int | None
    seed: int
    game: record.MatchGame = field(init=False)

    def __post_init__(self) -> None:
        self.game = record.MatchGame(self.target or 0, [], self.seed)

    @property
    def over(self) -> bool:
        if self.target is None:
            return len(self.game.deals) == 1
        return self.game.winner is not None or len(self.game.deals) >= MAX_DEALS

    def next_deal(self) -> tuple[int, int]:
        """(deal seed, dealer) of the next deal."""
        index = len(self.game.deals)
        return deal_seed(self.seed, index), (first_dealer(self.seed) + index) % 4


def play(ns: agents.Seat, ew: agents.Seat, target: int = 1000, seed: int = 0,
         seats: list[record.SeatInfo] | None = None, env: _mirtal.Env | None = None,
         each: Callable[[record.MatchGame], None] | None = None) -> record.MatchGame:
    """A match to `target` between the team of `ns` (seats N and S) and that of `ew`; `seats`
    says who played each seat in the record, and `each(match so far)` is called after every
    deal."""
    env = env or _mirtal.Env()
    progress = Progress(target, seed)
    game = deal.Deal(env, [ns, ew, ns, ew])
    while not progress.over:
        deal_seed_, dealer = progress.next_deal()
        install_deal(env, deal_seed_, dealer)
        game.begin(deal_seed_, progress.game.score)
        game.play_agents()
        progress.game.deals.append(record.of_played(game.finish(), seats or []))
        if each:
            each(progress.game)
    return progress.game


@dataclass(frozen=True)
class DuplicateMatches:
    """`matches` pairs of matches to `target` between card players `a` and `b`."""

    a: str
    b: str
    matches: int = 10
    target: int = 1000
    seed: int = 0
    bidder: str = "improved"
    budget_ms: int | None = None

    def match_seed(self, index: int) -> int:
        return seeding.derive(self.seed, "match", index)

    def seats(self, ns: str, ew: str) -> list[record.SeatInfo]:
        return [record.seat_info(p, self.bidder, self.budget_ms) for p in (ns, ew, ns, ew)]


@dataclass
class MatchPair:
    """Match pair `index`: A sits NS in `first`, EW in `second`."""

    index: int
    first: record.MatchGame
    second: record.MatchGame

    @property
    def a_wins(self) -> int:
        return (self.first.winner == 0) + (self.second.winner == 1)

    @property
    def b_wins(self) -> int:
        return (self.first.winner == 1) + (self.second.winner == 0)

    @property
    def margin(self) -> float:
        """A's mean final lead over B across the two matches."""
        first, second = self.first.score, self.second.score
        return ((first[0] - first[1]) + (second[1] - second[0])) / 2


def play_pair(matches: DuplicateMatches, index: int) -> MatchPair:
    seed = matches.match_seed(index)
    a = agents.make_seat(matches.a, matches.bidder, matches.budget_ms)
    b = agents.make_seat(matches.b, matches.bidder, matches.budget_ms)
    env = _mirtal.Env()
    first = play(a, b, matches.target, seed, matches.seats(matches.a, matches.b), env)
    second = play(b, a, matches.target, seed, matches.seats(matches.b, matches.a), env)
    return MatchPair(index, first, second)


def _play_pair(job: tuple[DuplicateMatches, int]) -> MatchPair:
    return play_pair(*job)


def pairs(matches: DuplicateMatches, jobs: int = 1):
    """The match pairs in index order, in `jobs` processes."""
    jobs_list = [(matches, i) for i in range(matches.matches)]
    if jobs <= 1:
        yield from map(_play_pair, jobs_list)
        return
    with ProcessPoolExecutor(jobs) as pool:
        yield from pool.map(_play_pair, jobs_list)


def summary(matches: DuplicateMatches, results: list[MatchPair]) -> str:
    """Matches won by each side, A's share of the wins and A's mean final lead, each with its
    95% interval over the pairs."""
    played = 2 * len(results)
    a_wins, b_wins = sum(r.a_wins for r in results), sum(r.b_wins for r in results)
    share, share_ci = arena.mean_interval([r.a_wins / 2 for r in results])
    lead, lead_ci = arena.mean_interval([r.margin for r in results])
    deals = sum(len(r.first.deals) + len(r.second.deals) for r in results)
    m = matches
    return "\n".join([
        f"{len(results)} match pairs ({played} matches to {m.target}, {deals} deals), seed "
        f"{m.seed}, bidder {m.bidder}" + (f", budget {m.budget_ms} ms" if m.budget_ms is not None
                                           else ""),
        f"A {agents.marked(m.a)}: {a_wins} matches won",
        f"B {agents.marked(m.b)}: {b_wins} matches won",
        f"A's share of the matches: {100 * share:.0f}% "
        + arena.plus_minus(share_ci, scale=100, digits=0, unit="%"),
        f"A's final lead: {lead:+.1f} points per match " + arena.plus_minus(lead_ci)])
