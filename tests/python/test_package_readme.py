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


def test_package_examples_run():
    text = README.read_text()
    section = text[text.index("## The `mirtal` package"):text.index("## Reference")]
    blocks = re.findall(r"```python\n(.*?)```", section, re.S)
    assert blocks
    for block in blocks:
        exec(compile(block, "README package example", "exec"), {})


def test_cfn_examples_read_back():
    from _mirtal import Env

    lines = re.findall(r"^    ([NESW]:\S+ \S+ \S+)$", README.read_text(), re.M)
    assert len(lines) >= 2
    for line in lines:
        assert Env.from_cfn(line).to_cfn() == line
