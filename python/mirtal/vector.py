"""A Gymnasium vector environment on top of `VecEnv`: num_envs deals in one object, stepped by
one call that plays the other seats in C++.

    from mirtal.vector import CoincheVectorEnv
    envs = CoincheVectorEnv(1024, learner="NS", opponents="heuristic")
    observations, info = envs.reset(seed=1)
    while training:
        actions = policy(observations, info["action_mask"])
        observations, rewards, terminated, truncated, info = envs.step(actions)

The learner bids and plays its seats (with `learner_bids=False` the bidder bids for it too);
observations are the 415 floats of `Env.get_observation()` for the learning seat to move,
`info["action_mask"]` (num_envs x 43 int8) marks the legal actions and `info["seat"]` the
seat; `envs.action_masks()` gives the masks too (the sb3-contrib convention). Rewards come when
a deal ends, for the team of the seat that moved: its deal score minus the other team's
(reward="points"), that divided by 162 (reward="scaled") or +1/-1/0 (reward="outcome"). Deals
never truncate. The other seats may be networks: `opponents="dmc:FILE"`, `bidder="bid_nn:FILE"`
(hidden widths `opponents_hidden`, `bidder_hidden` when not the loaders' defaults), each
deciding for the deals waiting for it together, one pass for many deals, or the sampling
searches `opponents="naive_ismcts"`, `"smart_ismcts"`, `"dede"`, which search `worlds` worlds per
card (by default as `mirtal.make`: 400, 400, 10; reproducible) or, with `worlds=0`, `budget_ms`
on the clock. `num_threads` threads step the deals (the same results for any number: worth it
when searches play the other seats).
Illegal actions are refused (ValueError) before anything is played: sample from the mask.

As Gymnasium's own vector environments, the arrays returned are copies the caller may keep
(`copy=True`); `copy=False` returns the batch's own arrays instead, overwritten by the next
call (the zero-copy path of `mirtal.VecEnv`).

Autoreset follows Gymnasium's modes (`autoreset_mode`, recorded in `metadata`):
- `AutoresetMode.SAME_STEP` (the default): a finished deal is replaced by the next one in the
  step that ends it, its row then showing the new deal; the rows that ended are marked in
  `info["_final_obs"]` and `info["_final_info"]`, `info["final_obs"]` (an object array, None
  elsewhere) holds the observation the learner last acted on in the deal that ended (deals never
  truncate, so nothing bootstraps from it), and `info["final_info"]` the ended deal's "seat"
  (the learner's seat that moved last) and "team_rewards" ([NS, EW]).
- `AutoresetMode.NEXT_STEP`: the step that ends a deal returns, in its row, the observation the
  learner last acted on, no legal action, and `info["team_rewards"]`; the next step deals the
  slot's next deal instead of playing its action (reward 0, not terminated).
- `AutoresetMode.DISABLED`: as NEXT_STEP, but the ended rows wait for
  `reset(options={"reset_mask": rows})`, which deals them their next deals; stepping an ended row
  raises ValueError.
Every mode deals each slot the same deals in the same order. Every info key comes with its
`_key` mask.
"""
from __future__ import annotations

from typing import Any

import numpy as np

from .extras import missing

try:
    from gymnasium import spaces
    from gymnasium.vector import AutoresetMode, VectorEnv
    from gymnasium.vector.utils import batch_space
except ImportError as error:
    raise missing(__name__, error) from None

from . import seeding
from ._vec import VecEnv
from .episode import ACTIONS, OBSERVATION_SIZE, check_options, learning_seats


