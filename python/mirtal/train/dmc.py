"""The card player by Deep Monte Carlo: self-play in `VecEnv` with all four seats learners and
the network choosing the cards (ε-greedy), every decision's target the final score difference
of the mover's team; the network regresses the Q-value of the card played.

Every deal of a slot takes 32 learner decisions (the bids are played inside `VecEnv`), so the
decisions of the deal that ends at a step are that slot's last 32 rows.
"""
from __future__ import annotations

import time
from collections import deque
from dataclasses import asdict, dataclass
from pathlib import Path

import numpy as np
import torch

from mirtal._vec import VecEnv

from .. import seeding
from . import nets, regression, suits
from .loop import Progress, Schedule, decisions, resume, save_checkpoint

SCALE = regression.SCALE
CARDS_PER_DEAL = 32


@dataclass
class DmcSchedule:
    deals: int = 200_000
    slots: int = 256
    hidden: int = 256
    batch: int = 1024
    updates_per_round: int = 8  # gradient steps per 32 steps of every slot
    buffer: int = 200_000
    lr: float = 3e-4
    epsilon: float = 0.03
    threads: int = 2
    seed: int = 0
    checkpoint_every: int = 20_000  # deals
    eval_deals: int = 512


def make_model(hidden: int = 256) -> nets.QNet:
    return nets.QNet(415, hidden, 3, 32, dueling=False)


def _greedy(model: nets.QNet, obs: np.ndarray, masks: np.ndarray) -> np.ndarray:
    with torch.no_grad():
        q = model(torch.from_numpy(obs)).numpy()
    return np.where(masks[:, :32] > 0, q, -np.inf).argmax(1)


def versus(model: nets.QNet, opponents: str, deals: int, seed: int) -> float:
    """Mean score difference per deal of the network (seats 0 and 2, greedy) against
    `opponents`, both sides bidding `improved`, over the same deals at every call."""
    env = VecEnv(min(256, deals), seed, learner_seats=(0, 2), opponents=opponents,
                 learner_bids=False)
    obs, masks = env.reset()
    total, finished = 0.0, 0
    while finished < deals:
        obs, _, dones, masks = env.step(_greedy(model, obs, masks))
        rewards = env.team_rewards()
        total += float((rewards[dones, 0] - rewards[dones, 1]).sum())
        finished += int(dones.sum())
    return total / finished


def pretrain(model: nets.QNet, arrays: dict[str, np.ndarray], schedule: Schedule, run: Path,
             quiet: bool = False) -> list[dict]:
    """The network regressed on the roll-out values of every legal card (`data.CardData`): it
    plays like one step of improvement over the roll-outs' player, and self-play may go on."""
    return regression.train(model, arrays, schedule, run,
                            suits.table(suits.play_observation_index),
                            suits.table(suits.card_index), quiet)


