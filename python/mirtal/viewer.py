"""A deal as one self-contained HTML page (no server, no network): the four hands, the auction
or contract, and a step through the play card by card, each legal card of the seat to move
marked with its double-dummy value.

The play shown is the one the CFN line records, then, while the deal is not over, the
double-dummy best line to its end (marked as such). Opening the page at `page.html#N` shows
step N (0 = the start of the play).
"""
from __future__ import annotations

import html
import json

import _mirtal

from . import analysis, cards, deal

_TRICK_HISTORY, _TRICK = 52, 16  # offsets in the state image
_NO_CARD = 255


def _played_cards(cfn: str) -> list[int]:
    """The tricks section's cards in playing order (the line is already read by the engine)."""
    section = cfn.split(" ")[1]
    if section == "-":
        return []
    letters = section.replace("/", "")
    return [cards.SUITS.index(letters[i + 1]) * 8 + cards.RANKS.index(letters[i])
            for i in range(0, len(letters), 2)]


def _start_hands(position: _mirtal.Env) -> list[list[int]]:
    """Each seat's hand before the first card: what it holds and what it has played."""
    hands = position.get_hands()
    image = position.get_state_bytes()
    completed = sum(position.get_tricks_won())
    for seat in range(4):
        played = [int(image[_TRICK_HISTORY + 4 * k + seat]) for k in range(completed)]
        if position.phase() == deal.PLAYING and image[_TRICK + seat] != _NO_CARD:
            played.append(int(image[_TRICK + seat]))
        hands[seat] = sorted(hands[seat] + played)
    return hands


def _snapshot(env: _mirtal.Env, values: dict[int, analysis.Points], played: int | None,
              best_line: bool) -> dict:
    trick = env.get_current_trick()
    return {"hands": env.get_hands(), "trick": trick, "leader": env.get_trick_lead(),
            "toMove": env.current_player(), "values": {str(c): v for c, v in values.items()},
            "played": played, "bestLine": best_line, "tricks": env.get_tricks_won(),
            "points": env.get_points()}


def deal_steps(cfn: str) -> dict:
    """Everything the page shows, as plain data."""
    position = _mirtal.Env.from_cfn(cfn)
    data: dict = {"cfn": cfn, "dealer": position.get_dealer(), "steps": [], "trumps": None,
                  "contract": cards.contract(position.get_contract())}
    if position.phase() == deal.BIDDING:
        data["hands"] = position.get_hands()
        data["trumps"] = analysis.trump_table(position)
        return data
    contract = position.get_contract()
    if not contract or contract["value"] == 0:
        data["hands"] = position.get_hands()
        return data
    env = _mirtal.Env.deal_with_hands(position.get_dealer(), _start_hands(position))
    env.set_contract(contract["trump"], contract["value"], contract["team"], contract["coinche"])
    env.set_phase_playing()
    data["hands"] = env.get_hands()
    recorded = _played_cards(cfn)
    solver = analysis.DdValues()
    while not env.is_terminal():
        values = solver.card_values(env)
        best_line = len(data["steps"]) >= len(recorded)
        card = env.action_oracle_dd() if best_line else recorded[len(data["steps"])]
        data["steps"].append(_snapshot(env, values, card, best_line))
        env.step(card)
    data["steps"].append(_snapshot(env, {}, None, False))
    return data


def page(cfn: str) -> str:
    data = deal_steps(cfn)
    return _TEMPLATE.replace("__TITLE__", html.escape(cfn)).replace(
        "__DATA__", json.dumps(data).replace("</", "<\\/"))


