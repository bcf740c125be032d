"""The card player's network beside PyTorch on one thread, in one run: the same model (H = 1024,
D = 415, three blocks of Linear, LayerNorm and ReLU, a linear head) timed in torch, in the Env
(action_dmc_with_stats: observation, forward pass and choice); then the bidder's methods per call
from Python. bench_nn (C++) sets the forward pass beside a read of the same bytes.

    python3 bench/bench_nn_torch.py      (needs torch: pip install torch==2.13.0)
"""
import os
import statistics
import tempfile
import time

import numpy as np
import torch
from torch import nn

from _mirtal import Env

HIDDEN, OBS_DIM, REPEATS = 1024, 415, 400


def median_us(call, repeats=REPEATS):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        call()
        times.append((time.perf_counter() - start) * 1e6)
    return statistics.median(times)


def model(obs_dim, hidden, layers, outputs, dueling):
    torch.manual_seed(obs_dim + layers)
    blocks = []
    for size in [obs_dim] + [hidden] * (layers - 1):
        blocks += [nn.Linear(size, hidden), nn.LayerNorm(hidden, eps=1e-5), nn.ReLU()]
    body = nn.Sequential(*blocks)
    value = nn.Linear(hidden, 1) if dueling else None
    head = nn.Linear(hidden, outputs)
    return body, value, head


def export(path, body, value, head):
    tensors = [p for p in body.parameters()]
    if value is not None:
        tensors += [value.weight, value.bias]
    tensors += [head.weight, head.bias]
    np.concatenate([t.detach().numpy().ravel() for t in tensors]).astype("<f4").tofile(path)


def play_position(seed):
    env = Env()
    while env.phase() == 0:
        env.step(env.bid_improved())
    return env if env.phase() == 1 else play_position(seed + 1)


def main():
    torch.set_num_threads(1)
    body, value, head = model(OBS_DIM, HIDDEN, 3, 32, False)
    net = nn.Sequential(body, head).eval()
    x = torch.rand(1, OBS_DIM)
    with torch.inference_mode():
        for _ in range(20):
            net(x)
        torch_us = median_us(lambda: net(x))

    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "dmc.bin")
        export(path, body, None, head)
        megabytes = os.path.getsize(path) / 1e6
        env = play_position(0)
        env.load_dmc_model(path)
        for _ in range(20):
            env.action_dmc_with_stats()
        inside = statistics.median(env.action_dmc_with_stats()["elapsed_ms"] * 1000 for _ in range(REPEATS))
        call_us = median_us(env.action_dmc_with_stats)

        print(f"card player H={HIDDEN} D={OBS_DIM} ({megabytes:.1f} MB), batch 1, one thread, medians:")
        print(f"  PyTorch {torch.__version__} forward: {torch_us:.1f} us")
        print(f"  Env, observation + forward + choice (elapsed_ms): {inside:.1f} us"
              f"  ({torch_us / inside:.2f}x faster than PyTorch)")
        print(f"  Env.action_dmc_with_stats() per call from Python: {call_us:.1f} us")

        bid_path = os.path.join(folder, "bid.bin")
        export(bid_path, *model(108, 512, 3, 43, True))
        bidder = Env()
        bidder.load_bid_model(bid_path, hidden=512)
        print("per call from Python, medians:")
        print(f"  action_bid_nn (H=512, 3 blocks, dueling, D=108): {median_us(bidder.action_bid_nn):.1f} us")
        print(f"  bid_a_dd with the same network: {median_us(bidder.bid_a_dd):.1f} us")


if __name__ == "__main__":
    main()
