"""Agents by name: each name is one `Env` method (or a search with its set-up), with what it sees.

Card players choose cards and bidders choose bids; a seat is played by one of each (`Seat`).
Agents that read all four hands ("sees all hands") are marked in `describe()` and wherever the
command line lists them: they are references, not fair opponents.

A name whose `Env` method is not in this build is refused with the names that are available, so
agents plug in by name as the extension gains them.

The sampling searches (naive_ismcts, smart_ismcts, dede) take a count of worlds per card, which
makes their cards a function of the seed and the position alone (the same on any machine,
under any load, in any number of processes), or a time budget in milliseconds for play against
the clock. Without either they count worlds (`default_worlds`): every default is reproducible.
"""
from __future__ import annotations

import functools
from dataclasses import dataclass
from typing import Callable, Protocol

import _mirtal

from . import seeding, weights

DEFAULT_BUDGET_MS = 10
MAX_WORLDS = (1 << 32) - 1


@dataclass(frozen=True)
class AgentInfo:
    name: str
    kind: str  # "player" (cards) or "bidder"
    method: str  # the Env method that decides
    sees_all_hands: bool
    summary: str
    cost: str
    draws_random: bool = False  # uses the Env generator: reseeded before each decision
    # "count": a budget in ms that fixes a count of simulations; "worlds": a count of worlds
    # (`default_worlds` unless told) or, when given one, a wall-clock budget in ms
    budget: str = ""
    search: str = ""  # the sampling search `_mirtal._search` runs for a "worlds" budget
    default_worlds: int = 0
    setup: str = ""  # the per-deal init method; actions then go through `step_method`
    step_method: str = "step"
    loader: str = ""  # the weight loader the agent needs (`name:FILE` gives the file)
    # `method` is a private function of the extension module, called with the Env first and
    # these keyword arguments after the budget.
    module_function: bool = False
    keywords: tuple[tuple[str, object], ...] = ()


PLAYERS: dict[str, AgentInfo] = {
    info.name: info
    for info in (
        AgentInfo("random", "player", "action_random", False, "a uniformly random legal card",
                  "under a microsecond", draws_random=True),
        AgentInfo("heuristic", "player", "action_heuristic_play", True,
                  "rule-based card play (it reads the opponents' hands)", "tens of nanoseconds"),
        AgentInfo("maxi", "player", "action_maxi_play", True,
                  "rule-based card play tied to the maxi bidding conventions (reads the "
                  "opponents' hands)", "tens of nanoseconds"),
        AgentInfo("oracle_dd", "player", "action_oracle_dd", True,
                  "the exact double-dummy card", "a full solve per card: milliseconds, up to "
                  "a tenth of a second at the opening lead"),
        AgentInfo("oracle_mcts", "player", "action_oracle_mcts", True,
                  "perfect-information tree search with heuristic play-outs",
                  "the budget: 700 simulations per millisecond, a fixed count", budget="count"),
        AgentInfo("naive_ismcts", "player", "action_naive_ismcts", False,
                  "tree search over deals sampled uniformly from what the seat knows",
                  "its worlds per card (400 by default), or a time budget", draws_random=True,
                  budget="worlds", search="naive_ismcts", default_worlds=400),
        AgentInfo("smart_ismcts", "player", "action_smart_ismcts", False,
                  "tree search over deals sampled from card beliefs",
                  "its worlds per card (400 by default), or a time budget", draws_random=True,
                  budget="worlds", search="smart_ismcts", default_worlds=400,
                  setup="smart_ismcts_init", step_method="smart_ismcts_step"),
        AgentInfo("dede", "player", "action_dede", False,
                  "double-dummy solves of deals sampled from card beliefs (IS-DD)",
                  "its worlds per card (10 by default), or a time budget", draws_random=True,
                  budget="worlds", search="dede", default_worlds=10, setup="dede_init",
                  step_method="dede_step"),
        AgentInfo("dede_nn", "player", "action_dede", False,
                  "IS-DD with deals sampled from a belief network cut to the card beliefs "
                  "(dede_nn:FILE for another network)",
                  "its worlds per card (10 by default), or a time budget", draws_random=True,
                  budget="worlds", search="dede", default_worlds=10, setup="dede_init",
                  step_method="dede_step", loader="load_belief_net"),
        AgentInfo("dede_score", "player", "_dede_score", False,
                  "IS-DD playing for the deal score: heuristic play-outs of each card in many "
                  "worlds while exact solves are too slow for the budget, exact solves after",
                  "its worlds per card (40 by default; solved from 24 cards left), or a time "
                  "budget", draws_random=True, budget="worlds", default_worlds=40,
                  setup="dede_init", step_method="dede_step", module_function=True),
        AgentInfo("dede_infer", "player", "_dede_score", False,
                  "dede_score with each world weighted by how well the play so far fits it "
                  "(0.8 for each card the heuristic player would not have chosen there)",
                  "its worlds per card (40 by default; solved from 24 cards left), or a time "
                  "budget", draws_random=True, budget="worlds", default_worlds=40,
                  setup="dede_init", step_method="dede_step", module_function=True,
                  keywords=(("play_miss", 0.8),)),
        AgentInfo("dmc", "player", "action_dmc_with_stats", False,
                  "Q-network card player (dmc:FILE[:HIDDEN] for another network; hidden "
                  "width 1024 unless given)",
                  "one network pass", loader="load_dmc_model"),
    )
}

