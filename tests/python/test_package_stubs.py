"""The typed stubs: checked against the built module by mypy's stubtest, docstrings kept equal
to the module's, and used by mypy on the package and on user code."""
import ast
import inspect
import os
import pathlib
import subprocess
import sys

import pytest

import _mirtal

pytest.importorskip("mypy")

ROOT = pathlib.Path(__file__).resolve().parents[2]
STUB = ROOT / "python" / "_mirtal.pyi"


def mypy_env():
    # The stub from the source tree, the module from wherever the tests import it.
    runtime = pathlib.Path(_mirtal.__file__).parent
    return {**os.environ, "MYPYPATH": str(ROOT / "python"),
            "PYTHONPATH": os.pathsep.join([str(runtime), *sys.path])}


def stub_methods():
    tree = ast.parse(STUB.read_text())
    env_class = next(n for n in tree.body if isinstance(n, ast.ClassDef) and n.name == "Env")
    return {n.name: ast.get_docstring(n) for n in env_class.body
            if isinstance(n, ast.FunctionDef) and n.name != "__init__"}


@pytest.mark.tool
def test_stubtest_passes_against_the_built_module(tmp_path):
    # No allowlist: a method the module drops or renames fails here.
    done = subprocess.run([sys.executable, "-m", "mypy.stubtest", "_mirtal"],
                          capture_output=True, text=True, env=mypy_env(), cwd=tmp_path)
    assert done.returncode == 0, done.stdout + done.stderr


def test_stub_docstrings_are_the_module_docstrings():
    methods = stub_methods()
    assert len(methods) == 67
    for name, doc in methods.items():
        runtime = getattr(_mirtal.Env, name)
        assert doc == inspect.cleandoc(runtime.__doc__), (
            f"{name}: the docstring in python/_mirtal.pyi is not the module's; copy it")


@pytest.mark.tool
def test_mypy_checks_the_package_and_user_code_with_the_stub(tmp_path):
    user = tmp_path / "user.py"
    user.write_text("import pathlib\n"
                    "from _mirtal import Env\n"
                    "from mirtal.pettingzoo import raw_env\n"
                    "env = Env()\n"
                    "points: list[int] = env.get_points()\n"
                    "env.load_dmc_model(pathlib.Path('dmc.bin'), hidden=16)\n"  # any path open() takes
                    "env.step('80s')\n")
    done = subprocess.run([sys.executable, "-m", "mypy", "--config-file",
                           str(ROOT / "pyproject.toml"), "--cache-dir", str(tmp_path / "cache"),
                           str(ROOT / "python" / "mirtal"), str(user)],
                          capture_output=True, text=True, env=mypy_env(), cwd=ROOT / "python")
    errors = [line for line in done.stdout.splitlines() if ": error:" in line]
    assert len(errors) == 1 and "user.py:7" in errors[0] and '"step"' in errors[0], done.stdout


@pytest.mark.tool
def test_stubtest_passes_for_the_batched_environment(tmp_path):
    done = subprocess.run([sys.executable, "-m", "mypy.stubtest", "mirtal._vec"],
                          capture_output=True, text=True, env=mypy_env(), cwd=tmp_path)
    assert done.returncode == 0, done.stdout + done.stderr
