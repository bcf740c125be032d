"""A single-agent Gymnasium environment: one seat, or one team, learns; named agents play the
other seats.

    import gymnasium
    from mirtal.gymnasium import CoincheEnv
    env = CoincheEnv(learner="N", partner="heuristic", opponents="random")
    observation, info = env.reset(seed=1)
    while True:
        legal = info["action_mask"].nonzero()[0]
        observation, reward, terminated, truncated, info = env.step(int(legal[0]))
        if terminated:
            break

The learner bids and plays (with `learner_bids=False` the `bidder` bids for it, and it plays the
cards only: deals passed out in the auction are skipped): the observation is the 415 floats of
`Env.get_observation()` from the point of view of the learning seat to move, the actions are the
43 action codes, and `info["action_mask"]` (43 int8) marks the legal ones, as does
`env.action_masks()` (bools, sb3-contrib's convention). The reward comes at the end of the deal,
for the learner's team: the deal score minus the opponents' (reward="points"), that over 162
(reward="scaled") or +1/-1/0 (reward="outcome"). An illegal action ends the episode with `illegal_penalty` (default: a loss,
-1 or minus the largest deal score), so that unmasked samplers such as Gymnasium's checker still
get valid episodes.

`reset(seed=s)` fixes the deals and, with agents that draw random numbers, their choices. The
environment pickles and deep-copies exactly: it is rebuilt by replaying the deal's actions.
"""
from __future__ import annotations

import operator
from typing import Any

import numpy as np

from .extras import missing

try:
    import gymnasium
    from gymnasium import spaces
except ImportError as error:
    raise missing(__name__, error) from None

import _mirtal

from . import agents, deal, seeding, text
from .episode import (
    ACTIONS,
    OBSERVATION_SIZE,
    check_options,
    learning_seats,
    loss,
    observed,
    team_rewards,
)


class CoincheEnv(gymnasium.Env):
    metadata = {"render_modes": ["ansi", "human"], "render_fps": 1}

    """`partner` plays the learner's partner when the learner is one seat (a team learner has
    none); `opponents` plays the other team; `bidder` bids for both, and for the learner too
    with `learner_bids=False` (the learner then plays the cards only). `worlds` and
    `budget_ms` set the searching agents' strength (`mirtal.make`)."""

    def __init__(self, learner: str = "N", partner: str = "heuristic",
                 opponents: str = "heuristic", bidder: str = "improved",
                 budget_ms: int | None = None, reward: str = "points",
                 illegal_penalty: float | None = None, render_mode: str | None = None,
                 learner_bids: bool = True, worlds: int | None = None):
        check_options(render_mode, reward)
        self.seats = learning_seats(learner)
        self.learner_bids = learner_bids
        self._others = (partner, opponents, bidder, budget_ms, worlds)
        self.reward_kind = reward
        self.illegal_penalty = loss(reward) if illegal_penalty is None else illegal_penalty
        self.render_mode = render_mode
        self.observation_space = spaces.Box(0.0, 1.0, (OBSERVATION_SIZE,), np.float32)
        self.action_space = spaces.Discrete(ACTIONS)
        self._root_seed: int | None = None
        self._deals = 0
        self._deal_seed = 0
        self._ended = False
        self._build()

    def _build(self) -> None:
        """The Env and the agents of the other seats (not pickled: rebuilt from the names)."""
        partner, opponents, bidder, budget_ms, worlds = self._others
        team = self.seats[0] & 1
        side = {team: agents.make_seat(partner, bidder, budget_ms, worlds),
                1 - team: agents.make_seat(opponents, bidder, budget_ms, worlds)}
        seats: list[agents.Seat | None] = [side[seat & 1] for seat in range(4)]
        learner = agents.Seat(agents.make(bidder, "bidder"), None) if not self.learner_bids else None
        for seat in self.seats:
            seats[seat] = learner
        self._deal = deal.Deal(_mirtal.Env(), seats, tricks=False)

    @property
    def game(self) -> _mirtal.Env:
        return self._deal.env

    def reset(self, *, seed: int | None = None,
              options: dict | None = None) -> tuple[np.ndarray, dict[str, Any]]:
        super().reset(seed=seed)
        if seed is not None or self._root_seed is None:
            self._root_seed = int(self.np_random.integers(1 << 62)) if seed is None else seed
            self._deals = 0
        self._ended = False
        # A learner that only plays has nothing to do in a deal passed out in the auction: the
        # episode is the next deal that is played.
        while True:
            self._deal_seed = seeding.derive(self._root_seed, "deal", self._deals)
            self._deals += 1
            self._deal.start(self._deal_seed)
            self._deal.play_agents()
            if not self.game.is_terminal():
                return self._view()

    def _view(self) -> tuple[np.ndarray, dict[str, Any]]:
        observation, mask = observed(self.game)
        if self._ended:
            mask[:] = 0
        if self.render_mode == "human":
            self.render()
        return observation, {"action_mask": mask}

    def step(self, action: int) -> tuple[np.ndarray, float, bool, bool, dict[str, Any]]:
        game = self._deal.env
        if self._ended or game.is_terminal():
            raise RuntimeError("the episode is over: call reset()")
        try:  # a plain int: a NumPy integer compares slowly with each legal action
            code = operator.index(action)
        except TypeError:
            code = -1
        if code not in game.legal_actions():
            self._ended = True
            observation, info = self._view()
            info["illegal_action"] = action
            return observation, self.illegal_penalty, True, False, info
        self._deal.apply(code)
        self._deal.play_agents()
        terminated = game.is_terminal()
        reward = self._team_reward() if terminated else 0.0
        observation, info = self._view()
        return observation, reward, terminated, False, info

    def _team_reward(self) -> float:
        return float(team_rewards(self.game, self.reward_kind)[self.seats[0] & 1])

    def render(self) -> str | None:
        """The table as text: returned with render_mode="ansi", printed with "human"."""
        if self.render_mode is None:
            return None
        if self.render_mode == "human":
            print(text.position(self.game))
            return None
        return text.position(self.game)

    def action_masks(self) -> np.ndarray:
        """The legal actions now, 43 bools (all false once the episode is over): the method
        sb3-contrib's MaskablePPO looks for, reached through wrappers by
        `env.get_wrapper_attr("action_masks")`."""
        if self._ended or self.game.is_terminal():
            return np.zeros(ACTIONS, np.bool_)
        return self.game.legal_action_mask().astype(np.bool_)

    def __getstate__(self) -> dict:
        state = self.__dict__.copy()
        state["_deal"] = None if self._root_seed is None else self._deal.actions()  # no deal yet
        return state

    def __setstate__(self, state: dict) -> None:
        actions = state.pop("_deal")
        self.__dict__.update(state)
        self._build()
        if actions is not None:
            self._deal.replay(self._deal_seed, actions)


gymnasium.register("mirtal/Coinche-v0", entry_point="mirtal.gymnasium:CoincheEnv")
