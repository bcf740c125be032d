"""Duplicate matches on Ray: the figures of the local arena for the same seed, whatever the
number of workers and the batches; the command line's --ray; a clear refusal without Ray."""
import json
import sys

import pytest

from mirtal import arena, distributed
from mirtal.cli import main

MATCH = arena.Match("random", "heuristic", deals=30, seed=21)


def figures(summary):
    return {key: value for key, value in summary.as_dict().items() if key != "seconds"}


# Four processors in the local instance: six workers share them.
@pytest.mark.parametrize("workers,batch", [(1, None), (3, 4), (6, 1)])
def test_ray_gives_the_local_figures(local_ray, workers, batch):
    done = []
    summary = distributed.run(MATCH, workers, batch=batch,
                              progress=lambda pairs, seconds: done.append(pairs))
    assert figures(summary) == figures(arena.run(MATCH))
    assert done[-1] == MATCH.deals and done == sorted(done)


def test_arena_command_on_ray(local_ray, tmp_path, capsys):
    argv = ["arena", "random", "heuristic", "--deals", "12", "--seed", "4", "--quiet", "--json"]
    assert main([*argv, str(tmp_path / "local.json")]) == 0
    assert main([*argv, str(tmp_path / "ray.json"), "--jobs", "2", "--ray"]) == 0
    local, on_ray = (json.loads((tmp_path / name).read_text()) for name in ("local.json", "ray.json"))
    for result in (local, on_ray):
        del result["seconds"]
    assert local == on_ray
    assert "A - B:" in capsys.readouterr().out


def test_without_ray_the_command_says_so(monkeypatch, capsys):
    monkeypatch.setitem(sys.modules, "ray", None)  # import ray now fails
    assert main(["arena", "random", "heuristic", "--deals", "2", "--quiet", "--ray"]) == 2
    assert "Ray is not installed" in capsys.readouterr().err
