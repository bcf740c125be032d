"""Belote Contr\u00e9e (coinche) on top of the `_mirtal` extension: agents by name, reproducible
seeds, duplicate matches, PettingZoo and Gymnasium environments and the `mirtal` command."""
import os as _os

import _mirtal
from _mirtal import Env

# Built in place rather than installed, the extensions of this package sit in a folder beside
# _mirtal, not in the source tree: look there too.
_built = _os.path.join(_os.path.dirname(_mirtal.__file__), "mirtal-extensions")
if _os.path.isdir(_built) and not any(_os.path.samefile(_built, p) for p in __path__):
    __path__.append(_built)

from ._vec import VecEnv  # noqa: E402  (found through the path above when built in place)
from .agents import AgentError, available, make, make_seat  # noqa: E402
from .seeding import derive, reseed  # noqa: E402

__all__ = ["Env", "VecEnv", "AgentError", "available", "derive", "make", "make_seat", "reseed"]
__version__ = "0.1.0"