BIDDERS: dict[str, AgentInfo] = {
    info.name: info
    for info in (
        AgentInfo("improved", "bidder", "bid_improved", False, "the default rule-based bidder",
                  "under a microsecond"),
        AgentInfo("improved_v1", "bidder", "bid_improved_v1", False,
                  "the earlier version of the default bidder", "under a microsecond"),
        AgentInfo("vilo", "bidder", "bid_vilo", False, "rule-based bidder", "under a microsecond"),
        AgentInfo("razez_aruv", "bidder", "bid_razez_aruv", False, "rule-based bidder",
                  "under a microsecond"),
        AgentInfo("roveruzu", "bidder", "bid_roveruzu", False, "rule-based bidder",
                  "under a microsecond"),
        AgentInfo("maxi", "bidder", "bid_maxi", False, "rule-based bidder with the maxi "
                  "conventions", "under a microsecond"),
        AgentInfo("bid_nn", "bidder", "action_bid_nn", False,
                  "Q-network bidder (bid_nn:FILE[:HIDDEN] for another network)",
                  "one network pass",
                  loader="load_bid_model"),
    )
}

# Preferred first: the default match puts the strongest fair player available against the
# heuristic one, bid by the strongest bidder available.
FAIR_BY_STRENGTH = ("dede_score", "dede_nn", "dede", "smart_ismcts", "naive_ismcts", "random")
BIDDERS_BY_STRENGTH = ("bid_nn", "improved")


class AgentError(ValueError):
    """An unknown agent name, one not in this build, or a missing weight file."""


def is_available(info: AgentInfo) -> bool:
    methods = [info.setup, info.loader] + ([] if info.module_function else [info.method])
    return (all(hasattr(_mirtal.Env, method) for method in methods if method)
            and (not info.module_function or hasattr(_mirtal, info.method)))


def decision_of(info: AgentInfo, env: _mirtal.Env) -> Callable[..., int | dict]:
    """What decides for the agent on `env`: its Env method, or its module function bound to env."""
    if info.module_function:
        return functools.partial(getattr(_mirtal, info.method), env, **dict(info.keywords))
    return getattr(env, info.method)


def needs_file(info: AgentInfo) -> bool:
    """A network agent for which this package ships no weights."""
    return bool(info.loader) and weights.shipped(info.name) is None


def available(kind: str) -> list[str]:
    return [name for name, info in _table(kind).items() if is_available(info)]


def strongest_fair_player() -> str:
    return next(name for name in FAIR_BY_STRENGTH
                if is_available(PLAYERS[name]) and not needs_file(PLAYERS[name]))


def strongest_bidder() -> str:
    return next(name for name in BIDDERS_BY_STRENGTH
                if is_available(BIDDERS[name]) and not needs_file(BIDDERS[name]))


def describe(info: AgentInfo) -> str:
    """One line for listings: name, the mark of agents that see all hands, summary and cost."""
    mark = " [sees all hands]" if info.sees_all_hands else ""
    missing = "" if is_available(info) else " (not in this build)"
    if info.loader and not missing:
        missing = " (needs a weight file)" if needs_file(info) else " (shipped network)"
    return f"{info.name}{mark}{missing}: {info.summary}; cost: {info.cost}"


def _calls(info: AgentInfo) -> str:
    """How `Env` (or the extension module) runs the agent, for the docs' table."""
    call = f"`_mirtal.{info.method}(env, ...)`" if info.module_function else f"`{info.method}`"
    steps = [f"`{info.loader}`" if info.loader else "", f"`{info.setup}` per deal, "
             f"`{info.step_method}` per action" if info.setup else ""]
    steps = [step for step in steps if step]
    return call + (f" after {', '.join(steps)}" if steps else "")


