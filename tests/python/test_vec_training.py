"""The training inputs a VecEnv gives for every deal: the same floats and targets as the private
entry points give for an Env that plays the same deal."""
import numpy as np
import pytest

import _mirtal
from mirtal import VecEnv


def test_every_row_matches_the_entry_points_of_an_env_on_the_same_deal():
    num_envs, rng = 6, np.random.default_rng(5)
    vec = VecEnv(num_envs, 11, learner_seats=[0, 1, 2, 3])
    _, masks = vec.reset()
    envs = []
    for seed in vec.deal_seeds():
        envs.append(_mirtal.Env())
        _mirtal._seed(envs[-1], int(seed))
        envs[-1].reset()
    played = set()
    for _ in range(60):  # about two deals a slot: bidding, play, and the next deal's start
        beliefs = {size: vec.belief_samples(size) for size in (330, 304)}
        bids = {size: vec.bid_observations(size=size) for size in (108, 110, 113, 117)}
        cards, suits = vec.dmc_observations()
        for i, env in enumerate(envs):
            seat = env.current_player()
            for size, (obs, holders, allowed) in beliefs.items():
                want = _mirtal._belief_sample(env, seat, size)
                assert np.array_equal(obs[i], want[0])
                assert holders[i].tolist() == want[1]
                assert np.array_equal(allowed[i], want[2])
            for size, obs in bids.items():
                assert np.array_equal(obs[i], _mirtal._bid_observation(env, size))
            if env.phase() == 1:
                want_obs, want_suits = _mirtal._dmc_observation(env)
                assert np.array_equal(cards[i], want_obs) and suits[i].tolist() == want_suits
            else:
                assert not cards[i].any() and suits[i].tolist() == [-1] * 4
            played.add(env.phase())
        actions = np.array([rng.choice(np.flatnonzero(mask)) for mask in masks])
        _, _, dones, masks = vec.step(actions)
        for i, env in enumerate(envs):
            env.step(int(actions[i]))
            if dones[i]:
                _mirtal._seed(env, int(vec.deal_seeds()[i]))
                env.reset()
    assert played == {0, 1}
    obs, holders, allowed = vec.belief_samples()
    assert obs.shape == (num_envs, 330) and obs.dtype == np.float32
    assert holders.dtype == np.int8 and allowed.shape == (num_envs, 96)


@pytest.mark.parametrize("call, message", [
    (lambda vec: vec.belief_samples(300), "330 or 304"),
    (lambda vec: vec.bid_observations(100), "108, 110, 113 or 117"),
])
def test_bad_sizes_are_refused(call, message):
    with pytest.raises(ValueError, match=message):
        call(VecEnv(2, 0))
