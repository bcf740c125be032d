"""The README's quick start and the reference's examples run as written."""
import os
import pathlib
import re
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
README = ROOT / "README.md"
REFERENCE = ROOT / "docs" / "reference.md"


def test_quick_start_runs(capsys):
    text = README.read_text()
    block = re.search(r"## Quick start\n+```python\n(.*?)```", text, re.S).group(1)
    exec(compile(block, "README quick start", "exec"), {})
    printed = capsys.readouterr().out.splitlines()
    assert printed[1] in {"AS", "KS", "AH", "JH", "9H", "10D", "KC", "QC"}  # a card S holds


def package_examples():
    return re.findall(r"```python\n(.*?)```", REFERENCE.read_text(), re.S)


def test_package_examples_run():
    blocks = [block for block in package_examples() if "sb3_contrib" not in block]
    assert blocks
    for block in blocks:
        exec(compile(block, "reference example", "exec"), {})


def test_maskable_ppo_example_trains_and_predicts_a_legal_action():
    pytest.importorskip("sb3_contrib")
    (block,) = [block for block in package_examples() if "sb3_contrib" in block]
    # In an interpreter of its own: PyTorch's autograd refuses to run in a process where a
    # subinterpreter has run (as another test does). PyTorch on one thread: its default of one
    # per core only contends for a network this small.
    check = ("assert model.num_timesteps >= 2048\n"
             "assert info['action_mask'][int(action)] == 1\n")
    code = "import torch\ntorch.set_num_threads(1)\n" + block + check
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)})
    assert done.returncode == 0, done.stderr


def test_cfn_examples_read_back():
    from _mirtal import Env

    lines = re.findall(r"^    ([NESW]:\S+ \S+ \S+)$", REFERENCE.read_text(), re.M)
    assert len(lines) >= 2
    for line in lines:
        assert Env.from_cfn(line).to_cfn() == line
