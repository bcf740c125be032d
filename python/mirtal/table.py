"""A table where a person holds one seat or one team against agents, for a deal or a match to a
target score: what the person may do (calls and cards by their notation letters), undo, hints,
and the game record. The terminal table and the browser table are two faces of this one class.
"""
from __future__ import annotations

from dataclasses import dataclass

import _mirtal

from . import agents, analysis, cards, deal, match, record, text

HINT_BUDGET_MS = 200
SEAT_GROUPS = {"N": (0,), "E": (1,), "S": (2,), "W": (3,), "NS": (0, 2), "EW": (1, 3)}


class Refused(ValueError):
    """An action or request the table cannot take now; the message says why."""


def human_seats(text_: str) -> tuple[int, ...]:
    """The seats of "S", "NS"... (a seat or a team)."""
    seats = SEAT_GROUPS.get(text_.upper())
    if seats is None:
        raise Refused(f"the person's seat is one of {', '.join(SEAT_GROUPS)}, not {text_!r}")
    return seats


@dataclass(frozen=True)
class Setup:
    """Who sits where: the person's seats, the card player of the person's partner (when the
    person holds one seat) and of the opponents, the agents' bidder and budget."""

    human: str = "S"
    opponents: str = "dede"
    partner: str = "dede"
    bidder: str = "improved"
    budget_ms: int | None = None
    target: int | None = None  # None: one deal
    seed: int = 0


