"""Duplicate matches spread over a Ray cluster: batches of deal pairs go to workers as (match,
pair indices), plain names and seeds, never live objects; each worker builds its tables once
and plays the pairs it is sent. Pair i depends on (seed, i) only, so the figures are those of
the local arena, whatever the number of workers and the order in which batches come back.

    from mirtal import arena, distributed
    summary = distributed.run(arena.Match("heuristic", "random", deals=10_000), workers=8)

Ray is an optional extra (pip install 'mirtal[ray]').
"""
from __future__ import annotations

import time
from typing import Any, Callable

from . import arena


class RayMissing(ImportError):
    """Ray is not installed."""


def _ray() -> Any:
    try:
        import ray
    except ImportError:
        raise RayMissing("Ray is not installed: pip install 'mirtal[ray]' (or pip install ray)") \
            from None
    return ray


def batch_size(deals: int, workers: int) -> int:
    """Pairs per batch: a few batches per worker, so that the load evens out, and batches
    large enough that a round trip to a worker stays small beside their play."""
    return max(1, min(500, deals // (4 * workers)))


def _player_class(ray: Any) -> Any:
    @ray.remote
    class PairPlayer:
        def __init__(self, match: arena.Match):
            self._match = match
            self._tables = arena._Tables(match)

        def play(self, indices: range) -> list[arena.PairResult]:
            return [self._tables.play_pair(self._match, i) for i in indices]

    return PairPlayer


def run(match: arena.Match, workers: int = 1, address: str | None = None,
        progress: Callable[[int, float], None] | None = None,
        batch: int | None = None) -> arena.Summary:
    """Plays the match on `workers` Ray workers: on the cluster at `address` ("auto", or
    "ray://host:port"), or on a local instance (started here when none is running, and shut
    down at the end). `progress(pairs_done, seconds)` is called as batches come back."""
    ray = _ray()
    started_here = not ray.is_initialized()
    if started_here:
        ray.init(address=address, include_dashboard=False, log_to_driver=False)
    try:
        return _play(ray, match, workers, progress, batch or batch_size(match.deals, workers))
    finally:
        if started_here:
            ray.shutdown()


def _play(ray: Any, match: arena.Match, workers: int,
          progress: Callable[[int, float], None] | None, batch: int) -> arena.Summary:
    started = time.monotonic()
    batches = [range(start, min(start + batch, match.deals))
               for start in range(0, match.deals, batch)]
    count = min(workers, len(batches))
    # A processor each while the cluster has enough; more workers than processors share them,
    # as --jobs processes would (whole processors each, the extra workers would never start).
    processors = ray.cluster_resources().get("CPU", 0.0)
    share = min(1.0, processors / count) if processors else 1.0
    player = _player_class(ray).options(num_cpus=share)
    players = [player.remote(match) for _ in range(count)]
    pending = {}  # future -> the player it runs on
    for worker in players:
        if batches:
            pending[worker.play.remote(batches.pop(0))] = worker
    results: list[arena.PairResult] = []
    while pending:
        done, _ = ray.wait(list(pending), num_returns=1)
        worker = pending.pop(done[0])
        results.extend(ray.get(done[0]))
        if batches:
            pending[worker.play.remote(batches.pop(0))] = worker
        if progress:
            progress(len(results), time.monotonic() - started)
    results.sort(key=lambda result: result.index)
    return arena.summarise(match, results, time.monotonic() - started)
