"""The 415-float play observation."""
import numpy as np
import pytest

import _mirtal
from _mirtal import Env
from conftest import creeping, passing, seeded_env, walk

HAND, TRICK, EARLIER, TRUMP, VALUE, OURS, COINCHE, VOIDS = 0, 32, 160, 256, 260, 261, 262, 263
POINTS, TRICKS, BIDS, TRICK_OF, PLACE_OF = 275, 277, 279, 351, 383


def obs(env):
    return np.array(env.get_observation(), dtype=np.float32)


def test_fresh_deal():
    for dealer in range(4):
        env = seeded_env(10 + dealer, dealer=dealer)
        o = obs(env)
        me = env.current_player()
        assert o[HAND:HAND + 32].sum() == 8
        assert [i for i in range(32) if o[i]] == env.get_hands()[me]
        assert o[TRUMP] == 1.0 and not o[TRUMP + 1:TRUMP + 4].any()
        assert o[OURS] == (1.0 if me % 2 == 0 else 0.0)
        assert not o[BIDS:BIDS + 72].any() and not o[TRICK:TRICK + 224].any()


def f32(*values):
    return np.array(values, dtype=np.float32)


def test_bidding_slots_start_at_the_opener_relative_to_me():
    env = seeded_env(20, dealer=0)
    env.step(6)  # seat 1 opens 90 hearts; seat 2 is to act: the opener is "previous"
    o = obs(env)
    assert np.array_equal(o[BIDS + 18:BIDS + 24], f32(0.4, 90 / 250, 0, 1, 0, 0))
    env.step(41)
    env.step(0)
    o = obs(env)  # seat 0 to act: the opener is "next", slot 1
    assert np.array_equal(o[BIDS + 6:BIDS + 24], f32(0.4, 90 / 250, 0, 1, 0, 0, 0.8, 0, 0, 0, 0, 0,
                                                     0.2, 0, 0, 0, 0, 0))
    # Dealer 3, me = 1: the opener's place is (3 + 1 - 1) mod 4 = 3.
    env = seeded_env(21, dealer=3)
    env.step(0)
    assert obs(env)[BIDS + 18] == np.float32(0.2)


def test_only_the_last_twelve_bids_are_shown():
    env = seeded_env(22, dealer=3)  # seat 0 opens
    for code in [1, 5, 9, 13, 17, 21, 25, 29, 33, 37, 0, 0, 41]:
        env.step(code)
    assert len(env.get_bid_history()) == 13 and env.current_player() == 1
    o = obs(env)
    # me = 1, first place 3: entries 1..9 (the first is dropped) fill slots 3..11.
    assert not o[BIDS:BIDS + 18].any()
    assert np.array_equal(o[BIDS + 18:BIDS + 24], f32(0.4, 90 / 250, 1, 0, 0, 0))
    assert np.array_equal(o[BIDS + 66:BIDS + 72], f32(0.6, 1, 1, 0, 0, 0))  # entry 9: capot


def test_play_history_and_trick_blocks():
    env = seeded_env(23, dealer=0)
    env.set_contract(1, 90, 1, 2)
    env.set_phase_playing()
    played = {seat: set() for seat in range(4)}

    def play(card):
        played[env.current_player()].add(card)
        env.step(card)

    first = env.legal_actions()[0]
    play(first)  # seat 1 leads; seat 2 sees it as "previous"
    o = obs(env)
    assert o[TRICK_OF + first] == np.float32(0.125) and o[PLACE_OF + first] == np.float32(0.25)
    assert o[TRICK + 3 * 32 + first] == 1.0
    assert not o[EARLIER:EARLIER + 96].any()  # a card of the current trick is not "earlier"
    assert o[VALUE] == np.float32(90 / 250) and o[OURS] == 0.0 and o[COINCHE] == 1.0
    assert o[TRUMP + 1] == 1.0
    for _ in range(4):
        play(env.legal_actions()[0])
    fifth = env.get_current_trick()[env.get_trick_lead()]
    o = obs(env)
    assert o[TRICK_OF + fifth] == np.float32(0.25) and o[PLACE_OF + fifth] == np.float32(0.25)
    me = env.current_player()
    trick = set(env.get_current_trick())
    for i in range(1, 4):
        shown = {c for c in range(32) if o[EARLIER + 32 * (i - 1) + c]}
        assert shown == played[(me + i) % 4] - trick
    points, tricks = env.get_points(), env.get_tricks_won()
    assert o[POINTS] == np.float32(points[me & 1]) / np.float32(252)
    assert o[TRICKS + 1] == np.float32(tricks[1 - (me & 1)]) * np.float32(0.125)


