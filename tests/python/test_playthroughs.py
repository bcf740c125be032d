import difflib

from playthrough import GOLDEN, record


def test_golden_playthroughs_replay_unchanged():
    expected, actual = GOLDEN.read_text(), record()
    if actual != expected:
        diff = difflib.unified_diff(expected.splitlines(), actual.splitlines(), lineterm="", n=1)
        raise AssertionError("playthroughs changed:\n" + "\n".join(list(diff)[:40]))
