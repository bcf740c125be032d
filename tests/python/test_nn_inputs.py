"""What the card player's canonical-suit network and the belief network read, encoded again here from
what the Env shows (hands, trick, contract, score, and the auction and play as this test made them)
and run through a plain NumPy forward pass: the Q-values and belief tables the Env reports must be
those outputs."""
import random

import numpy as np
import pytest

from conftest import BIDDING, PLAYING, seeded_env
from nn_files import belief_floats, dmc_floats, write_floats


def forward(floats, x, hidden, layers, outputs, dueling=False):
    """The network of a weight file in float64: blocks (linear map, layer norm, ReLU), then the head."""
    params, at = np.asarray(floats, dtype=np.float64), 0

    def take(count, rows=None):
        nonlocal at
        at += count
        values = params[at - count: at]
        return values.reshape(rows, -1) if rows else values

    x = np.asarray(x, dtype=np.float64)
    for _ in range(layers):
        y = take(hidden * len(x), hidden) @ x + take(hidden)
        scale, shift = take(hidden), take(hidden)
        x = np.maximum((y - y.mean()) * scale / np.sqrt(y.var() + 1e-5) + shift, 0.0)
    if dueling:
        value = take(hidden) @ x + take(1)[0]
    advantages = take(outputs * hidden, outputs) @ x + take(outputs)
    return advantages + value - advantages.mean() if dueling else advantages


