"""Belote Contr\u00e9e (coinche) on top of the `_mirtal` extension: agents by name, reproducible
seeds, duplicate matches, PettingZoo and Gymnasium environments and the `mirtal` command."""
from _mirtal import Env

from .agents import AgentError, available, make, make_seat
from .seeding import derive, reseed

__all__ = ["Env", "AgentError", "available", "derive", "make", "make_seat", "reseed"]
__version__ = "0.1.0"