def markdown_table(kind: str) -> str:
    """The agents of `kind` as the table docs/reference.md shows (`mirtal agents --markdown`):
    written from this registry, so the docs and the listing say the same."""
    heading = "card player" if kind == "player" else "bidder"
    fair_view = "its hand, the play, the auction" if kind == "player" else "its hand, the auction"
    rows = [f"| {heading} | what it is | calls | what it sees | cost |", "|---|---|---|---|---|"]
    for info in _table(kind).values():
        sees = "all four hands" if info.sees_all_hands else fair_view
        shipped = " (shipped network)" if info.loader else ""
        rows.append(f"| `{info.name}`{shipped} | {info.summary} | {_calls(info)} | {sees} | "
                    f"{info.cost} |")
    return "\n".join(rows)


def marked(choice: str) -> str:
    """A card player's name with the mark of an agent that reads all hands."""
    info = PLAYERS.get(choice.partition(":")[0])
    return choice + (" [sees all hands]" if info and info.sees_all_hands else "")


def _table(kind: str) -> dict[str, AgentInfo]:
    return PLAYERS if kind == "player" else BIDDERS


def lookup(choice: str, kind: str) -> tuple[AgentInfo, str]:
    """The agent of `choice` ("name", "name:FILE" or "name:FILE:HIDDEN") and its weights
    ("FILE" or "FILE:HIDDEN"; the shipped network's for a network agent named alone, "" for
    the others)."""
    name, _, path = choice.partition(":")
    table = _table(kind)
    info = table.get(name)
    if info is None or not is_available(info):
        what = "card player" if kind == "player" else "bidder"
        reason = "unknown" if info is None else "not available in this build of _mirtal"
        raise AgentError(f"{what} '{name}' is {reason}; available: {', '.join(available(kind))}")
    if info.loader and not path:
        network = weights.shipped(name)
        if network is None:
            raise AgentError(f"{name} needs a weight file: {name}:FILE")
        path = network[0] if network[1] is None else f"{network[0]}:{network[1]}"
    if path and not info.loader:
        raise AgentError(f"{name} takes no weight file")
    return info, path


class Agent(Protocol):
    info: AgentInfo
    budget: Budget
    searched: SearchCount  # by the sampling searches; zero for the others

    @property
    def reproducible(self) -> bool:
        """Whether the agent's cards depend on the seed and the position only."""

    def start(self, env: _mirtal.Env, seed: int) -> None:
        """Called once the deal is dealt, before its first action."""

    def act(self, env: _mirtal.Env, seed: int) -> int:
        """The action for the seat to move; `seed` reseeds the generator of a random agent."""

    def observe(self, action: int) -> None:
        """Called with every action of the deal, whoever chose it, before the deal applies it."""


@dataclass(frozen=True)
class Budget:
    """How much an agent searches: `ms` milliseconds of the clock (an agent's budget in ms),
    or, for the sampling searches, `worlds` worlds per card when set (reproducible)."""

    ms: int
    worlds: int = 0

    @property
    def reproducible(self) -> bool:
        return self.worlds > 0

    def label(self) -> str:
        return f"{self.worlds} worlds per card" if self.worlds else f"{self.ms} ms per card"


@dataclass
class SearchCount:
    """Worlds searched and the milliseconds they took, over an agent's life."""

    worlds: int = 0
    ms: float = 0.0


def budget_of(info: AgentInfo, budget_ms: int | None, worlds: int | None) -> Budget:
    """An agent's budget: a count of worlds wins over a time budget, a time budget over the
    agent's default count; agents without a count take `budget_ms` (or the default ms)."""
    if worlds is not None and not 1 <= worlds <= MAX_WORLDS:
        raise AgentError(f"worlds must be 1..{MAX_WORLDS}, not {worlds}")
    ms = DEFAULT_BUDGET_MS if budget_ms is None else budget_ms
    if info.budget != "worlds":
        return Budget(ms)
    if worlds is None and budget_ms is not None:
        return Budget(ms)
    return Budget(ms, info.default_worlds if worlds is None else worlds)


