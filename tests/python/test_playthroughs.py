from playthrough import GOLDEN, record


def test_golden_playthroughs_replay_unchanged():
    expected, actual = GOLDEN.read_text().splitlines(), record()
    changes, deal = [], None
    for number, (old, new) in enumerate(zip(expected, actual), 1):
        deal = old if old.startswith("deal ") else deal
        if old != new:
            was, now = old.split(), new.split()
            changes.append(f"line {number} ({deal}): {old.split()[0]} lost {[t for t in was if t not in now]}, "
                           f"gained {[t for t in now if t not in was]}")
    if len(expected) != len(actual):
        changes.append(f"{len(expected)} lines recorded, {len(actual)} played")
    assert not changes, "playthroughs changed (rewrite with playthrough.py only on purpose):\n" + \
        "\n".join(changes[:20])