def test_voids_shown_for_the_other_seats():
    # Trump clubs; seat 2 cannot follow spades and discards a diamond.
    hands = [[7, 8], [5, 9], [18, 10], [4, 14]]  # As 7h / Ks 8h / 9d 9h / Qs Th
    env = Env.deal_with_hands(3, hands)
    env.set_contract(3, 80, 0, 0)
    env.set_phase_playing()
    for card in (7, 5, 18, 4):
        env.step(card)
    assert env.current_player() == 0
    o = obs(env)
    assert np.array_equal(o[VOIDS:VOIDS + 12], f32(0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0))
    assert o[EARLIER + 5] == 1.0  # next (seat 1) played the king of spades


def cards_in(block):
    assert set(block) <= {0.0, 1.0}
    return [int(c) for c in np.flatnonzero(block)]


def multiple(x, unit):
    """n where x is n * unit, single-precision."""
    n = round(float(x) / unit)
    assert np.float32(n) * np.float32(unit) == x, (x, unit)
    return n


def fraction(x, whole):
    """n where x is n / whole, single-precision."""
    n = round(float(x) * whole)
    assert np.float32(n) / np.float32(whole) == x, (x, whole)
    return n


KINDS = {np.float32(0.2): "pass", np.float32(0.4): "bid", np.float32(0.6): "capot",
         np.float32(0.8): "coinche", np.float32(1.0): "surcoinche"}


def bid_in(slot):
    """The action code a bidding slot shows, or None for an empty slot."""
    if not slot.any():
        return None
    kind, value, suits = KINDS[slot[0]], slot[1], cards_in(slot[2:])
    if kind == "bid":
        points = fraction(value, 250)
        assert points in range(80, 161, 10) and len(suits) == 1
        return (points - 80) // 10 * 4 + suits[0] + 1
    if kind == "capot":
        assert value == 1.0 and len(suits) == 1
        return 37 + suits[0]
    assert value == 0.0 and not suits
    return {"pass": 0, "coinche": 41, "surcoinche": 42}[kind]


def decode(o):
    """The position as the observation shows it, seats taken from the observer (me, next,
    partner, previous), teams as (mine, the opponents')."""
    plays = {}
    for c in cards_in(o[TRICK_OF:TRICK_OF + 32] != 0):
        plays[4 * (multiple(o[TRICK_OF + c], 0.125) - 1) + multiple(o[PLACE_OF + c], 0.25) - 1] = c
    assert sorted(plays) == list(range(len(plays)))
    assert cards_in(o[PLACE_OF:PLACE_OF + 32] != 0) == sorted(plays.values())
    trump = cards_in(o[TRUMP:TRUMP + 4])
    assert len(trump) == 1 and o[OURS] in (0.0, 1.0)
    return {
        "hand": cards_in(o[HAND:HAND + 32]),
        "trick": [cards_in(o[TRICK + 32 * i:TRICK + 32 * i + 32]) for i in range(4)],
        "earlier": [cards_in(o[EARLIER + 32 * i:EARLIER + 32 * i + 32]) for i in range(3)],
        "contract": (trump[0], fraction(o[VALUE], 250), o[OURS] == 1.0, multiple(o[COINCHE], 0.5)),
        "voids": [cards_in(o[VOIDS + 4 * i:VOIDS + 4 * i + 4]) for i in range(3)],
        "points": [fraction(o[POINTS + i], 252) for i in range(2)],
        "tricks": [multiple(o[TRICKS + i], 0.125) for i in range(2)],
        "bids": [bid_in(o[BIDS + 6 * k:BIDS + 6 * k + 6]) for k in range(12)],
        "plays": [plays[i] for i in range(len(plays))],
    }


def expected(env, plays):
    """The same, read from the object's state and the deal's history."""
    me = env.current_player()
    seats = [(me + i) % 4 for i in range(4)]
    trick = env.get_current_trick()
    contract = env.get_contract() or {"trump": 0, "value": 0, "team": 0, "coinche": 0}
    voids = env.get_state_bytes()[44:48]
    history = env.get_bid_history()[-12:]
    first = (env.get_dealer() + 1 - me) % 4
    bids = [None] * 12
    for k, (_, code) in enumerate(history[:12 - first]):
        bids[first + k] = code
    mine = [me & 1, 1 - (me & 1)]
    return {
        "hand": env.get_hands()[me],
        "trick": [[trick[s]] if trick[s] >= 0 else [] for s in seats],
        "earlier": [sorted({c for seat, c in plays if seat == s} - set(trick)) for s in seats[1:]],
        "contract": (contract["trump"], contract["value"], contract["team"] == me & 1,
                     contract["coinche"]),
        "voids": [[suit for suit in range(4) if voids[s] >> suit & 1] for s in seats[1:]],
        "points": [env.get_points()[t] for t in mine],
        "tricks": [env.get_tricks_won()[t] for t in mine],
        "bids": bids,
        "plays": [c for _, c in plays],
    }


