"""Training data, made in shards of deals: shard k of a run depends on (seed, k) only, so a run
gives the same data whether its shards are made in one process, several, or on Ray workers (the
belief data up to the choices of `dede`, whose budget is wall-clock time).

Bid data: at every decision of the behaviour bidder, every legal call is played out from that
position to the end of the deal (fixed agents for the later calls and the cards) and valued as
the mover's team score minus the other's. Every legal call of a visited position is labelled, so
no exploration is needed. Card data: the same at every card of heuristic deals.

Belief data: deals played by the card player the network serves (`dede` at a small budget); at
every card decision, the belief input of the seat to move and the true holder of each card it
cannot see, with the seats its card beliefs allow.
"""
from __future__ import annotations

import itertools
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, Iterator

import numpy as np

import _mirtal

from .. import seeding


@dataclass(frozen=True)
class BidData:
    seed: int = 0
    deals_per_shard: int = 2000
    obs_size: int = 117
    behaviour: str = "improved"  # or "bid_nn:FILE" (the bid network as behaviour policy)
    rollout_bidder: str = "improved"
    rollout_player: str = "heuristic"  # a seat agent, "dmc:FILE[:HIDDEN]" or "dede:N"

    def shard(self, index: int) -> dict[str, np.ndarray]:
        env = _mirtal.Env()
        bid = _bidder(env, self.behaviour)
        player, _, player_weights = self.rollout_player.partition(":")
        if player == "dmc":  # the roll-outs play the Env's card network
            _load(env.load_dmc_model, player_weights)
        else:
            player = self.rollout_player
        obs, values, masks = [], [], []
        for number in range(self.deals_per_shard):
            seeding.reseed(env, seeding.derive(self.seed, "bid", index, number))
            env.reset()
            while env.phase() == 0:
                row, mask = _labels(env, self.rollout_bidder, player, 43)
                obs.append(_mirtal._bid_observation(env, self.obs_size))
                values.append(row)
                masks.append(mask)
                env.step(bid())
        return {"obs": np.stack(obs), "values": np.stack(values), "mask": np.stack(masks)}


def _bidder(env: _mirtal.Env, bidder: str) -> Callable[[], int]:
    """The call of `bidder` (a rule-based bidder, or "bid_nn:FILE[:HIDDEN]") on `env`, its
    network loaded there."""
    name, _, weights = bidder.partition(":")
    if name != "bid_nn":
        return getattr(env, "bid_" + name)
    _load(env.load_bid_model, weights)
    return lambda: env.action_bid_nn()["best_action"]


def _load(loader: Callable[..., None], weights: str) -> None:
    """A network's "FILE[:HIDDEN]" loaded into an Env."""
    path, colon, hidden = weights.rpartition(":")
    loader(*(path, int(hidden)) if colon else (weights,))


def _labels(env: _mirtal.Env, bidder: str, player: str,
            width: int) -> tuple[np.ndarray, np.ndarray]:
    """The roll-out value of every legal action, and the mask of those actions."""
    actions, action_values = _mirtal._rollout_values(env, bidder, player)
    row = np.zeros(width, np.float32)
    mask = np.zeros(width, np.bool_)
    row[actions] = action_values
    mask[actions] = True
    return row, mask


@dataclass(frozen=True)
class CardData:
    """The card player's pre-training: at every card of deals bid by `improved` and played by the
    behaviour player (`heuristic`, or "dmc:FILE[:HIDDEN]", a card network), every legal card
    played out (heuristic cards) and valued as the bid data are; the network reads the play
    observation, which shows only what the seat knows."""

    seed: int = 0
    deals_per_shard: int = 500
    player: str = "heuristic"  # the roll-outs' card player
    behaviour: str = "heuristic"

    def shard(self, index: int) -> dict[str, np.ndarray]:
        env = _mirtal.Env()
        name, _, weights = self.behaviour.partition(":")
        if name == "dmc":
            _load(env.load_dmc_model, weights)
        obs, values, masks = [], [], []
        for number in range(self.deals_per_shard):
            seeding.reseed(env, seeding.derive(self.seed, "card", index, number))
            env.reset()
            while not env.is_terminal():
                if env.phase() == 0:
                    env.step(env.bid_improved())
                    continue
                row, mask = _labels(env, "improved", self.player, 32)
                obs.append(np.asarray(env.get_observation(), np.float16))
                values.append(row)
                masks.append(mask)
                env.step(env.action_dmc_with_stats()["best_action"] if name == "dmc"
                         else env.action_heuristic_play())
        return {"obs": np.stack(obs), "values": np.stack(values), "mask": np.stack(masks)}