def train(schedule: DmcSchedule, run: Path, quiet: bool = False,
          start: nets.QNet | None = None) -> tuple[nets.QNet, list[dict]]:
    """Self-play from `start` (a fresh network when none) unless `run` has a checkpoint."""
    torch.set_num_threads(schedule.threads)
    torch.manual_seed(schedule.seed)
    rng = np.random.default_rng(schedule.seed)
    model = make_model(schedule.hidden)
    if start is not None:
        model.load_state_dict(start.state_dict())
    optimiser = torch.optim.AdamW(model.parameters(), lr=schedule.lr)
    saved = resume(run, model, optimiser)
    deals, curve = saved.get("deals", 0), saved.get("curve", [])
    n = schedule.slots
    env = VecEnv(n, seeding.derive(schedule.seed, "dmc", deals), learner_seats=(0, 1, 2, 3),
                 learner_bids=False)
    obs, masks = env.reset()
    recent: deque = deque(maxlen=CARDS_PER_DEAL)  # (obs, actions, seats) of the last steps
    size = schedule.buffer
    buffer_obs = np.zeros((size, 415), np.float32)
    buffer_action = np.zeros(size, np.int64)
    buffer_target = np.zeros(size, np.float32)
    filled, cursor = 0, 0
    obs_index = torch.from_numpy(suits.table(suits.play_observation_index))
    card_index = torch.from_numpy(suits.table(suits.card_index))
    progress = None if quiet else Progress(schedule.deals)
    started, start_deals, loss_value = time.monotonic(), deals, float("nan")
    next_checkpoint = (deals // schedule.checkpoint_every + 1) * schedule.checkpoint_every
    step = 0
    while deals < schedule.deals:
        seats = env.current_players().astype(np.int64)
        actions = _greedy(model, obs, masks)
        explore = rng.random(n) < schedule.epsilon
        if explore.any():
            legal = masks[explore, :32] > 0
            choice = rng.random(legal.shape) * legal
            actions[explore] = choice.argmax(1)
        recent.append((obs.copy(), actions, seats))
        obs, _, dones, masks = env.step(actions)
        step += 1
        if dones.any():
            rewards = env.team_rewards()
            for slot in np.flatnonzero(dones):
                rows = [(o[slot], a[slot], s[slot]) for o, a, s in recent]
                difference = (rewards[slot, 0] - rewards[slot, 1]) / SCALE
                for o, a, s in rows[-CARDS_PER_DEAL:]:
                    buffer_obs[cursor] = o
                    buffer_action[cursor] = a
                    buffer_target[cursor] = difference if s % 2 == 0 else -difference
                    cursor = (cursor + 1) % size
                    filled = min(filled + 1, size)
            deals += int(dones.sum())
        if step % CARDS_PER_DEAL == 0 and filled >= schedule.batch:
            for _ in range(schedule.updates_per_round):
                loss_value = _update(model, optimiser, schedule, rng, buffer_obs, buffer_action,
                                     buffer_target, filled, obs_index, card_index)
            if progress:
                rate = (deals - start_deals) / max(time.monotonic() - started, 1e-9)
                progress.update(deals, 1, f"({rate:,.0f} deals/s) loss {loss_value:.4f}")
        if deals >= next_checkpoint or deals >= schedule.deals:
            next_checkpoint += schedule.checkpoint_every
            model.eval()
            figures = {"deals": deals, "train_loss": loss_value,
                       "vs_heuristic": versus(model, "heuristic", schedule.eval_deals, 7),
                       "vs_random": versus(model, "random", schedule.eval_deals, 7)}
            model.train()
            curve.append(figures)
            if progress:
                progress.close()
            save_checkpoint(run, {"model": model.state_dict(),
                                  "optimiser": optimiser.state_dict(), "deals": deals,
                                  "schedule": asdict(schedule)}, curve, quiet)
    if progress:
        progress.close()
    model.eval()
    return model, curve


def _update(model, optimiser, schedule, rng, buffer_obs, buffer_action, buffer_target, filled,
            obs_index, card_index) -> float:
    rows = torch.from_numpy(rng.integers(0, filled, schedule.batch))
    renaming = torch.from_numpy(rng.integers(0, 24, schedule.batch))
    x = torch.from_numpy(buffer_obs)[rows].gather(1, obs_index[renaming])
    # The card played, renamed with its suit: card_index[p][new] = old, so new = argwhere.
    old = torch.from_numpy(buffer_action)[rows]
    new = (card_index[renaming] == old[:, None]).float().argmax(1)
    q = model(x).gather(1, new[:, None])[:, 0]
    loss = ((q - torch.from_numpy(buffer_target)[rows]) ** 2).mean()
    optimiser.zero_grad(set_to_none=True)
    loss.backward()
    optimiser.step()
    return loss.item()


def check_export(model: nets.QNet, path: Path, positions: int = 300, seed: int = 0) -> float:
    """The largest difference between the engine's Q-values from the file and PyTorch's over
    `positions` card decisions."""
    worst = 0.0
    for env in decisions(seed, positions, 1,
                         lambda env: env.load_dmc_model(str(path), model.shape["hidden"])):
        engine = env.action_dmc_with_stats()["q_values"]
        obs = np.asarray(env.get_observation(), np.float32)
        with torch.no_grad():
            q = model(torch.from_numpy(obs)[None])[0].numpy() * SCALE
        worst = max(worst, nets.max_abs_difference([v for _, v in engine],
                                                   q[[c for c, _ in engine]]))
    return worst