class _Decider:
    """What both kinds of agent share: the budget, and the call that decides in `env`."""

    def __init__(self, info: AgentInfo, budget: Budget):
        self.info = info
        self.budget = budget
        self.searched = SearchCount()
        self._args = (budget.ms,) if info.budget else ()

    @property
    def reproducible(self) -> bool:
        return self.info.budget != "worlds" or self.budget.reproducible

    def _decide(self, env: _mirtal.Env) -> int:
        if self.info.module_function:  # a count of worlds, or a time budget
            count = self.budget.worlds
            stats = decision_of(self.info, env)(0 if count else self.budget.ms, worlds=count)
            assert isinstance(stats, dict)
            self.searched.worlds += stats["determinizations"]
            self.searched.ms += stats["elapsed_ms"]
            return int(stats["best_action"])
        if not self.info.search:
            return _action(getattr(env, self.info.method)(*self._args))
        action, worlds, ms = _mirtal._search(env, self.info.search, self.budget.ms,
                                             self.budget.worlds)
        self.searched.worlds += worlds
        self.searched.ms += ms
        return action


class MethodAgent(_Decider):
    """An agent that reads the shared deal and keeps nothing between calls."""

    follows_deal = False  # `observe` does nothing: the deal need not call it

    def start(self, env: _mirtal.Env, seed: int) -> None:
        pass

    def act(self, env: _mirtal.Env, seed: int) -> int:
        if self.info.draws_random:
            seeding.reseed(env, seed)
        return self._decide(env)

    def observe(self, action: int) -> None:
        pass


class MirrorAgent(_Decider):
    """An agent with its own `Env` following the deal: searches that keep beliefs through their
    own step method, and networks (each agent keeps its weights, so two sides may differ)."""

    def __init__(self, info: AgentInfo, budget: Budget, weights: str):
        super().__init__(info, budget)
        # [NS, EW] in a match to a target score (set by the deal), fed to a score-aware bid
        # network; None outside a match.
        self.match_score: list[int] | None = None
        self._env = _mirtal.Env()
        if info.loader:
            path, hidden = _weight_file(weights)
            try:
                load = getattr(self._env, info.loader)
                load(path) if hidden is None else load(path, hidden)
            except (OSError, TypeError) as error:  # a file that cannot be used: a bad argument
                raise AgentError(f"{info.name}: {error}") from None
        self._step = getattr(self._env, info.step_method)

    def start(self, env: _mirtal.Env, seed: int) -> None:
        # reset() empties the history and the search flags; the image then brings the deal.
        seeding.reseed(self._env, seed)
        self._env.reset()
        self._env.set_state_bytes(env.get_state_bytes())
        if self.info.setup:
            getattr(self._env, self.info.setup)()

    def act(self, env: _mirtal.Env, seed: int) -> int:
        if self.info.draws_random:
            seeding.reseed(self._env, seed)
        if self.match_score is not None and self.info.method == "action_bid_nn":
            team = self._env.current_player() & 1
            return _action(_mirtal._bid_nn_in_match(self._env, self.match_score[team],
                                                    self.match_score[1 - team]))
        return self._decide(self._env)

    def observe(self, action: int) -> None:
        self._step(action)


def _weight_file(weights: str) -> tuple[str, int | None]:
    """"FILE" or "FILE:HIDDEN" (a file name may itself hold colons)."""
    path, colon, hidden = weights.rpartition(":")
    return (path, int(hidden)) if colon and hidden.isdigit() else (weights, None)


def _action(decision: int | dict) -> int:
    return decision["best_action"] if isinstance(decision, dict) else decision


def make(choice: str, kind: str, budget_ms: int | None = None,
         worlds: int | None = None) -> Agent:
    """The agent named by `choice` ("heuristic", "oracle_mcts", "dmc:weights.bin"...).

    `worlds` sets the worlds per card of a sampling search (reproducible), `budget_ms` a time
    budget instead (or the budget of oracle_mcts); without either a search counts its
    `default_worlds`."""
    info, weights = lookup(choice, kind)
    budget = budget_of(info, budget_ms, worlds)
    if info.setup or info.loader:
        return MirrorAgent(info, budget, weights)
    return MethodAgent(info, budget)


@dataclass
class Seat:
    """Who plays a seat: a bidder for the auction and a card player for the tricks (none: the
    caller plays the cards, as a learner that only plays)."""

    bidder: Agent
    player: Agent | None

    def agent_for(self, phase: int) -> Agent | None:
        return self.bidder if phase == 0 else self.player


def make_seat(player: str, bidder: str = "improved", budget_ms: int | None = None,
              worlds: int | None = None) -> Seat:
    return Seat(make(bidder, "bidder"), make(player, "player", budget_ms, worlds))
