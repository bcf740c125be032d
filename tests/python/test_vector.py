"""The Gymnasium vector environment over VecEnv."""
import numpy as np
import pytest

pytest.importorskip("gymnasium")

import gymnasium  # noqa: E402
from gymnasium.vector import AutoresetMode  # noqa: E402
from gymnasium.wrappers.vector import RecordEpisodeStatistics  # noqa: E402

from mirtal import VecEnv  # noqa: E402
from mirtal.vector import CoincheVectorEnv  # noqa: E402


def masked_random(rng, masks):
    # A row without a legal action is an ended deal waiting for its reset: any action does.
    return np.array([rng.choice(np.flatnonzero(mask)) if mask.any() else 0 for mask in masks])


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
        CoincheVectorEnv(2, opponents="dede_score")


def test_kept_arrays_keep_their_values_unless_zero_copy_is_asked():
    # Arrays kept over many steps: copies by default, the batch's own with copy=False.
    rng = np.random.default_rng(1)
    kept, truth = [], []
    for copy in (True, False):
        envs = CoincheVectorEnv(3, opponents="random", copy=copy)
        observations, info = envs.reset(seed=2)
        rewards_kept, steps = [], []
        for _ in range(80):
            actions = masked_random(rng, info["action_mask"])
            observations, rewards, terminated, _, info = envs.step(actions)
            rewards_kept.append(rewards)
            steps.append(float(rewards.sum()))
        kept.append(sum(float(r.sum()) for r in rewards_kept))
        truth.append(sum(steps))
        assert (rewards_kept[0] is rewards_kept[1]) == (not copy)
    assert kept[0] == truth[0] != 0
    assert kept[1] == 80 * float(rewards_kept[-1].sum())  # every kept array is the last one


def test_same_step_autoreset_reports_the_ended_deals():
    envs = CoincheVectorEnv(4, opponents="random", reward="scaled")
    observations, info = envs.reset(seed=3)
    assert info["_action_mask"].all() and info["_seat"].all()
    rng, ended = np.random.default_rng(4), 0
    while ended < 3:
        before = observations.copy()
        seats = info["seat"].copy()
        observations, rewards, terminated, _, info = envs.step(masked_random(rng, info["action_mask"]))
        assert ("final_obs" in info) == terminated.any()
        if not terminated.any():
            continue
        ended += int(terminated.sum())
        assert (info["_final_obs"] == terminated).all() and (info["_final_info"] == terminated).all()
        final = info["final_info"]
        for row in range(4):
            if terminated[row]:
                assert (info["final_obs"][row] == before[row]).all()
                assert final["seat"][row] == seats[row]
                ns, ew = final["team_rewards"][row]
                assert ns == -ew and rewards[row] * 162 == pytest.approx(ns if seats[row] % 2 == 0 else ew)
            else:
                assert info["final_obs"][row] is None and not final["_seat"][row]


def legal_or(rng, mask, other=99):
    legal = np.flatnonzero(mask)
    return int(rng.choice(legal)) if len(legal) else other


def transitions(mode, seed, calls):
    """Random legal play for `calls` steps in `mode`: per row, each learner action's
    (observation acted on, action, reward, terminated, team rewards of the ended deal), the
    observation row at the end for the final observation; the Gymnasium conventions of the mode
    checked on the way."""
    envs = CoincheVectorEnv(3, opponents="heuristic", autoreset_mode=mode)
    assert envs.metadata["autoreset_mode"] == mode
    observations, info = envs.reset(seed=seed)
    rng, rows, waiting = np.random.default_rng(seed), [[] for _ in range(3)], np.zeros(3, bool)
    for _ in range(calls):
        actions = np.array([legal_or(rng, mask) for mask in info["action_mask"]])
        before = observations
        observations, rewards, terminated, _, info = envs.step(actions)
        assert ("team_rewards" in info) == terminated.any()
        assert "final_obs" not in info
        for row in range(3):
            if waiting[row]:  # NEXT_STEP: the next deal dealt, the action unplayed
                assert rewards[row] == 0 and not terminated[row] and info["action_mask"][row].any()
                continue
            ended = bool(terminated[row])
            rows[row].append((before[row].tobytes(), int(actions[row]), float(rewards[row]), ended,
                              tuple(info["team_rewards"][row]) if ended else None))
            if ended:  # the row keeps the observation acted on, with no legal action
                assert (observations[row] == before[row]).all()
                assert not info["action_mask"][row].any() and info["_team_rewards"][row]
        if mode == AutoresetMode.NEXT_STEP:
            waiting = terminated.copy()
        elif terminated.any():
            with pytest.raises(ValueError, match="has ended"):  # the others' actions legal
                envs.step(np.array([legal_or(rng, mask, 0) for mask in info["action_mask"]]))
            fresh, reset_info = envs.reset(options={"reset_mask": terminated})
            assert (fresh[~terminated] == observations[~terminated]).all()
            observations, info = fresh, reset_info
            assert info["action_mask"].any(axis=1).all()
    return rows


