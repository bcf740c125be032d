"""The networks beside PyTorch and ONNX Runtime on one thread, batch 1, in one run: the same
models (three blocks of Linear, LayerNorm and ReLU and a linear head for the card player, H = 1024,
D = 415; the bid network, H = 512, three blocks and a dueling head, D = 108; the belief network,
H = 512, two blocks, 96 outputs, D = 330) timed in turns in each library and in the Env; and the
memory of 64 Envs holding the same card player. With --bench-nn PATH it first runs that build's
bench_nn (C++), which sets the forward pass beside a streaming read of the same bytes.

    pip install .[bench]      (torch 2.13.0, onnxruntime, onnx)
    PYTHONPATH=build/python python3 bench/bench_nn_torch.py --bench-nn build/bench/bench_nn
"""
import argparse
import os
import platform
import statistics
import subprocess
import tempfile
import time

import numpy as np
import onnxruntime
import torch
from onnx import TensorProto, helper, numpy_helper
from torch import nn

from _mirtal import Env

REPEATS, ROUNDS = 300, 3


def median_us(call, repeats=REPEATS):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        call()
        times.append((time.perf_counter() - start) * 1e6)
    return statistics.median(times)


def best_in_turns(calls):
    """The best of ROUNDS medians of each call, the calls timed in turns so that the load of the
    machine weighs on each alike."""
    best = {name: float("inf") for name in calls}
    for _ in range(ROUNDS):
        for name, call in calls.items():
            best[name] = min(best[name], median_us(call))
    return best


class Model(nn.Module):
    def __init__(self, obs_dim, hidden, layers, outputs, dueling):
        super().__init__()
        torch.manual_seed(obs_dim + layers)
        blocks = []
        for size in [obs_dim] + [hidden] * (layers - 1):
            blocks += [nn.Linear(size, hidden), nn.LayerNorm(hidden, eps=1e-5), nn.ReLU()]
        self.body = nn.Sequential(*blocks)
        self.value = nn.Linear(hidden, 1) if dueling else None
        self.head = nn.Linear(hidden, outputs)

    def forward(self, x):
        h = self.body(x)
        a = self.head(h)
        return a if self.value is None else a + self.value(h) - a.mean(dim=1, keepdim=True)

    def export(self, path):
        tensors = list(self.body.parameters())
        if self.value is not None:
            tensors += [self.value.weight, self.value.bias]
        tensors += [self.head.weight, self.head.bias]
        np.concatenate([t.detach().numpy().ravel() for t in tensors]).astype("<f4").tofile(path)

    def onnx_session(self):
        """The same model as an ONNX graph (Gemm, LayerNormalization, Relu), on one thread."""
        nodes, weights, x = [], [], "x"
        def tensor(name, value):
            weights.append(numpy_helper.from_array(value.detach().numpy(), name))
            return name
        modules = list(self.body)
        for b in range(0, len(modules), 3):
            linear, norm = modules[b], modules[b + 1]
            nodes.append(helper.make_node("Gemm", [x, tensor(f"w{b}", linear.weight), tensor(f"b{b}", linear.bias)], [f"l{b}"], transB=1))
            nodes.append(helper.make_node("LayerNormalization", [f"l{b}", tensor(f"s{b}", norm.weight), tensor(f"t{b}", norm.bias)], [f"n{b}"], epsilon=1e-5))
            nodes.append(helper.make_node("Relu", [f"n{b}"], [f"r{b}"]))
            x = f"r{b}"
        head = "y" if self.value is None else "a"
        nodes.append(helper.make_node("Gemm", [x, tensor("wh", self.head.weight), tensor("bh", self.head.bias)], [head], transB=1))
        if self.value is not None:
            nodes.append(helper.make_node("Gemm", [x, tensor("wv", self.value.weight), tensor("bv", self.value.bias)], ["v"], transB=1))
            nodes.append(helper.make_node("ReduceMean", ["a"], ["m"], axes=[1], keepdims=1))
            nodes.append(helper.make_node("Add", ["a", "v"], ["av"]))
            nodes.append(helper.make_node("Sub", ["av", "m"], ["y"]))
        inputs = [helper.make_tensor_value_info("x", TensorProto.FLOAT, [1, self.body[0].in_features])]
        outputs = [helper.make_tensor_value_info("y", TensorProto.FLOAT, [1, self.head.out_features])]
        graph = helper.make_graph(nodes, "net", inputs, outputs, weights)
        model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 17)])
        options = onnxruntime.SessionOptions()
        options.intra_op_num_threads = options.inter_op_num_threads = 1
        options.execution_mode = onnxruntime.ExecutionMode.ORT_SEQUENTIAL
        return onnxruntime.InferenceSession(model.SerializeToString(), options, providers=["CPUExecutionProvider"])


