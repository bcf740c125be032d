"""Double-dummy values: what each trump is worth from the deal's start, and what each legal card
is worth in a position in play (NS trick points with both sides playing perfectly).

The extension's solver gives the best card of a position; a position's value is read by playing
best cards to the end. Values met on the way are remembered: along a best line every position has
the same value, so one play-out answers for all of them.
"""
from __future__ import annotations

from typing import Iterable

import _mirtal


def trump_table(env: _mirtal.Env) -> list[tuple[int, int]]:
    """(NS, EW) trick points under each trump (spades..clubs), both sides playing perfectly from
    the first lead of the deal held by `env`."""
    return [tuple(pair) for pair in env.solve_all_suits()["suits"]]


Points = tuple[int, int]  # (NS, EW) trick points at the end of the deal


class DdValues:
    """Double-dummy values of positions, keyed by their state image."""

    def __init__(self) -> None:
        self._known: dict[bytes, Points] = {}

    def value(self, env: _mirtal.Env) -> Points:
        """The (NS, EW) trick points at the end of the deal from the position of `env` (in play
        or over), both sides playing perfectly. `env`'s position is restored; its history grows
        (the solver does not read it), so pass a scratch `Env`."""
        start = bytes(env.get_state_bytes())
        line: list[bytes] = []
        image = start
        while image not in self._known and not env.is_terminal():
            line.append(image)
            env.step(env.action_oracle_dd())
            image = bytes(env.get_state_bytes())
        known = self._known.get(image)
        if known is None:
            ns, ew = env.get_points()
            known = self._known[image] = (ns, ew)
        result = known
        for seen in line:
            self._known[seen] = result
        env.set_state_bytes(start)
        return result

    def card_values(self, env: _mirtal.Env,
                    cards: Iterable[int] | None = None) -> dict[int, Points]:
        """The value reached by each legal card (or each of `cards`) of the seat to move."""
        start = env.get_state_bytes()
        values = {}
        for card in env.legal_actions() if cards is None else cards:
            env.step(card)
            values[card] = self.value(env)
            env.set_state_bytes(start)
        return values