class Table:
    """The deal in progress, the match around it and the person's options."""

    def __init__(self, setup: Setup):
        self.setup = setup
        self.humans = human_seats(setup.human)
        human_team = self.humans[0] & 1
        for name in (setup.opponents, setup.partner):
            agents.lookup(name, "player")
        agents.lookup(setup.bidder, "bidder")
        self.infos: list[record.SeatInfo] = []
        seats: list[agents.Seat | None] = []
        for seat in range(4):
            if seat in self.humans:
                seats.append(None)
                self.infos.append(record.SeatInfo(record.HUMAN, record.HUMAN))
                continue
            player = setup.partner if seat & 1 == human_team else setup.opponents
            seats.append(agents.make_seat(player, setup.bidder, setup.budget_ms))
            self.infos.append(record.seat_info(player, setup.bidder, setup.budget_ms))
        self.env = _mirtal.Env()
        self.deal = deal.Deal(self.env, seats)
        self.progress = match.Progress(setup.target, setup.seed)
        self._start_next()

    # -- the state ---------------------------------------------------------------------------

    @property
    def actions(self) -> list[int]:
        return self.deal.actions()

    @property
    def deal_over(self) -> bool:
        return self.env.is_terminal()

    @property
    def match_over(self) -> bool:
        return self.deal_over and self._with_current().over

    @property
    def to_move(self) -> int | None:
        return None if self.deal_over else self.env.current_player()

    @property
    def humans_turn(self) -> bool:
        return self.to_move in self.humans

    def current_game(self) -> record.DealGame:
        return record.DealGame(self.dealer, [list(h) for h in self.hands_dealt], self.actions,
                               list(self.infos), self.deal_seed)

    def game_record(self) -> record.Record:
        """What `save` writes: the match so far with the deal in progress, or the one deal."""
        if self.setup.target is None:
            return self.current_game()
        return self._with_current().game

    def score(self) -> list[int]:
        """The match score [NS, EW], the deal in progress counted once it is over."""
        return self._with_current().game.score

    def _with_current(self) -> match.Progress:
        progress = match.Progress(self.setup.target, self.setup.seed)
        progress.game.deals = self.progress.game.deals + [self.current_game()]
        return progress

    def legal(self) -> list[tuple[int, str]]:
        """The legal actions of the seat to move and their letters."""
        bidding = self.env.phase() == deal.BIDDING
        return [(a, cards.bid(a) if bidding else cards.card(a)) for a in self.env.legal_actions()]

    # -- what the person does ----------------------------------------------------------------

    def parse(self, typed: str) -> int:
        """The action of `typed` for the person to move; Refused saying why not."""
        if not self.humans_turn:
            raise Refused("it is not your turn")
        bidding = self.env.phase() == deal.BIDDING
        action = cards.parse_bid(typed) if bidding else cards.parse_card(typed)
        if action is None:
            what = "a call (pass, 80h, 250s, coinche, surcoinche)" if bidding else "a card (As, Th)"
            raise Refused(f"{typed.strip()!r} is not {what}")
        if action not in self.env.legal_actions():
            name = cards.bid(action) if bidding else cards.card(action)
            raise Refused(f"{name} is not legal here")
        return action

    def play(self, action: int) -> None:
        """Plays the person's `action` (checked) for the seat to move."""
        if not self.humans_turn:
            raise Refused("it is not your turn")
        if action not in self.env.legal_actions():
            raise Refused(f"{action} is not a legal action here")
        self.deal.apply(action)

    def play_agents(self) -> None:
        """Lets the agents play until the person is to move or the deal ends."""
        self.deal.play_agents()

    def decisions(self) -> list[int]:
        """The places in this deal's actions where the person decided."""
        env = self.current_game().start()
        places = []
        for index, action in enumerate(self.actions):
            if env.current_player() in self.humans:
                places.append(index)
            env.step(action)
        return places

    def undo(self) -> None:
        """Back to the person's previous decision of this deal (its position before it)."""
        places = self.decisions()
        if not places:
            raise Refused("nothing to undo in this deal")
        self._restart(self.actions[:places[-1]])

    def next_deal(self) -> None:
        if not self.deal_over:
            raise Refused("the deal is not over")
        if self.match_over:
            raise Refused("the match is over")
        self.progress.game.deals.append(self.current_game())
        self._start_next()

    def hint(self, double_dummy: bool = False) -> str:
        """The strongest fair agent's choice for the person to move; with `double_dummy`, the
        double-dummy values too (they read every hand)."""
        if not self.humans_turn:
            raise Refused("it is not your turn")
        bidding = self.env.phase() == deal.BIDDING
        name = "improved" if bidding else agents.strongest_fair_player()
        adviser = agents.make(name, "bidder" if bidding else "player", HINT_BUDGET_MS)
        env = self.current_game().start()
        adviser.start(env, self.deal_seed)
        for action in self.actions:
            adviser.observe(action)
            env.step(action)
        choice = adviser.act(env, deal.decision_seed(self.deal_seed, len(self.actions)))
        said = cards.bid(choice) if bidding else cards.card(choice)
        lines = [f"hint ({name}, sees only your hand and the play): {said}"]
        if double_dummy:
            lines.append(self.double_dummy())
        return "\n".join(lines)

    def double_dummy(self) -> str:
        """The double-dummy values of the seat to move's options: they read every hand."""
        env = self.current_game().start()
        for action in self.actions:
            env.step(action)
        if env.phase() == deal.BIDDING:
            rows = [f"{name}: NS {ns}, EW {ew}" for name, (ns, ew) in
                    zip(cards.SUIT_NAMES, analysis.trump_table(env))]
            return "double dummy (reads every hand), trick points per trump: " + "; ".join(rows)
        values = analysis.DdValues().card_values(env)
        team = env.current_player() & 1
        rows = [f"{cards.card(c)} {v[team]}" for c, v in
                sorted(values.items(), key=lambda item: -item[1][team])]
        return ("double dummy (reads every hand), your side's trick points per card: "
                + ", ".join(rows))

    # -- what the tables show ----------------------------------------------------------------

    def auction_text(self) -> str:
        return text.auction(self.deal.record.bids)

    def trick(self) -> list[tuple[int, int]]:
        """The cards on the table: (seat, card) from the leader."""
        cards_played = self.deal.record.cards
        return cards_played[len(cards_played) - len(cards_played) % 4:] if cards_played else []

    def last_trick(self) -> deal.Trick | None:
        tricks = self.deal.record.played_tricks
        return tricks[-1] if tricks else None

    # -- set-up --------------------------------------------------------------------------------

    def _start_next(self) -> None:
        self.deal_seed, self.dealer = self.progress.next_deal()
        match.install_deal(self.env, self.deal_seed, self.dealer)
        self.hands_dealt = self.env.get_hands()
        self.deal.begin(self.deal_seed, self._match_score())

    def _match_score(self) -> list[int] | None:
        """The score before the deal in progress, for the agents; None for a lone deal."""
        return self.progress.game.score if self.setup.target else None

    def _restart(self, actions: list[int]) -> None:
        self.env.reset()
        self.env.set_state_bytes(self.current_game().start().get_state_bytes())
        self.deal.begin(self.deal_seed, self._match_score())
        for action in actions:
            self.deal.apply(action)