def test_observation_decodes_to_the_position_at_every_step():
    deals = [walk(seed) for seed in range(20)] + [walk(seed, creeping) for seed in range(20)]
    deals.append(walk(0, passing))
    longest_auction = 0
    for deal in deals:
        for env, plays in deal:
            assert decode(obs(env)) == expected(env, plays), env.to_cfn()
            longest_auction = max(longest_auction, len(env.get_bid_history()))
    assert longest_auction > 12  # the bidding window slides


def test_restore_loops_keep_the_history_bounded():
    # Restore a position and step from it, again and again, as a search would.
    env = seeded_env(31, dealer=0)
    for action in (1, 0, 0, 0):
        env.step(action)
    for _ in range(6):
        env.step(env.legal_actions()[0])
    image = env.get_state_bytes()
    first, second = env.legal_actions()[:2]
    env.step(first)
    once = obs(env)
    for _ in range(3000):
        for card in (first, second):
            env.set_state_bytes(image)
            env.step(card)
    # Each card keeps the place it was first recorded at: the same values as after one round,
    # but for the second card, recorded once at the next place and among the cards its seat
    # (now "previous") has played.
    env.set_state_bytes(image)
    env.step(first)
    again = obs(env)
    assert ((again >= 0) & (again <= 1)).all()
    assert set(np.flatnonzero(again != once)) == {EARLIER + 64 + second, TRICK_OF + second, PLACE_OF + second}
    assert again[TRICK_OF + second] == np.float32(0.25) and again[PLACE_OF + second] == 1.0  # 8th card

    # The auction: restored bids keep the most recent 64 entries; the observation shows the last 12.
    env = seeded_env(32, dealer=3)
    bidding = env.get_state_bytes()
    for round_ in range(5000):
        env.set_state_bytes(bidding)
        env.step(round_ % 37)
    history = env.get_bid_history()
    assert history == [(0, a % 37) for a in range(5000 - 64, 5000)]
    o = obs(env)
    assert ((o >= 0) & (o <= 1)).all()


def test_observation_written_into_the_callers_arrays():
    # The same values as the list and the mask, at every step of a deal, into arrays reused.
    observation, mask = np.full(415, 7, np.float32), np.full(43, 7, np.int8)
    for env, _ in walk(4):
        _mirtal._observe(env, observation, mask)
        assert observation.tolist() == env.get_observation()
        assert mask.tolist() == env.legal_action_mask().astype(np.int8).tolist()
    _mirtal._observe(env, observation)  # the mask is optional
    observation.resize(830, refcheck=False)  # the call keeps no hold on the array


class Subclass(np.ndarray):
    pass


@pytest.mark.parametrize("observation, mask, error, message", [
    ([0.0] * 415, None, TypeError, "observation must be a numpy.ndarray \\(float32 array of 415\\), not list"),
    (np.zeros(415).view(Subclass), None, TypeError, "not Subclass"),
    (np.zeros(415, np.float64), None, ValueError, "observation must be a C-contiguous, writeable float32 array of 415"),
    (np.zeros(414, np.float32), None, ValueError, "writeable float32 array of 415"),
    (np.zeros(830, np.float32)[::2], None, ValueError, "C-contiguous"),
    (np.zeros((415, 2), np.float32).T, None, ValueError, "C-contiguous"),
    (np.frombuffer(bytes(1660), np.float32), None, ValueError, "writeable"),
    (np.zeros(415, np.float32), np.zeros(43, np.uint8), ValueError, "mask must be a C-contiguous, writeable int8 array of 43"),
    (np.zeros(415, np.float32), np.zeros(42, np.int8), ValueError, "int8 array of 43"),
    (np.zeros(415, np.float32), bytearray(43), TypeError, "mask must be a numpy.ndarray"),
])
def test_observe_refuses_arrays_it_cannot_write_safely(observation, mask, error, message):
    with pytest.raises(error, match=message):
        _mirtal._observe(seeded_env(1), observation, mask)
    with pytest.raises(TypeError, match="argument 'env' must be Env"):
        _mirtal._observe(None, np.zeros(415, np.float32))


def test_play_steps_as_step_does_without_the_observation():
    # The same positions and history as step, and the same refusals.
    played, stepped = seeded_env(6), seeded_env(6)
    done = False
    while not done:
        action = stepped.legal_actions()[-1]
        done = _mirtal._play(played, action)
        assert done == stepped.step(action)[2]
        assert played.get_observation() == stepped.get_observation()
    with pytest.raises(_mirtal._InternalError, match="Cannot step a terminal state"):
        _mirtal._play(played, 0)
    fresh = seeded_env(6)
    illegal = min(set(range(43)) - set(fresh.legal_actions()))
    with pytest.raises(ValueError, match=f"Illegal action: {illegal}"):
        _mirtal._play(fresh, illegal)
    with pytest.raises(OverflowError):
        _mirtal._play(seeded_env(6), 256)