class Deal:
    """A seeded deal bid to its end, then played card by card by the test, with the auction, the
    play and the voids it showed."""

    def __init__(self, seed, step="step", setup=None):
        self.rng = random.Random(seed)
        self.env = seeded_env(seed)
        if setup:
            setup(self.env)
        self.step_method = step
        self.dealer = self.env.get_dealer()
        self.dealt = [set(hand) for hand in self.env.get_hands()]
        self.bids, self.plays, self.voids = [], [], [0] * 4
        # Every third deal outbids by the smallest step for long auctions (more than 12 actions).
        creep = seed % 3 == 0
        while self.env.phase() == BIDDING:
            legal = self.env.legal_actions()
            if creep and len(legal) > 1 and legal[1] <= 36 and self.rng.random() < 0.95:
                self.act(legal[1])
            else:
                self.act(self.env.bid_improved() if self.rng.random() < 0.7 else self.rng.choice(legal))

    def act(self, action):
        env = self.env
        seat = env.current_player()
        if env.phase() == BIDDING:
            self.bids.append(action)
        else:
            led = env.get_current_trick()[env.get_trick_lead()]
            if led >= 0 and action // 8 != led // 8:
                self.voids[seat] |= 1 << (led // 8)
            self.plays.append((seat, action))
        getattr(env, self.step_method)(action)

    def play_randomly(self):
        self.act(self.rng.choice(self.env.legal_actions()))


def auction(block, bids, first, place):
    """Twelve slots [kind, value, four suit places] from slot `first`, the last 12 actions at most."""
    for slot, action in zip(range(first, 12), bids[-12:]):
        kind_value = {0: (0.2, 0.0), 41: (0.8, 0.0), 42: (1.0, 0.0)}
        if action in kind_value:
            block[6 * slot: 6 * slot + 2] = kind_value[action]
        elif action <= 36:
            block[6 * slot: 6 * slot + 2] = (0.4, ((action - 1) // 4 + 8) * 10 / 250)
            block[6 * slot + 2 + place[(action - 1) % 4]] = 1.0
        elif action <= 40:
            block[6 * slot: 6 * slot + 2] = (0.6, 1.0)
            block[6 * slot + 2 + place[action - 37]] = 1.0


def score(block, env, seat):
    points, tricks, us = env.get_points(), env.get_tricks_won(), seat % 2
    block[:] = (points[us] / 252, points[1 - us] / 252, tricks[us] / 8, tricks[1 - us] / 8)


def slot_suits(deal, seat):
    """Trump, then spades, hearts and diamonds by dealt length and ranks, then clubs, then the
    plain suits the seat was not dealt."""
    trump = deal.env.get_contract()["trump"]
    def key(suit):
        ranks = sum(1 << card % 8 for card in deal.dealt[seat] if card // 8 == suit)
        return bin(ranks).count("1") * 256 + ranks
    dealt = sorted((s for s in range(3) if s != trump and key(s)), key=lambda s: -key(s))
    clubs = [3] if trump != 3 and key(3) else []
    return [trump] + dealt + clubs + [s for s in range(4) if s != trump and not key(s)]


def card_player_input(deal):
    env = deal.env
    me = env.current_player()
    suits = slot_suits(deal, me)
    place = [suits.index(suit) for suit in range(4)]
    code = lambda card: place[card // 8] * 8 + card % 8
    x = np.zeros(411)
    x[[code(c) for c in env.get_hands()[me]]] = 1.0
    trick = env.get_current_trick()
    for i in range(4):
        if trick[(me + i) % 4] >= 0:
            x[32 + 32 * i + code(trick[(me + i) % 4])] = 1.0
    for seat, card in deal.plays:
        if card not in trick and seat != me:
            x[160 + 32 * ((seat - me) % 4 - 1) + code(card)] = 1.0
    contract = env.get_contract()
    x[256:259] = (contract["value"] / 250, float(contract["team"] == me % 2), contract["coinche"] / 2)
    for i in range(1, 4):
        for suit in range(4):
            if deal.voids[(me + i) % 4] >> suit & 1:
                x[259 + 4 * (i - 1) + place[suit]] = 1.0
    score(x[271:275], env, me)
    auction(x[275:347], deal.bids, (deal.dealer + 1 - me) % 4, place)
    for i, (_, card) in enumerate(deal.plays):
        x[347 + code(card)] = (i // 4 + 1) / 8
        x[379 + code(card)] = (i % 4 + 1) / 4
    return x, suits


@pytest.mark.parametrize("dueling", [False, True])
def test_card_player_reads_the_deal_in_suit_slots(tmp_path, dueling):
    hidden = 8
    floats = np.random.default_rng(int(dueling)).uniform(-1, 1, dmc_floats(411, hidden, dueling))
    path = write_floats(tmp_path / "dmc", floats)
    positions = 0
    for seed in range(12):
        deal = Deal(seed)
        if deal.env.phase() != PLAYING:
            continue
        deal.env.load_dmc_model(path, hidden=hidden)
        while not deal.env.is_terminal():
            x, suits = card_player_input(deal)
            q = forward(floats, x, hidden, 3, 32, dueling)
            stats = deal.env.action_dmc_with_stats()
            codes = [suits.index(card // 8) * 8 + card % 8 for card, _ in stats["q_values"]]
            assert codes == sorted(codes)  # listed by slot code
            assert sorted(card for card, _ in stats["q_values"]) == deal.env.legal_actions()
            assert [value for _, value in stats["q_values"]] == pytest.approx(q[codes], abs=1e-4)
            deal.play_randomly()
            positions += 1
    assert positions > 200


def belief_input(deal, observer, size, heuristic):
    """The long layout (its first `size` floats) or, for 304 inputs, the short one with the
    cards each other seat cannot hold."""
    env = deal.env
    o = observer
    hand, trick, lead = env.get_hands()[o], env.get_current_trick(), env.get_trick_lead()
    trick_number, place_in_trick = np.zeros(32), np.zeros(32)
    for i, (_, card) in enumerate(deal.plays):
        trick_number[card], place_in_trick[card] = (i // 4 + 1) / 8, (i % 4 + 1) / 4
    contract = np.zeros(8)
    if env.phase() != BIDDING:
        c = env.get_contract()
        contract[c["trump"]] = 1.0
        contract[4] = c["value"] / 250
        contract[5 if c["team"] == o % 2 else 6] = 1.0
        contract[7] = c["coinche"] / 2
    x = np.zeros(330)
    x[hand] = 1.0
    if size == 304:
        for seat, card in deal.plays:
            x[32 + card] = ((seat - o) % 4 + 1) / 4
        x[64:96], x[96:128] = trick_number, place_in_trick
        auction(x[128:200], deal.bids, (deal.dealer + 1 - o) % 4, range(4))
        x[200:208] = contract
        known = set(env.get_played_cards()) | set(hand)
        for i in range(1, 4):
            for card in range(32):
                if card in known or heuristic[(o + i) % 4][card] == 0.0:
                    x[208 + 32 * (i - 1) + card] = 1.0
        return x[:304]
    for seat, card in deal.plays:
        x[32 + 32 * ((seat - o) % 4) + card] = 1.0
    x[160:192], x[192:224] = trick_number, place_in_trick
    auction(x[224:296], deal.bids, (deal.dealer + 1 - o) % 4, range(4))
    x[296:304] = contract
    for i in range(1, 4):
        x[304 + 4 * (i - 1): 308 + 4 * (i - 1)] = [deal.voids[(o + i) % 4] >> s & 1 for s in range(4)]
    score(x[316:320], env, o)
    x[320 + (o - deal.dealer) % 4] = 1.0
    on_table = [card for card in trick if card >= 0]
    if on_table:
        x[324 + trick[lead] // 8] = 1.0
    x[328], x[329] = len(deal.plays) // 4 / 8, len(on_table) / 4
    return x[:size]


def network_table(floats, x, observer, classes, known, heuristic):
    """Per card a softmax over the classes (the first of four dropped), seats next, partner and
    previous; the seats the card beliefs rule out at 0; each column summing to 1."""
    logits = forward(floats, x, 512, 2, 32 * classes).reshape(32, classes)
    table = np.zeros((4, 32))
    for card in set(range(32)) - known:
        chances = np.exp(logits[card] - logits[card].max())[classes - 3:]
        for i in range(3):
            table[(observer + 1 + i) % 4][card] = chances[i]
        table[:, card] *= [heuristic[seat][card] != 0.0 for seat in range(4)]
        if table[:, card].sum() > 0:
            table[:, card] /= table[:, card].sum()
    return table


@pytest.mark.parametrize("size, classes", [(330, 3), (330, 4), (304, 3), (304, 4), (120, 4)])
def test_belief_network_reads_what_its_observer_knows(tmp_path, size, classes):
    floats = np.random.default_rng(size + classes).uniform(-0.1, 0.1, belief_floats(size, classes))
    path = write_floats(tmp_path / "belief", floats)
    checked = 0
    for seed in range(3 * classes, 3 * classes + 3):
        deal = Deal(seed, step="dede_step", setup=lambda env: (env.load_belief_net(path), env.dede_init()))
        while deal.env.phase() == PLAYING:
            env = deal.env
            known = set(env.get_played_cards()) | {c for c in env.get_current_trick() if c >= 0}
            for observer in range(4):
                weights = env.get_belief_weights(observer)
                x = belief_input(deal, observer, size, weights["heuristic"])
                expected = network_table(floats, x, observer, classes,
                                         known | set(env.get_hands()[observer]), weights["heuristic"])
                assert np.abs(np.asarray(weights["nn"]) - expected).max() < 1e-4, (seed, observer)
                checked += 1
            deal.play_randomly()
    assert checked > 200
