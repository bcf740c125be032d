"""A PettingZoo AEC environment: four agents, the auction and the play in one episode.

    from mirtal.pettingzoo import env
    game = env(render_mode="ansi")
    game.reset(seed=1)
    for agent in game.agent_iter():
        observation, reward, termination, truncation, info = game.last()
        action = None if termination or truncation else game.action_space(agent).sample(
            observation["action_mask"])
        game.step(action)

Agents "player_0".."player_3" are the seats N, E, S, W (teams NS = 0 and 2, EW = 1 and 3).
Observations are dicts: "observation", the 415 floats of `Env.get_observation()` from the seat's
own point of view, and "action_mask", 43 int8 (1 at each legal action code of the seat to move,
all zero for the others). The agent to move observes the position; an agent waiting for its turn
observes what it saw when it last moved (the deal's start before its first move); once the deal
is over every agent observes the final position from its own seat. Actions are the 43 action
codes (`Discrete(43)`).

Rewards come at the end of the deal, the same for both partners: with reward="points" (the
default) the team's deal score minus the opponents' (zero-sum), with reward="scaled" that over
162, with reward="outcome" +1, -1 or 0. render_mode="ansi" makes render() return the table as
text, "human" print it.
An illegal action ends the episode at once: the mover gets `illegal_reward` (default: a loss, -1
or minus the largest deal score), everyone else 0.

`reset(seed=s)` fixes the sequence of deals that follow (the first one and every later reset
without a seed). The environment pickles and deep-copies exactly: it is rebuilt by replaying
the deal's actions.
"""
from __future__ import annotations

import operator
from typing import Any

import numpy as np

from .extras import missing

try:
    from gymnasium import spaces
    from pettingzoo import AECEnv
    from pettingzoo.utils import wrappers
except ImportError as error:
    raise missing(__name__, error) from None

import _mirtal

from . import deal, seeding, text
from .episode import ACTIONS, OBSERVATION_SIZE, check_options, empty_mask, loss, team_rewards

_CURRENT_PLAYER_BYTE = 35


def observation_space() -> spaces.Dict:
    return spaces.Dict({
        "observation": spaces.Box(0.0, 1.0, (OBSERVATION_SIZE,), np.float32),
        "action_mask": spaces.Box(0, 1, (ACTIONS,), np.int8),
    })


def observation_of_seat(game: _mirtal.Env, seat: int) -> np.ndarray:
    """The observation of any seat during the auction or once the deal is over: the observation
    is written from the point of view of `current_player`, so that byte of the image is set to
    `seat` for one call. (In play the image must keep the seat to move consistent with the trick,
    so this is refused there.)"""
    observation = np.empty(OBSERVATION_SIZE, np.float32)
    if seat == game.current_player():
        _mirtal._observe(game, observation)
        return observation
    image = game.get_state_bytes()
    viewed = bytearray(image.tobytes())
    viewed[_CURRENT_PLAYER_BYTE] = seat
    game.set_state_bytes(viewed)
    try:
        _mirtal._observe(game, observation)
    finally:
        game.set_state_bytes(image)
    return observation


def env(**kwargs: Any) -> AECEnv:
    """The environment with PettingZoo's order-of-calls check around it. (No bounds check: an
    action out of range is illegal, which ends the episode as a loss for the mover.)"""
    return OrderEnforcing(raw_env(**kwargs))


def _after_reset(name: str) -> property:
    """An attribute of the wrapped environment that the order check refuses before reset."""
    def get(self: OrderEnforcing) -> Any:
        if not self._has_reset:
            raise AttributeError(f"{name} cannot be accessed before reset")
        return getattr(self.env, name)
    return property(get)


class OrderEnforcing(wrappers.OrderEnforcingWrapper):
    """PettingZoo's order-of-calls check, with its errors and warnings, made cheap on the calls
    of every turn: PettingZoo's wrapper reaches each attribute through a failed lookup and its
    __getattr__, and each call through two more Python frames, which together cost more than
    the step itself. Once reset, observe, step and last go straight to the environment; before
    it, and for a step with no agents left, PettingZoo's own code runs."""

    agent_selection = _after_reset("agent_selection")
    agents = _after_reset("agents")
    rewards = _after_reset("rewards")
    terminations = _after_reset("terminations")
    truncations = _after_reset("truncations")
    infos = _after_reset("infos")

    def observe(self, agent: str) -> dict[str, np.ndarray] | None:
        if self._has_reset:
            return self.env.observe(agent)
        return super().observe(agent)

    def step(self, action: Any) -> None:
        if self._has_reset and self.env.agents:
            self._has_updated = True
            self.env.step(action)
        else:
            super().step(action)

    def last(self, observe: bool = True) -> tuple[Any, float, bool, bool, dict[str, Any]]:
        if self._has_reset:
            return self.env.last(observe)
        return super().last(observe)

    def __str__(self) -> str:
        return str(self.env)


