"""Seeds: one integer makes a whole run reproducible.

Every random draw of a run comes from an `Env` generator reseeded through `_mirtal._seed` with a
seed derived from the run's seed and the place of the draw (deal number, ply...). Derived seeds
depend only on their inputs, so a deal replays identically whatever ran before it, in this
process or another.
"""
from __future__ import annotations

import hashlib

import _mirtal

SEED_LIMIT = 1 << 63  # what `_mirtal._seed` takes


def derive(seed: int, *path: int | str) -> int:
    """A 63-bit seed determined by `seed` and the labels of `path`, unrelated to its neighbours."""
    text = "/".join(str(part) for part in (seed, *path)).encode()
    return int.from_bytes(hashlib.blake2b(text, digest_size=8).digest(), "little") % SEED_LIMIT


def reseed(env: _mirtal.Env, seed: int) -> None:
    """Reseeds `env`'s generator; any integer is accepted (reduced modulo 2**63)."""
    _mirtal._seed(env, seed % SEED_LIMIT)


def fresh_seed() -> int:
    """A seed from the system's entropy, for runs that were given none."""
    import secrets

    return secrets.randbits(63)
