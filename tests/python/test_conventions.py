"""Argument binding, integer and sequence conversions, and the hold on the object."""
import pytest

from _mirtal import Env

OUT_OF_RANGE = "out of range integral type conversion attempted"


class Index:
    def __init__(self, value, during=None):
        self.value, self.during = value, during

    def __index__(self):
        if self.during:
            self.during()
        return self.value


def test_arguments_by_position_or_keyword(env):
    assert Env.card_name(card_idx=31) == "AC"
    assert Env.action_name(phase=0, action=41) == "Coinche"
    assert env.step(action=0)[1] == 0.0
    env.set_contract(trump=1, value=80, coinche=0, team=0)
    env.set_phase_playing()
    assert env.get_contract()["trump"] == 1


@pytest.mark.parametrize("call, message", [
    (lambda e: e.step(), "step() missing required argument 'action' (pos 1)"),
    (lambda e: e.step(0, 1), "step() takes exactly 1 positional argument (2 given)"),
    (lambda e: e.step(0, action=0), "argument for step() given by name ('action') and position (1)"),
    (lambda e: e.step(card=0), "'card' is an invalid keyword argument for step()"),
    (lambda e: e.reset(1), None),
    (lambda e: e.phase(x=1), None),
])
def test_wrong_arguments_are_type_errors(env, call, message):
    with pytest.raises(TypeError) as error:
        call(env)
    if message:
        assert str(error.value) == message


@pytest.mark.parametrize("call", [
    lambda e: e.step(256), lambda e: e.step(-1), lambda e: e.step(2 ** 70),
    lambda e: Env.card_name(300), lambda e: e.set_contract(0, 65536, 0, 0),
    lambda e: e.rollout(2 ** 32), lambda e: e.rollout(-1), lambda e: e.evaluate_hand(256),
    lambda e: e.set_state_bytes([0] * 83 + [256]), lambda e: Env.deal_with_hands(0, [[-1], [], [], []]),
])
def test_out_of_range_integers_are_overflow_errors(env, call):
    with pytest.raises(OverflowError, match=f"^{OUT_OF_RANGE}$"):
        call(env)


@pytest.mark.parametrize("call, name", [
    (lambda e: e.step(1.0), "action"), (lambda e: e.step("0"), "action"),
    (lambda e: Env.action_name(0, None), "phase"), (lambda e: e.rollout(1.5), "n"),
    (lambda e: e.set_contract(0, 80.0, 0, 0), "value"),
])
def test_non_integers_are_type_errors_naming_the_argument(env, call, name):
    with pytest.raises(TypeError, match=name):
        call(env)


def test_integer_protocol_and_bools_are_accepted(env):
    assert Env.card_name(Index(6)) == "10S"
    assert Env.card_name(True) == "8S"
    assert env.step(Index(0))[1] == 0.0


def test_str_is_refused_for_list_arguments(env):
    with pytest.raises(TypeError):
        env.set_state_bytes("x" * 84)
    with pytest.raises(TypeError):
        Env.deal_with_hands(0, "abcd")
    with pytest.raises(TypeError):
        Env.deal_with_hands(0, ["0", [], [], []])
    with pytest.raises(TypeError):
        Env.deal_with_hands(0, 4)


def test_conversions_are_checked_in_argument_order(env):
    with pytest.raises(TypeError, match="trump"):
        env.set_contract("a", 2 ** 20, 0, 0)
    with pytest.raises(OverflowError):
        env.set_contract(0, 2 ** 20, "a", 0)


def test_reentrant_call_is_refused_and_object_stays_usable(env):
    seen = []

    def reenter(call):
        def run():
            try:
                call()
            except RuntimeError as error:
                seen.append(str(error))
                raise
        return run

    # An exclusive call converting its argument, re-entered by a reading and a changing call.
    with pytest.raises(RuntimeError):
        env.step(Index(0, reenter(env.phase)))
    with pytest.raises(RuntimeError):
        env.rollout(Index(1, reenter(env.reset)))
    # A shared call re-entered by an exclusive one.
    with pytest.raises(RuntimeError):
        env.evaluate_hand(Index(0, reenter(env.reset)))
    assert len(seen) == 3
    # Shared calls may nest.
    assert env.evaluate_hand(Index(0, env.phase))["best_score"] >= 0
    # A sequence whose items re-enter.
    with pytest.raises(RuntimeError):
        env.set_state_bytes([Index(0, reenter(env.reset))] * 84)
    assert len(env.reset()[0]) == 415
    assert env.step(0)[1] == 0.0


def test_calls_on_other_objects_never_conflict(env):
    other = Env()
    assert env.step(Index(0, other.reset))[1] == 0.0