@dataclass(frozen=True)
class BeliefData:
    seed: int = 0
    deals_per_shard: int = 50
    obs_size: int = 330
    player_ms: int = 3  # the budget of the dede that plays the deals
    bidder: str = "improved"  # or "bid_nn:FILE" (the auctions of the bid network)
    belief_net: str = ""  # a belief network for the playing dede (dede_nn)

    def shard(self, index: int) -> dict[str, np.ndarray]:
        env = _mirtal.Env()
        if self.belief_net:
            env.load_belief_net(self.belief_net)
        bid = _bidder(env, self.bidder)
        obs, holders, allowed = [], [], []
        for number in range(self.deals_per_shard):
            deal_seed = seeding.derive(self.seed, "belief", index, number)
            seeding.reseed(env, deal_seed)
            env.reset()
            env.dede_init()
            while env.phase() == 0:
                env.dede_step(bid())
            ply = 0
            while not env.is_terminal():
                seat = env.current_player()
                sample = _mirtal._belief_sample(env, seat, self.obs_size)
                if max(sample[1]) >= 0:
                    obs.append(sample[0])
                    holders.append(np.asarray(sample[1], np.int8))
                    allowed.append(sample[2].reshape(32, 3).astype(np.bool_))
                seeding.reseed(env, seeding.derive(deal_seed, "ply", ply))
                env.dede_step(env.action_dede(self.player_ms))
                ply += 1
        return {"obs": np.stack(obs).astype(np.float16), "holders": np.stack(holders),
                "allowed": np.stack(allowed)}


# What a run's data are made of (kind, seed, behaviour); a shard depends on it and its index.
Recipe = BidData | CardData | BeliefData


def shard_path(directory: Path, index: int) -> Path:
    return directory / f"shard-{index:05d}.npz"


def _make_shard(recipe: Recipe, index: int) -> tuple[int, dict[str, np.ndarray]]:
    return index, recipe.shard(index)


def generate(recipe: Recipe, directory: Path, shards: int, jobs: int = 1,
             ray_address: str | None = None,
             progress: Callable[[int, int], None] | None = None) -> None:
    """Makes shards 0..shards-1 in `directory`, skipping those already there (resume).
    `progress(shards_done, samples_of_the_last)` is called as shards come in."""
    directory.mkdir(parents=True, exist_ok=True)
    todo = [k for k in range(shards) if not shard_path(directory, k).exists()]
    done = shards - len(todo)
    for index, arrays in _run(recipe, todo, jobs, ray_address):
        path = shard_path(directory, index)
        partial = path.with_name(path.stem + ".part.npz")
        np.savez_compressed(partial, **arrays)  # type: ignore[arg-type]
        partial.replace(path)  # a shard is whole or absent: an interrupted run resumes cleanly
        done += 1
        if progress:
            progress(done, len(arrays["obs"]))


def _run(recipe: Recipe, todo: list[int], jobs: int,
         ray_address: str | None) -> Iterator[tuple[int, dict[str, np.ndarray]]]:
    if ray_address is not None:
        yield from _run_on_ray(recipe, todo, ray_address, jobs)
    elif jobs <= 1:
        for k in todo:
            yield _make_shard(recipe, k)
    else:
        from concurrent.futures import ProcessPoolExecutor, as_completed

        with ProcessPoolExecutor(jobs) as pool:
            futures = [pool.submit(_make_shard, recipe, k) for k in todo]
            for future in as_completed(futures):
                yield future.result()


def _run_on_ray(recipe: Recipe, todo: list[int], address: str,
                jobs: int) -> Iterator[tuple[int, dict[str, np.ndarray]]]:
    """Shards made as Ray tasks (a processor each), `jobs` at a time as --jobs processes would
    be, and written here: workers need no shared disk. `address` "" starts a local instance."""
    from ..distributed import _ray

    ray = _ray()
    started_here = not ray.is_initialized()
    if started_here:
        ray.init(address=address or None, include_dashboard=False, log_to_driver=False)
    try:
        task = ray.remote(_make_shard)
        waiting = iter(todo)
        pending = [task.remote(recipe, k) for k in itertools.islice(waiting, jobs)]
        while pending:
            done, pending = ray.wait(pending, num_returns=1)
            pending += [task.remote(recipe, k) for k in itertools.islice(waiting, 1)]
            yield ray.get(done[0])
    finally:
        if started_here:
            ray.shutdown()


def load(directory: Path, shards: int | None = None) -> dict[str, np.ndarray]:
    """Shards 0..shards-1 of `directory` (every shard there when not given), concatenated."""
    paths = sorted(directory.glob("shard-[0-9]*[0-9].npz"))
    if shards is not None:
        paths = [shard_path(directory, k) for k in range(shards)]
    parts = [np.load(path) for path in paths]
    if not parts:
        raise FileNotFoundError(f"no training data in {directory}")
    return {key: np.concatenate([part[key] for part in parts]) for key in parts[0].files}