def library_calls(model, obs_dim):
    """Batch-1 forward passes of `model` in PyTorch and in ONNX Runtime, on the same input."""
    x = torch.rand(1, obs_dim)
    session, feed = model.onnx_session(), {"x": x.numpy()}
    with torch.inference_mode():
        assert np.allclose(session.run(None, feed)[0], model(x).numpy(), atol=1e-4)
    def torch_pass():
        with torch.inference_mode():
            model(x)
    return dict(zip(LIBRARIES, (torch_pass, lambda: session.run(None, feed))))


def play_position():
    env = Env()
    while env.phase() == 0:
        env.step(env.bid_improved())
    return env if env.phase() == 1 else play_position()


def resident_mb():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") / 1e6


LIBRARIES = ("PyTorch", "ONNX Runtime")


def report(title, times, ours):
    print(title)
    for name, us in times.items():
        ratio = f"  (ours / {name}: {times[ours] / us:.2f}x)" if name in LIBRARIES else ""
        print(f"  {name}: {us:.1f} us{ratio}")


def processor():
    with open("/proc/cpuinfo") as info:
        names = [line.split(":", 1)[1].strip() for line in info if line.startswith("model name")]
    return names[0] if names else platform.machine()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench-nn", help="the bench_nn of the same build, run first")
    args = parser.parse_args()
    print(f"{processor()}, PyTorch {torch.__version__}, "
          f"ONNX Runtime {onnxruntime.__version__}, one thread, batch 1, best of {ROUNDS} medians in turns")
    if args.bench_nn:
        print(subprocess.run([args.bench_nn], check=True, capture_output=True, text=True).stdout, end="")
    torch.set_num_threads(1)
    with tempfile.TemporaryDirectory() as folder:
        card = Model(415, 1024, 3, 32, False).eval()
        path = os.path.join(folder, "dmc.bin")
        card.export(path)
        # Before any other object holds the network.
        envs = [Env() for _ in range(64)]
        bare = resident_mb()
        for held in envs:
            held.load_dmc_model(path)
        loaded = resident_mb() - bare
        weights = os.path.getsize(path) / 1e6
        print(f"64 Envs loading the same card player: +{loaded:.1f} MB over 64 bare Envs "
              f"({loaded / weights:.2f}x one network's {weights:.1f} MB of weights)")
        env = play_position()
        env.load_dmc_model(path)
        calls = library_calls(card, 415)
        calls["Env, observation + forward + choice (elapsed_ms)"] = None
        times = {}
        for _ in range(ROUNDS):
            for name, call in calls.items():
                us = (statistics.median(env.action_dmc_with_stats()["elapsed_ms"] * 1000 for _ in range(REPEATS))
                      if call is None else median_us(call))
                times[name] = min(times.get(name, us), us)
        times["Env.action_dmc_with_stats() from Python"] = best_in_turns({"": env.action_dmc_with_stats})[""]
        ours = "Env, observation + forward + choice (elapsed_ms)"
        report(f"card player H=1024 D=415 ({os.path.getsize(path) / 1e6:.1f} MB):", times, ours)

        bid = Model(108, 512, 3, 43, True).eval()
        bid_path = os.path.join(folder, "bid.bin")
        bid.export(bid_path)
        bidder = Env()
        bidder.load_bid_model(bid_path, hidden=512)
        calls = library_calls(bid, 108)
        calls["Env.action_bid_nn() from Python"] = bidder.action_bid_nn
        report("bid network H=512, 3 blocks, dueling, D=108:", best_in_turns(calls), "Env.action_bid_nn() from Python")

        belief = Model(330, 512, 2, 96, False).eval()
        belief_path = os.path.join(folder, "belief.bin")
        belief.export(belief_path)
        believer = play_position()
        believer.load_belief_net(belief_path)
        believer.dede_init()
        calls = library_calls(belief, 330)
        ours = "Env.get_belief_weights() from Python (two tables of 4 x 32 floats)"
        calls[ours] = lambda: believer.get_belief_weights(believer.current_player())
        report("belief network H=512, 2 blocks, D=330, K=3:", best_in_turns(calls), ours)



if __name__ == "__main__":
    main()
