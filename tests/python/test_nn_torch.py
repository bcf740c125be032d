"""The networks against PyTorch: the same layers (nn.Linear, nn.LayerNorm, ReLU, both heads) built
in torch, exported in file order, loaded by the Env and compared output by output. Skipped where
torch is not installed."""
import numpy as np
import pytest

from conftest import BIDDING, seeded_env
from nn_files import write_floats

torch = pytest.importorskip("torch")
nn = torch.nn


class Network(nn.Module):
    def __init__(self, obs_dim, hidden, layers, outputs, dueling, seed):
        super().__init__()
        torch.manual_seed(seed)
        sizes = [obs_dim] + [hidden] * layers
        self.blocks = nn.ModuleList(
            nn.ModuleList([nn.Linear(a, b), nn.LayerNorm(b, eps=1e-5)]) for a, b in zip(sizes, sizes[1:]))
        for _, norm in self.blocks:  # away from the initial ones and zeros, so that both count
            nn.init.uniform_(norm.weight, 0.5, 1.5)
            nn.init.uniform_(norm.bias, -0.5, 0.5)
        self.dueling = dueling
        self.value = nn.Linear(hidden, 1) if dueling else None
        self.head = nn.Linear(hidden, outputs)

    def forward(self, x):
        for linear, norm in self.blocks:
            x = torch.relu(norm(linear(x)))
        out = self.head(x)
        return out + self.value(x) - out.mean() if self.dueling else out

    def export(self, path):
        """Parameters in the order the forward pass uses them; a dueling head's value first."""
        tensors = [t for linear, norm in self.blocks for t in (linear.weight, linear.bias, norm.weight, norm.bias)]
        if self.dueling:
            tensors += [self.value.weight, self.value.bias]
        tensors += [self.head.weight, self.head.bias]
        write_floats(path, np.concatenate([t.detach().numpy().ravel() for t in tensors]))
        return path

    def outputs(self, observation):
        with torch.no_grad():
            return self(torch.tensor(observation, dtype=torch.float32)).numpy()


def bid_input(env, obs_dim):
    """The bid observation of each network size: neutral match features, then belote flags."""
    obs = env.get_bid_observation()
    extra = {108: [], 110: [0, 0], 113: [0, 0, 0.5, 1, 0], 117: [0, 0, 0.5, 1, 0]}[obs_dim]
    if obs_dim == 117:
        hand = set(env.get_hands()[env.current_player()])
        extra += [float({8 * s + 4, 8 * s + 5} <= hand) for s in range(4)]
    return obs + extra


@pytest.mark.parametrize("obs_dim, layers, dueling", [
    (108, 2, False), (110, 3, True), (113, 4, False), (117, 2, True),
])
def test_bid_network_matches_torch(tmp_path, obs_dim, layers, dueling):
    model = Network(obs_dim, 40, layers, 43, dueling, seed=obs_dim)
    env = seeded_env(obs_dim)
    env.load_bid_model(model.export(tmp_path / "bid"), hidden=40)
    steps = 0
    while env.phase() == BIDDING:
        expected = model.outputs(bid_input(env, obs_dim))
        stats = env.action_bid_nn()
        for action, q in stats["q_values"]:
            assert abs(q - expected[action]) <= 1e-4, (action, q, expected[action])
        env.step(stats["best_action"])
        steps += 1
    assert steps >= 4


@pytest.mark.parametrize("obs_dim, dueling", [(415, False), (415, True), (372, False)])
def test_card_player_matches_torch(tmp_path, obs_dim, dueling):
    model = Network(obs_dim, 72, 3, 32, dueling, seed=obs_dim + dueling)
    env = seeded_env(7)
    while env.phase() == BIDDING:
        env.step(env.bid_improved())
    env.load_dmc_model(model.export(tmp_path / "dmc"), hidden=72)
    while not env.is_terminal():
        expected = model.outputs(env.get_observation()[:obs_dim])
        stats = env.action_dmc_with_stats()
        for card, q in stats["q_values"]:
            assert abs(q - expected[card]) <= 1e-4, (card, q, expected[card])
        env.step(stats["best_action"])
