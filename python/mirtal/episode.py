"""What the PettingZoo and Gymnasium environments share: the spaces' sizes, observations as
arrays, the learner's seats, the reward of a finished deal and the penalty of an illegal action."""
from __future__ import annotations

import numpy as np

import _mirtal

from .cards import SEATS, TEAMS

OBSERVATION_SIZE, ACTIONS = 415, 43
MAX_DEAL_SCORE = 1020  # surcoinched capot with belote: 3 * 250 + 250 + 20
REWARD_KINDS = ("points", "scaled", "outcome")
SCALE = 162  # the trick points of a deal: reward="scaled" is the points reward over this


def learning_seats(learner: str) -> tuple[int, ...]:
    """The seats a learner named by a seat (N, E, S, W) or a team (NS, EW) plays."""
    if learner in TEAMS:
        team = TEAMS.index(learner)
        return (team, team + 2)
    if len(learner) == 1 and learner in SEATS:
        return (SEATS.index(learner),)
    raise ValueError(f"learner must be a seat (N, E, S, W) or a team (NS, EW), not {learner!r}")


def check_options(render_mode: str | None, reward: str) -> None:
    if render_mode not in (None, "ansi", "human"):
        raise ValueError(f"render_mode must be None, 'ansi' or 'human', not {render_mode!r}")
    if reward not in REWARD_KINDS:
        raise ValueError(f"reward must be 'points', 'scaled' or 'outcome', not {reward!r}")


def loss(reward: str) -> float:
    """The default reward of an illegal action: the worst a deal can bring."""
    if reward == "outcome":
        return -1.0
    return -float(MAX_DEAL_SCORE) / (SCALE if reward == "scaled" else 1)


def team_rewards(game: _mirtal.Env, reward: str) -> tuple[float, float]:
    """Zero-sum (NS, EW) rewards of a finished deal: the score difference in points, that over
    162 ("scaled"), or +1 / -1 / 0 by the outcome."""
    ns, ew = game.deal_outcome() if reward == "outcome" else game.rewards()
    scale = SCALE if reward == "scaled" else 1
    return (ns - ew) / scale, (ew - ns) / scale


def observed(game: _mirtal.Env) -> tuple[np.ndarray, np.ndarray]:
    """The observation of the seat to move and its legal mask, in new arrays written by the
    extension (no list of floats between)."""
    observation, mask = np.empty(OBSERVATION_SIZE, np.float32), np.empty(ACTIONS, np.int8)
    _mirtal._observe(game, observation, mask)
    return observation, mask


def empty_mask() -> np.ndarray:
    return np.zeros(ACTIONS, np.int8)
