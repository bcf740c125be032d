"""The README's quick start runs as written."""
import pathlib
import re

README = pathlib.Path(__file__).resolve().parents[2] / "README.md"


def test_quick_start_runs(capsys):
    text = README.read_text()
    block = re.search(r"## Quick start\n+```python\n(.*?)```", text, re.S).group(1)
    exec(compile(block, "README quick start", "exec"), {})
    printed = capsys.readouterr().out.splitlines()
    assert printed[1] in {"AS", "KS", "AH", "JH", "9H", "10D", "KC", "QC"}  # a card S holds
