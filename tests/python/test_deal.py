"""Running a deal from Python: steps, legal actions, rewards, readers and analysis set-up."""
import numpy as np
import pytest

import _mirtal
from _mirtal import Env
from conftest import seeded_env

InternalError = _mirtal._InternalError


def test_reset_and_step_shapes(env):
    observation, legal = env.reset()
    assert len(observation) == 415 and all(type(x) is float for x in observation)
    assert legal == list(range(41))
    result = env.step(0)
    assert len(result) == 4
    observation, reward, done, legal = result
    assert len(observation) == 415 and reward == 0.0 and done is False
    assert type(reward) is float and legal == list(range(41))


def test_four_passes_void_the_deal(env):
    for _ in range(3):
        env.step(0)
    last = env.current_player()
    _, reward, done, legal = env.step(0)
    assert (reward, done, legal) == (0.0, True, [])
    assert env.is_terminal() and env.phase() == 2
    assert env.current_player() == last
    assert env.rewards() == [0.0, 0.0] and env.deal_outcome() == [0.5, 0.5]
    assert env.get_contract() == {"trump": 0, "value": 0, "team": 0, "coinche": 0}
    assert env.legal_actions() == [] and not env.legal_action_mask().any()


def test_terminal_step_is_an_internal_error_and_changes_nothing(env):
    for _ in range(4):
        env.step(0)
    history = env.get_bid_history()
    image = env.get_state_bytes()
    with pytest.raises(InternalError, match="^Cannot step a terminal state$"):
        env.step(0)
    with pytest.raises(InternalError, match="^Cannot step a terminal state$"):
        env.step(99)  # the terminal check comes before the legality check
    assert env.get_bid_history() == history
    assert (env.get_state_bytes() == image).all()


@pytest.mark.parametrize("action", [41, 42, 43, 255])
def test_illegal_actions_are_refused_before_anything_changes(env, action):
    image = env.get_state_bytes()
    with pytest.raises(ValueError, match=f"Illegal action: {action}$"):
        env.step(action)
    assert (env.get_state_bytes() == image).all() and env.get_bid_history() == []


def test_illegal_card_is_refused():
    env = seeded_env(1, dealer=3)
    env.set_contract(0, 80, 0, 0)
    env.set_phase_playing()
    hand = env.get_hands()[0]
    other = env.get_hands()[1][0]
    with pytest.raises(ValueError, match=f"Illegal action: {other}$"):
        env.step(other)
    with pytest.raises(ValueError, match="Illegal action: 32$"):
        env.step(32)
    env.step(hand[0])
    assert env.get_current_trick()[0] == hand[0]


def test_auction_to_contract_and_readers(env):
    dealer = env.get_dealer()
    opener = env.current_player()
    assert env.get_contract() == {}
    env.step(6)  # 90 hearts
    assert env.get_contract() == {"trump": 0, "value": 0, "team": 0, "coinche": 0}
    env.step(41)  # coinche
    assert env.legal_actions() == [0, 42]
    for _ in range(3):
        env.step(0)
    assert env.get_contract() == {"trump": 1, "value": 90, "team": opener & 1, "coinche": 1}
    assert env.phase() == 1 and env.current_player() == (dealer + 1) % 4
    assert env.get_trick_lead() == (dealer + 1) % 4
    assert env.get_bid_history() == [(opener, 6), ((opener + 1) % 4, 41), ((opener + 2) % 4, 0),
                                     ((opener + 3) % 4, 0), (opener, 0)]
    mask = env.legal_action_mask()
    assert mask.dtype == np.float32 and mask.shape == (43,)
    assert list(np.flatnonzero(mask)) == env.legal_actions() and not mask[32:].any()
    assert env.get_current_trick() == [-1, -1, -1, -1]


def test_last_trick_stays_visible_and_rewards_follow_the_score():
    env = seeded_env(2, dealer=0)
    env.set_contract(3, 80, 1, 0)
    env.set_phase_playing()
    reward = None
    while not env.is_terminal():
        player = env.current_player()
        _, reward, done, _ = env.step(env.action_heuristic_play())
    assert -1 not in env.get_current_trick()
    assert len(env.get_played_cards()) == 32
    rewards = env.rewards()
    assert reward == rewards[player & 1]
    points = env.get_points()
    assert sum(points) in (162, 252) and sum(env.get_tricks_won()) == 8
    ns, ew = rewards
    assert env.deal_outcome() == ([1.0, 0.0] if ns > ew else [0.0, 1.0] if ew > ns else [0.5, 0.5])


