"""What the commands share in reading their arguments."""
from __future__ import annotations

import argparse


class UsageError(Exception):
    """Arguments that cannot make a run: the command says why and exits with 2."""


def whole_number(value: str) -> int:
    """An integer argument, refused with its text rather than the reader's name."""
    try:
        return int(value)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{value!r} is not a whole number") from None


def positive(value: str) -> int:
    number = whole_number(value)
    if number < 1:
        raise argparse.ArgumentTypeError("must be at least 1")
    return number
