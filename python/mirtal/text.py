"""Readable text of deals: a four-hand diagram and the transcript of a played deal."""
from __future__ import annotations

import _mirtal

from . import cards, deal
from .cards import SEATS, TEAMS
from .deal import DealRecord


def hand_lines(hand: list[int]) -> list[str]:
    """One line per suit: the suit letter and the ranks held, ace down ("-" for a void)."""
    return [f"{suit} {ranks or '-'}" for suit, ranks in zip(cards.SUITS, cards.suit_groups(hand))]


def diagram(hands: list[list[int]], dealer: int | None = None) -> str:
    """The four hands as a bridge-style diagram: N at the top, W left, E right, S at the bottom."""
    def title(seat: int) -> str:
        return SEATS[seat] + (" (dealer)" if seat == dealer else "")

    north, east, south, west = (hand_lines(h) for h in hands)
    pad = " " * 14
    lines = [pad + title(0)] + [pad + line for line in north]
    lines.append(title(3).ljust(28) + title(1))
    lines += [w.ljust(28) + e for w, e in zip(west, east)]
    lines += [pad + title(2)] + [pad + line for line in south]
    return "\n".join(lines)


def auction(bids: list[tuple[int, int]]) -> str:
    return ", ".join(f"{SEATS[seat]} {cards.bid(action)}" for seat, action in bids) or "(none)"


def auction_state(env: _mirtal.Env) -> str:
    """The auction so far as the notation carries it (its highest bid, the bidder, the passes
    since and any coinche; no earlier calls), read from the line `to_cfn()` writes."""
    fields = env.to_cfn().split(" ")[2][len("bid:"):].split("/")
    passes = int(fields[1][1:])
    tail = f"{passes} pass{'' if passes == 1 else 'es'}, {fields[-1]} to bid"
    if fields[0] == "0":
        return f"no bid yet, {tail}"
    value, suit, bidder = fields[0][:-2], fields[0][-2], fields[0][-1]
    coinche = {"c1": ", coinched", "c2": ", surcoinched"}.get(fields[2], "")
    return f"highest bid {value}{suit} by {bidder}{coinche}, then {tail}"


def position(env: _mirtal.Env) -> str:
    """A position: the diagram of the cards still held, the bidding or contract, the trick so
    far, the tricks and points so far."""
    lines = [diagram(env.get_hands(), env.get_dealer()), ""]
    phase = env.phase()
    if phase == deal.BIDDING:
        lines.append(f"bidding: {auction_state(env)}")
    else:
        lines.append(f"contract: {cards.contract(env.get_contract())}")
    trick = env.get_current_trick()
    if phase == deal.PLAYING and any(c >= 0 for c in trick):
        leader = env.get_trick_lead()
        shown = [(seat, trick[seat]) for seat in ((leader + i) % 4 for i in range(4))
                 if trick[seat] >= 0]
        lines.append("trick so far: " + ", ".join(f"{SEATS[s]} {cards.card(c)}" for s, c in shown))
    if phase == deal.PLAYING:
        lines.append(f"{SEATS[env.current_player()]} to play")
    if phase != deal.BIDDING:
        tricks, points = env.get_tricks_won(), env.get_points()
        lines.append(f"tricks NS {tricks[0]}, EW {tricks[1]}; card points NS {points[0]}, "
                     f"EW {points[1]}")
    return "\n".join(lines)


def transcript(record: DealRecord, header: str) -> str:
    """A played deal under `header` (who played): the hands, the auction, every trick with its
    winner, belote, whether the contract was made, the score and the final CFN line."""
    start = _mirtal.Env.from_cfn(record.start_cfn)
    lines = [header, "", diagram(start.get_hands(), record.dealer), "",
             f"auction: {auction(record.bids)}"]
    if not record.taken:
        lines += ["all four passed: no contract, no score", f"CFN: {record.final_cfn}"]
        return "\n".join(lines)
    contract = cards.contract(record.contract)
    lines.append(f"contract: {contract}")
    belote = {card: call for _, card, call in record.belote_calls}
    for number, trick in enumerate(record.played_tricks, 1):
        played = []
        for offset, card in enumerate(trick.cards):
            call = {1: " (belote)", 2: " (rebelote)"}.get(belote.get(card, 0), "")
            played.append(f"{SEATS[(trick.leader + offset) % 4]} {cards.card(card)}{call}")
        lines.append(f"trick {number}: {', '.join(played)} -> {SEATS[trick.winner]} "
                     f"({trick.points} points)")
    declarer = record.declarer
    verdict = "made" if record.made else "failed"
    capot = record.capot_by()
    lines.append(f"card points NS {record.points[0]}, EW {record.points[1]}; tricks NS "
                 f"{record.tricks[0]}, EW {record.tricks[1]}"
                 + (f"; capot by {TEAMS[capot]}" if capot is not None else ""))
    for team in (0, 1):
        if record.belote[team] == 2:
            lines.append(f"belote and rebelote: {TEAMS[team]} (+20)")
    lines.append(f"{contract} {verdict} by {TEAMS[declarer]}: score NS {record.scores[0]:g}, "
                 f"EW {record.scores[1]:g}")
    lines.append(f"CFN: {record.final_cfn}")
    return "\n".join(lines)
