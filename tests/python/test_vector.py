"""The Gymnasium vector environment over VecEnv."""
import numpy as np
import pytest

pytest.importorskip("gymnasium")

from gymnasium.wrappers.vector import RecordEpisodeStatistics  # noqa: E402

from mirtal import VecEnv  # noqa: E402
from mirtal.vector import CoincheVectorEnv  # noqa: E402


def masked_random(rng, masks):
    return np.array([rng.choice(np.flatnonzero(mask)) for mask in masks])


def test_spaces_seeds_and_episodes():
    envs = RecordEpisodeStatistics(CoincheVectorEnv(4, learner="EW", opponents="random",
                                                    bidder="vilo"))
    observations, info = envs.reset(seed=9)
    assert envs.observation_space.contains(observations)
    assert info["action_mask"].shape == (4, 43) and set(info["seat"]) <= {1, 3}
    # The same deals and agents as the VecEnv of the same seed and settings.
    twin = VecEnv(4, 9, learner_seats=(1, 3), opponents="random", bidder="vilo")
    twin_observations, _ = twin.reset()
    rng, episodes = np.random.default_rng(0), 0
    for _ in range(60):
        assert (observations == twin_observations).all()
        actions = masked_random(rng, info["action_mask"])
        assert envs.action_space.contains(actions)
        observations, rewards, terminated, truncated, info = envs.step(actions)
        twin_observations, twin_rewards, twin_dones, _ = twin.step(actions)
        assert (rewards == twin_rewards).all() and (terminated == twin_dones).all()
        assert not truncated.any()
        episodes += int(terminated.sum())
        if terminated.any():
            assert "episode" in info
    assert episodes > 0
    first, _ = envs.reset(seed=9)
    assert (first == VecEnv(4, 9, learner_seats=(1, 3), opponents="random",
                            bidder="vilo").reset()[0]).all()


def test_options_are_checked():
    with pytest.raises(ValueError):
        CoincheVectorEnv(2, learner="X")
    with pytest.raises(ValueError):
        CoincheVectorEnv(2, reward="score")
    with pytest.raises(ValueError, match="available"):
        CoincheVectorEnv(2, opponents="dede")