class CoincheVectorEnv(VectorEnv):
    metadata = {"autoreset_mode": AutoresetMode.SAME_STEP, "render_modes": []}

    def __init__(self, num_envs: int, learner: str = "NS", opponents: str = "heuristic",
                 bidder: str = "improved", learner_bids: bool = True, reward: str = "points",
                 budget_ms: int = 10, num_threads: int = 1, opponents_hidden: int | None = None,
                 bidder_hidden: int | None = None, worlds: int | None = None, copy: bool = True,
                 autoreset_mode: AutoresetMode | str = AutoresetMode.SAME_STEP):
        check_options(None, reward)
        self.autoreset_mode = AutoresetMode(autoreset_mode)
        self.metadata = {**self.metadata, "autoreset_mode": self.autoreset_mode}
        self.num_envs = num_envs
        self.copy = copy
        self._scale = 1.0 / 162 if reward == "scaled" else 1.0
        native_reward = "points" if reward == "scaled" else reward
        self._vec = VecEnv(num_envs, seeding.fresh_seed(), learning_seats(learner), opponents,
                           bidder, learner_bids, native_reward, budget_ms, num_threads,
                           opponents_hidden, bidder_hidden, worlds)
        self.single_observation_space = spaces.Box(0.0, 1.0, (OBSERVATION_SIZE,), np.float32)
        self.single_action_space = spaces.Discrete(ACTIONS)
        self.observation_space = batch_space(self.single_observation_space, num_envs)
        self.action_space = batch_space(self.single_action_space, num_envs)
        self._all = np.ones(num_envs, np.bool_)
        self._ended = np.zeros(num_envs, np.bool_)  # NEXT_STEP: the rows the next step deals
        self._previous = np.zeros((num_envs, OBSERVATION_SIZE), np.float32)
        self._previous_seats = np.zeros(num_envs, np.int8)

    @property
    def vec(self) -> VecEnv:
        return self._vec

    def action_masks(self) -> np.ndarray:
        """The legal actions of every deal, num_envs x 43 (as bool, sb3-contrib's convention)."""
        return self._vec.action_masks().astype(np.bool_)

    def reset(self, *, seed: int | None = None,
              options: dict[str, Any] | None = None) -> tuple[np.ndarray, dict[str, Any]]:
        """Every slot's deals again from `seed`; with `options={"reset_mask": rows}` (a bool
        array, as Gymnasium's), the chosen slots' next deals only."""
        rows = reset_mask(options, self.num_envs)
        if rows is not None and seed is not None:
            raise ValueError("a seed deals every slot again: give a seed or a reset_mask")
        super().reset(seed=seed)
        if rows is None:
            root = seeding.fresh_seed() if seed is None else seed % seeding.SEED_LIMIT
            observations, masks = self._vec.reset(seed=root)
            self._ended[:] = False
        else:
            observations, masks = self._vec.reset(rows=rows)
            self._ended[rows] = False
        self._keep(observations)
        return self._out(observations), self._info(masks)

    def step(self, actions: Any) -> tuple[np.ndarray, np.ndarray, np.ndarray, np.ndarray,
                                          dict[str, Any]]:
        if self.autoreset_mode == AutoresetMode.SAME_STEP:
            observations, rewards, dones, masks = self._vec.step(actions)
        else:
            # NEXT_STEP: the rows that ended in the last step are dealt their next deals, their
            # actions unplayed; the step comes first, so that an illegal action changes nothing.
            ended = self._ended
            waiting = ended.any()
            observations, rewards, dones, masks = self._vec.step(
                actions, rows=~ended if waiting else None, autoreset=False)
            if waiting:  # the same arrays, their rows rewritten
                observations, masks = self._vec.reset(rows=ended)
            if self.autoreset_mode == AutoresetMode.NEXT_STEP:
                np.copyto(self._ended, dones)
        info = self._info(masks)
        if dones.any():
            info.update(self._final(dones) if self.autoreset_mode == AutoresetMode.SAME_STEP
                        else self._ended_deals(dones))
        self._keep(observations)
        if self._scale != 1.0:
            rewards = rewards * self._scale
        return (self._out(observations), self._out(rewards), self._out(dones),
                np.zeros(self.num_envs, np.bool_), info)

    def _keep(self, observations: np.ndarray) -> None:
        """What the ended deals' final entries come from (same-step autoreset): the rows the
        learner acts on next. (Without autoreset an ended row itself keeps them.)"""
        if self.autoreset_mode == AutoresetMode.SAME_STEP:
            np.copyto(self._previous, observations)
            np.copyto(self._previous_seats, self._vec.current_players())

    def _out(self, array: np.ndarray) -> np.ndarray:
        return array.copy() if self.copy else array

    def _info(self, masks: np.ndarray) -> dict[str, Any]:
        return {"action_mask": self._out(masks), "_action_mask": self._all.copy(),
                "seat": self._out(self._vec.current_players()), "_seat": self._all.copy()}

    def _team_rewards(self, dones: np.ndarray) -> np.ndarray:
        return np.where(dones[:, None], self._vec.team_rewards(), 0).astype(np.float32)

    def _final(self, dones: np.ndarray) -> dict[str, Any]:
        final_obs = np.full(self.num_envs, None, dtype=object)
        for row in np.flatnonzero(dones):
            final_obs[row] = self._previous[row].copy()
        ended = dones.copy()
        seats = np.where(ended, self._previous_seats, 0).astype(np.int8)
        final_info = {"seat": seats, "_seat": ended.copy(),
                      "team_rewards": self._team_rewards(ended), "_team_rewards": ended.copy()}
        return {"final_obs": final_obs, "_final_obs": ended,
                "final_info": final_info, "_final_info": ended.copy()}

    def _ended_deals(self, dones: np.ndarray) -> dict[str, Any]:
        return {"team_rewards": self._team_rewards(dones), "_team_rewards": dones.copy()}


def reset_mask(options: dict[str, Any] | None, num_envs: int) -> np.ndarray | None:
    """`options["reset_mask"]`, checked as Gymnasium's own vector environments check it."""
    if not options or "reset_mask" not in options:
        return None
    rows = options["reset_mask"]
    if not isinstance(rows, np.ndarray):
        raise TypeError(f"`options['reset_mask']` must be a numpy array, got {type(rows)}")
    if rows.shape != (num_envs,):
        raise ValueError(f"`options['reset_mask']` must have shape `({num_envs},)`, "
                         f"got {rows.shape}")
    if rows.dtype != np.bool_:
        raise TypeError(f"`options['reset_mask']` must have `dtype=np.bool_`, got {rows.dtype}")
    if not rows.any():
        raise ValueError("`options['reset_mask']` must contain a boolean array with at least "
                         f"one True value, got reset_mask={rows}")
    return rows.copy()