@pytest.mark.parametrize("mode", [AutoresetMode.NEXT_STEP, AutoresetMode.DISABLED])
def test_every_autoreset_mode_plays_the_same_deals(mode):
    """Per row, the learner's transitions in `mode` are those of the same-step mode given the
    same actions; the final observation and team rewards of each ended deal too."""
    played = transitions(mode, 11, 150)
    assert sum(t[3] for row in played for t in row) >= 3
    same = CoincheVectorEnv(3, opponents="heuristic")
    observations, _ = same.reset(seed=11)
    for k in range(min(len(row) for row in played)):
        actions = np.array([row[k][1] for row in played])
        before = observations
        observations, rewards, terminated, _, info = same.step(actions)
        for row in range(3):
            acted, _, reward, ended, team = played[row][k]
            assert before[row].tobytes() == acted
            assert (float(rewards[row]), bool(terminated[row])) == (reward, ended)
            if ended:
                assert info["final_obs"][row].tobytes() == acted
                assert tuple(info["final_info"]["team_rewards"][row]) == team


class OneDeal(gymnasium.Env):
    """One deal at a time, from a VecEnv of one slot: what Gymnasium's own vector environment
    vectorises in the reference run below."""
    observation_space = gymnasium.spaces.Box(0.0, 1.0, (415,), np.float32)
    action_space = gymnasium.spaces.Discrete(43)

    def __init__(self):
        self.vec = VecEnv(1, 0)

    def reset(self, *, seed=None, options=None):
        observations, masks = (self.vec.reset(seed=seed) if seed is not None
                               else self.vec.reset(rows=[True]))
        return observations[0].copy(), self.info(masks)

    def step(self, action):
        observations, rewards, dones, masks = self.vec.step([action], autoreset=False)
        info = self.info(masks)
        if dones[0]:
            info["team_rewards"] = self.vec.team_rewards()[0].copy()
        return observations[0].copy(), float(rewards[0]), bool(dones[0]), False, info

    def info(self, masks):
        return {"action_mask": masks[0].copy(), "seat": int(self.vec.current_players()[0])}


def same_info(ours, theirs):
    """The keys both have, value for value (Gymnasium's arrays take their own dtypes)."""
    for key in ours.keys() & theirs.keys():
        if isinstance(ours[key], dict):
            same_info(ours[key], theirs[key])
        elif ours[key].dtype == object:
            assert all((a is None and b is None) or (a == b).all()
                       for a, b in zip(ours[key], theirs[key])), key
        else:
            assert (ours[key] == theirs[key]).all(), key


@pytest.mark.parametrize("mode", list(AutoresetMode))
def test_every_mode_steps_as_gymnasiums_own_vector_environment(mode):
    """Step for step as Gymnasium's SyncVectorEnv in the same mode over the same deals: its own
    implementation of the mode is the reference."""
    ours = CoincheVectorEnv(1, autoreset_mode=mode)
    theirs = gymnasium.vector.SyncVectorEnv([OneDeal], autoreset_mode=mode)
    (mine, my_info), (reference, info) = ours.reset(seed=8), theirs.reset(seed=8)
    rng, ended = np.random.default_rng(2), 0
    for _ in range(80):
        assert (mine == reference).all()
        same_info(my_info, info)
        actions = np.array([legal_or(rng, info["action_mask"][0], 0)])
        mine, my_rewards, my_ends, _, my_info = ours.step(actions)
        reference, rewards, ends, _, info = theirs.step(actions)
        assert (my_rewards == rewards).all() and (my_ends == ends).all()
        assert set(my_info) == set(info)
        ended += int(ends.sum())
        if mode == AutoresetMode.DISABLED and ends.any():
            (mine, my_info), (reference, info) = (
                env.reset(options={"reset_mask": ends.copy()}) for env in (ours, theirs))
    assert ended >= 2


@pytest.mark.parametrize("mode", list(AutoresetMode))
def test_gymnasium_wrappers_count_the_episodes_in_every_mode(mode):
    from gymnasium.wrappers.vector import NormalizeObservation

    envs = CoincheVectorEnv(2, opponents="random", autoreset_mode=mode)
    if mode == AutoresetMode.NEXT_STEP:  # Gymnasium's wrapper takes no other mode
        envs = NormalizeObservation(envs)
    envs = RecordEpisodeStatistics(envs)
    observations, info = envs.reset(seed=5)
    rng, ended, recorded = np.random.default_rng(6), 0, 0
    for _ in range(60):
        actions = np.array([legal_or(rng, mask) for mask in info["action_mask"]])
        observations, rewards, terminated, truncated, info = envs.step(actions)
        assert observations.shape == (2, 415)
        ended += int(terminated.sum())
        recorded += int(info["_episode"].sum()) if "episode" in info else 0
        if mode == AutoresetMode.DISABLED and terminated.any():
            observations, info = envs.reset(options={"reset_mask": terminated})
    assert ended > 0 and recorded == ended
    with pytest.raises(ValueError, match="reset_mask"):
        envs.reset(seed=1, options={"reset_mask": np.ones(2, bool)})