class raw_env(AECEnv):
    metadata = {"render_modes": ["ansi", "human"], "name": "mirtal_coinche_v0",
                "is_parallelizable": False}

    def __init__(self, render_mode: str | None = None, reward: str = "points",
                 illegal_reward: float | None = None):
        super().__init__()
        check_options(render_mode, reward)
        self.render_mode = render_mode
        self.reward_kind = reward
        self.illegal_reward = loss(reward) if illegal_reward is None else illegal_reward
        self.possible_agents = [f"player_{seat}" for seat in range(4)]
        self._seats = {agent: seat for seat, agent in enumerate(self.possible_agents)}
        self.observation_spaces = {a: observation_space() for a in self.possible_agents}
        self.action_spaces = {a: spaces.Discrete(ACTIONS) for a in self.possible_agents}
        self._game = _mirtal.Env()
        self._root_seed: int | None = None
        self._deals = 0
        self._deal_seed = 0
        self._actions: list[int] = []
        self._calls: list[Any] = []  # every step() argument since the reset, for copies
        self._seat = 0  # of the agent to move
        # Per seat, the ply of its last turn (0 before its first: the deal's start seen from
        # that seat); what it saw there is worked out on demand by replaying the deal, so that
        # a step writes no observation that nobody may ask for.
        self._last_turn = [0] * 4
        self._start_image = b""
        self._scratch: _mirtal.Env | None = None

    def observation_space(self, agent: str) -> spaces.Space:
        return self.observation_spaces[agent]

    def action_space(self, agent: str) -> spaces.Space:
        return self.action_spaces[agent]

    def reset(self, seed: int | None = None, options: dict | None = None) -> None:
        if seed is not None or self._root_seed is None:
            self._root_seed = seeding.fresh_seed() if seed is None else seed
            self._deals = 0
        self._deal_seed = seeding.derive(self._root_seed, "deal", self._deals)
        self._deals += 1
        deal.start(self._game, self._deal_seed)
        self._actions = []
        self._calls = []
        self._last_turn = [0] * 4
        self._start_image = self._game.get_state_bytes().tobytes()
        self.agents = self.possible_agents[:]
        self.rewards = {a: 0.0 for a in self.agents}
        self._cumulative_rewards = {a: 0.0 for a in self.agents}
        self.terminations = {a: False for a in self.agents}
        self.truncations = {a: False for a in self.agents}
        self.infos: dict[str, dict] = {a: {} for a in self.agents}
        self._seat = self._game.current_player()
        self.agent_selection = self.possible_agents[self._seat]

    def observe(self, agent: str) -> dict[str, np.ndarray]:
        seat = self._seats[agent]
        over = self._game.is_terminal()
        if seat == self._seat and not over:  # the agent to move: the common case, kept short
            observation = np.empty(OBSERVATION_SIZE, np.float32)
            mask = np.empty(ACTIONS, np.int8)
            _mirtal._observe(self._game, observation, mask)
            return {"observation": observation, "action_mask": mask}
        if over:
            observation = observation_of_seat(self._game, seat)
        else:
            observation = self._view_at(self._last_turn[seat], seat)
        return {"observation": observation, "action_mask": empty_mask()}

    def step(self, action: int | None) -> None:
        self._calls.append(action)
        agent = self.agent_selection
        if self.terminations[agent] or self.truncations[agent]:
            self._was_dead_step(action)
            return
        self._cumulative_rewards[agent] = 0.0
        seat = self._seat
        try:  # the extension refuses illegal codes, out-of-range and non-integer actions
            code = operator.index(action)  # type: ignore[arg-type]
            done = _mirtal._play(self._game, code)
        except (TypeError, ValueError, OverflowError):
            self._end({a: (self.illegal_reward if a == agent else 0.0) for a in self.agents})
            self.infos[agent] = {"illegal_action": action}
            return
        self._last_turn[seat] = len(self._actions)
        self._actions.append(code)
        if done:
            self._end(self._team_rewards())
        else:
            self._seat = self._game.current_player()
            self.agent_selection = self.possible_agents[self._seat]

    def _view_at(self, ply: int, seat: int) -> np.ndarray:
        """What `seat` observes in the deal's position after `ply` actions (its turn, or the
        start of the deal)."""
        if self._scratch is None:
            self._scratch = _mirtal.Env()
        scratch = self._scratch
        scratch.reset()  # an empty history, as at the start of a deal
        scratch.set_state_bytes(self._start_image)
        for action in self._actions[:ply]:
            _mirtal._play(scratch, action)
        return observation_of_seat(scratch, seat)

    def _team_rewards(self) -> dict[str, float]:
        by_team = team_rewards(self._game, self.reward_kind)
        return {a: float(by_team[seat & 1]) for seat, a in enumerate(self.possible_agents)}

    def _end(self, rewards: dict[str, float]) -> None:
        # Rewards come only here, so only here do they need adding up.
        self.rewards = rewards
        self.terminations = {a: True for a in self.agents}
        self._accumulate_rewards()

    def render(self) -> str | None:
        """The table as text: returned with render_mode="ansi", printed with "human"."""
        if self.render_mode is None:
            return None
        lines = [text.position(self._game)]
        history = self._game.get_bid_history()
        if history:
            lines.append("auction: " + text.auction(history))
        table = "\n".join(lines)
        if self.render_mode == "human":
            print(table)
            return None
        return table

    def close(self) -> None:
        pass

    # A copy is the same environment made again and given the same calls: everything it holds
    # (the seat to move, observations, rewards, terminations) then follows from the replay,
    # never from the pickle.
    def __getstate__(self) -> dict:
        return {"options": (self.render_mode, self.reward_kind, self.illegal_reward),
                "root_seed": self._root_seed, "deals": self._deals, "calls": self._calls}

    def __setstate__(self, state: dict) -> None:
        self.__init__(*state["options"])  # type: ignore[misc]
        if state["root_seed"] is None:
            return
        self._root_seed, self._deals = state["root_seed"], state["deals"] - 1
        self.reset()
        for action in state["calls"]:
            self.step(action)