def test_state_bytes_are_a_copy_and_restore_only_the_state(env):
    image = env.get_state_bytes()
    assert image.dtype == np.uint8 and image.shape == (84,)
    assert list(image[16:20]) == [255] * 4 and not image[20:35].any()
    assert image[36] == 0 and list(image[52:84]) == [255] * 32
    env.step(5)
    assert image[30] == 0  # later steps do not reach the copy
    env.set_state_bytes(image)
    assert (env.get_state_bytes() == image).all()
    assert env.get_bid_history() == [(1, 5)]  # the history is not part of the image
    env.set_state_bytes(bytes(image))
    env.set_state_bytes(list(image))
    with pytest.raises(ValueError, match="^Invalid state bytes length$"):
        env.set_state_bytes(list(image) + [0])


@pytest.mark.parametrize("offset, value, field", [
    (36, 3, "phase 3"), (35, 4, "current_player 4"), (22, 4, "contract trump 4"),
    (24, 2, "contract team 2"), (25, 3, "contract coinche 3"), (21, 5, "trick_count 5"),
    (16, 32, "trick card 32"), (52, 7, "trick history card 7 in trick 0"), (48, 3, "belote 3"),
    (37, 9, "dealer 9"), (34, 3, "bid_coinche 3"),
    # Values the auction never makes: the bidders shift by bid levels.
    (30, 3, "bid_value 3"), (30, 17, "bid_value 17"), (23, 7, "contract value 7"),
    (23, 26, "contract value 26"),
    # Nothing is played before the first card: an auction that ends starts play from trick 0.
    (28, 4, "tricks_won 4 before any card is played"), (26, 10, "points 10 before any card"),
    (45, 1, "voids 1 before any card"), (49, 1, "belote 1 before any card"),
    (40, 1, "played 1"),
])
def test_unsound_images_are_refused(env, offset, value, field):
    image = bytearray(env.get_state_bytes())
    before = env.to_cfn()
    image[offset] = value
    with pytest.raises(ValueError, match=f"^Invalid state bytes: {field}"):
        env.set_state_bytes(image)
    assert env.to_cfn() == before


def played_out_image(hands):
    """A bidding image whose trick counts and history say eight tricks are done."""
    env = Env.deal_with_hands(0, hands)
    image = bytearray(env.get_state_bytes())
    image[28] = image[29] = 4
    image[52:84] = bytes(range(32))
    return env, bytes(image)


@pytest.mark.parametrize("hands", [
    [list(range(s * 8, s * 8 + 8)) for s in range(4)],  # play would close a ninth trick
    [[], [], [], []],  # the searches would play on from empty hands
])
def test_played_out_bidding_images_are_refused(hands):
    env, image = played_out_image(hands)
    before = env.get_state_bytes()
    with pytest.raises(ValueError, match="^Invalid state bytes: tricks_won 4 before any card is played$"):
        env.set_state_bytes(image)
    assert (env.get_state_bytes() == before).all()
    # The object goes on from its own position.
    for action in (1, 0, 0, 0):
        env.step(action)
    if hands[0]:
        while env.legal_actions():
            env.step(env.legal_actions()[0])
        assert sum(env.get_tricks_won()) == 8
    else:
        with pytest.raises(ValueError, match="^The agents need a deal they can play to the end"):
            env.action_oracle_mcts(1)
        with pytest.raises(ValueError, match="^The agents need a deal they can play to the end"):
            env.action_oracle_dd()
    assert env.get_bid_history() == [(1, 1), (2, 0), (3, 0), (0, 0)]


def test_bid_values_below_eighty_are_refused():
    # E to bid over a bid of 30 by N: the bidders would shift by a negative level.
    env = Env.deal_with_hands(0, [[], [0, 1, 8, 9, 11, 15, 16, 17], [], []])
    image = bytearray(env.get_state_bytes())
    image[30], image[32] = 3, 0
    with pytest.raises(ValueError, match="^Invalid state bytes: bid_value 3$"):
        env.set_state_bytes(bytes(image))
    for bid in (env.bid_vilo, env.bid_maxi, env.bid_improved, env.bid_razez_aruv):
        assert bid() in env.legal_actions()


