"""The trained networks shipped with the package. Each weight file has beside it the record of
the run that made it (same name, .json): the command, its seed, the network's shape and the
held-out figures; docs/benchmarks.md gives their strength in duplicate.
"""
from __future__ import annotations

import json
from pathlib import Path

FOLDER = Path(__file__).parent
# The agent that uses each shipped file by default.
FILES = {"bid_nn": "bid.bin", "dmc": "dmc.bin", "dede_nn": "belief.bin"}
# The agents whose loader takes the hidden width (the belief network's is fixed).
TAKES_HIDDEN = {"bid_nn", "dmc"}


def shipped(agent: str) -> tuple[str, int | None] | None:
    """(weight file, hidden width for its loader, or None) of the network `agent` uses without
    a file; None when this package ships none for it."""
    name = FILES.get(agent)
    if name is None or not (FOLDER / name).is_file():
        return None
    record = FOLDER / Path(name).with_suffix(".json")
    hidden = None
    if agent in TAKES_HIDDEN and record.is_file():
        hidden = json.loads(record.read_text())["network"]["hidden"]
    return str(FOLDER / name), hidden