_TEMPLATE = """<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>__TITLE__</title>
<style>
body { font-family: sans-serif; margin: 1.5em; color: #222; }
#table { display: grid; grid-template-columns: 16em 16em 16em; grid-template-rows: auto auto auto;
         gap: 0.8em; }
.hand { border: 1px solid #bbb; border-radius: 6px; padding: 0.4em 0.6em; min-height: 6em; }
.hand.tomove { border-color: #c33; box-shadow: 0 0 4px #c33; }
.seat { font-weight: bold; }
.card { display: inline-block; margin: 0 0.15em; padding: 0 0.15em; }
.card.legal { background: #eef6ee; border-radius: 3px; }
.card.best { background: #bfe5bf; }
.card.played { outline: 2px solid #36c; }
.value { font-size: 0.75em; color: #555; vertical-align: super; }
.red { color: #c00; }
#N { grid-column: 2; grid-row: 1; } #W { grid-column: 1; grid-row: 2; }
#E { grid-column: 3; grid-row: 2; } #S { grid-column: 2; grid-row: 3; }
#center { grid-column: 2; grid-row: 2; text-align: center; padding-top: 1.5em; }
#controls { margin: 1em 0; } button { margin-right: 0.4em; }
</style></head><body>
<h1>Deal</h1>
<p id="cfn"></p><p id="contract"></p>
<div id="controls"><button id="first">|&lt;</button><button id="prevTrick">&lt;&lt; trick</button>
<button id="prev">&lt; card</button><button id="next">card &gt;</button>
<button id="nextTrick">trick &gt;&gt;</button><button id="last">&gt;|</button>
<span id="where"></span></div>
<div id="table"><div class="hand" id="N"></div><div class="hand" id="W"></div>
<div id="center"></div><div class="hand" id="E"></div><div class="hand" id="S"></div></div>
<p id="note">Values: double-dummy trick points of the side to move at the end of the deal, both
sides playing perfectly, for each legal card (the best ones highlighted).</p>
<div id="trumps"></div>
<script>
const DATA = __DATA__;
const SEATS = "NESW", RANKS = "789JQKTA", SUITS = "shdc", SYMBOLS = "\\u2660\\u2665\\u2666\\u2663";
const name = c => RANKS[c % 8] + SUITS[Math.floor(c / 8)];
let step = Math.min(Math.max(parseInt(location.hash.slice(1)) || 0, 0),
                    Math.max(DATA.steps.length - 1, 0));
function cardSpan(card, classes, value) {
  const red = Math.floor(card / 8) % 3 !== 0 ? " red" : "";
  const tag = value === undefined ? "" : `<span class="value">${value}</span>`;
  return `<span class="card ${classes}${red}" data-card="${name(card)}">${name(card)}${tag}</span>`;
}
function showHand(seat, hand, position) {
  const toMove = position && position.toMove === seat && position.played !== null;
  let best = -1;
  if (toMove) for (const v of Object.values(position.values)) best = Math.max(best, v[seat % 2]);
  const rows = [0, 1, 2, 3].map(suit => {
    const held = hand.filter(c => Math.floor(c / 8) === suit).sort((a, b) => b - a);
    const shown = held.map(c => {
      const v = toMove ? position.values[String(c)] : undefined;
      let cls = v ? "legal" : "";
      if (v && v[seat % 2] === best) cls += " best";
      if (toMove && position.played === c) cls += " played";
      return cardSpan(c, cls, v ? v[seat % 2] : undefined);
    });
    return `<div>${SYMBOLS[suit]} ${shown.join("") || "-"}</div>`;
  });
  const dealer = DATA.dealer === seat ? " (dealer)" : "";
  const el = document.getElementById(SEATS[seat]);
  el.className = "hand" + (toMove ? " tomove" : "");
  el.innerHTML = `<div class="seat">${SEATS[seat]}${dealer}</div>` + rows.join("");
}
function render() {
  document.getElementById("cfn").textContent = "CFN: " + DATA.cfn;
  document.getElementById("contract").textContent = "Contract: " + DATA.contract;
  const position = DATA.steps[step];
  const hands = position ? position.hands : DATA.hands;
  for (let seat = 0; seat < 4; seat++) showHand(seat, hands[seat], position);
  let center = "", where = "no play to show";
  if (position) {
    const played = [0, 1, 2, 3].map(i => (position.leader + i) % 4)
      .filter(s => position.trick[s] >= 0).map(s => `${SEATS[s]} ${name(position.trick[s])}`);
    const trickNo = position.tricks[0] + position.tricks[1] + 1;
    center = (played.length ? "Trick so far: " + played.join(", ") : "") +
      `<br>Tricks NS ${position.tricks[0]}, EW ${position.tricks[1]}` +
      `<br>Points NS ${position.points[0]}, EW ${position.points[1]}`;
    where = position.played === null ? `End of the deal (step ${step})` :
      `Step ${step}: trick ${Math.min(trickNo, 8)}, ${SEATS[position.toMove]} plays ` +
      `${name(position.played)}` + (position.bestLine ? " (double-dummy best line)" : "");
  }
  document.getElementById("center").innerHTML = center;
  document.getElementById("where").textContent = where;
  if (DATA.trumps) {
    document.getElementById("trumps").innerHTML = "<h2>Double-dummy points per trump</h2>" +
      "<table><tr><th>trump</th><th>NS</th><th>EW</th></tr>" + DATA.trumps.map((t, i) =>
        `<tr><td>${SYMBOLS[i]} ${SUITS[i]}</td><td>${t[0]}</td><td>${t[1]}</td></tr>`).join("") +
      "</table>";
  }
  history.replaceState(null, "", "#" + step);
}
function go(to) { step = Math.min(Math.max(to, 0), Math.max(DATA.steps.length - 1, 0)); render(); }
// Step s is the position after s cards: a trick starts at every multiple of four.
document.getElementById("first").onclick = () => go(0);
document.getElementById("last").onclick = () => go(DATA.steps.length - 1);
document.getElementById("prev").onclick = () => go(step - 1);
document.getElementById("next").onclick = () => go(step + 1);
document.getElementById("prevTrick").onclick = () => go(step % 4 ? step - step % 4 : step - 4);
document.getElementById("nextTrick").onclick = () => go(step - step % 4 + 4);
document.addEventListener("keydown", e => {
  if (e.key === "ArrowRight") go(step + 1);
  if (e.key === "ArrowLeft") go(step - 1);
});
render();
</script></body></html>
"""