def test_set_contract_checks_its_fields(env):
    image = env.get_state_bytes()
    for args, message in [((4, 80, 0, 0), "Invalid trump: 4"), ((0, 80, 2, 0), "Invalid team: 2"),
                          ((0, 80, 0, 3), "Invalid coinche: 3"),
                          # Stored in tens, truncated: only levels the auction makes are kept.
                          ((0, 2600, 0, 0), "Invalid value: 2600"), ((0, 65535, 0, 0), "Invalid value: 65535"),
                          ((0, 79, 0, 0), "Invalid value: 79"), ((0, 170, 0, 0), "Invalid value: 170"),
                          ((0, 249, 0, 0), "Invalid value: 249"), ((0, 260, 0, 0), "Invalid value: 260")]:
        with pytest.raises(ValueError, match=f"^{message}$"):
            env.set_contract(*args)
        assert (env.get_state_bytes() == image).all()
    for value, stored in [(9, 0), (85, 80), (169, 160), (259, 250)]:
        env.set_contract(0, value, 0, 0)
        assert env.get_state_bytes()[23] == stored // 10
    assert env.set_contract(2, 259, 1, 2) is None
    env.set_phase_playing()
    assert env.get_contract() == {"trump": 2, "value": 250, "team": 1, "coinche": 2}
    # Every stored contract can be written and read back as notation.
    assert Env.from_cfn(env.to_cfn()).to_cfn() == env.to_cfn()


def test_deal_with_hands():
    env = Env.deal_with_hands(0, [[0, 1], [2], [3], [4]])  # short hands are accepted
    assert env.get_hands() == [[0, 1], [2], [3], [4]] and env.current_player() == 1
    assert Env.deal_with_hands(2, [(5, 5, 3), [], [], []]).get_hands()[0] == [3, 5]
    with pytest.raises(ValueError, match="^Need exactly 4 hands$"):
        Env.deal_with_hands(0, [[32]] * 3)
    with pytest.raises(ValueError, match="^Invalid card index: 32$"):
        Env.deal_with_hands(0, [[0], [31, 32, 40], [], []])
    with pytest.raises(ValueError, match="^Invalid dealer: 4$"):
        Env.deal_with_hands(4, [[], [], [], []])


def test_set_phase_playing_refuses_a_trick_in_progress():
    env = seeded_env(4, dealer=1)
    env.set_contract(0, 80, 0, 0)
    env.set_phase_playing()
    assert env.current_player() == 2 and env.get_trick_lead() == 2
    env.step(env.legal_actions()[0])
    with pytest.raises(ValueError, match="^Cannot start play from this position"):
        env.set_phase_playing()
    assert env.current_player() == 3


def test_names():
    assert [Env.card_name(i) for i in (6, 3, 31)] == ["10S", "JS", "AC"]
    assert Env.action_name(37, 0) == "CapotS" and Env.action_name(12, 1) == "QH"
    assert Env.action_name(0, 7) == "7S" and Env.action_name(200, 0) == "?200"
    for call in (lambda: Env.card_name(32), lambda: Env.action_name(37, 1)):
        with pytest.raises(InternalError):
            call()


def test_rollout_and_random_action():
    env = seeded_env(5)
    image = env.get_state_bytes()
    assert all(x != x for x in env.rollout(0))  # 0 / 0
    averages = env.rollout(200)
    assert (env.get_state_bytes() == image).all()
    assert all(a >= 0 for a in averages) and sum(averages) > 0
    for _ in range(50):
        assert env.action_random() in env.legal_actions()
    for _ in range(4):
        env.step(0)
    with pytest.raises(InternalError, match="^cannot sample empty range$"):
        env.action_random()
    assert env.rollout(3) == env.rewards()


def test_rollout_of_a_finished_deal_is_its_score():
    env = seeded_env(6, dealer=2)
    env.set_contract(1, 100, 0, 1)
    env.set_phase_playing()
    while not env.is_terminal():
        env.step(env.action_heuristic_play())
    assert env.rollout(5) == env.rewards()


def test_single_legal_action_is_always_chosen():
    env = Env.deal_with_hands(3, [[0], [8], [16], [24]])
    env.set_contract(0, 80, 0, 0)
    env.set_phase_playing()
    assert {env.action_random() for _ in range(20)} == {0}


def test_repr_is_the_debug_text():
    env = Env.from_cfn("N:A.../.A../..A./...A - bid:0/p0/E")
    assert repr(env) == ("GameState { phase=Bidding, player=1, dealer=0, P0: [AS] P1: [AH] "
                         "P2: [AD] P3: [AC] pts=[0,0] tricks=[0,0] }")
    env = Env.from_cfn("S:A.../.A../..A./...A - 250cEWxx")
    assert repr(env).startswith("GameState { phase=Playing, player=3, dealer=2, "
                                "contract={trump=3, val=250, team=1, coinche=2}, P0: [AS] ")
