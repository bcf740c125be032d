"""Weight files written by the tests: float counts of each network's layout, and files of them."""
import numpy as np


def dmc_floats(obs_dim, hidden, dueling=False):
    return hidden * obs_dim + 2 * hidden * hidden + (42 if dueling else 41) * hidden + (33 if dueling else 32)


def bid_floats(obs_dim, hidden, layers=2, dueling=False):
    plain = hidden * (obs_dim + 3) + (layers - 1) * hidden * (hidden + 3) + 43 * hidden + 43
    return plain + (hidden + 1 if dueling else 0)


def belief_floats(obs_dim, classes=3):
    return 512 * obs_dim + 265216 + 16416 * classes


def write_floats(path, values):
    np.asarray(values, dtype="<f4").tofile(path)
    return path


def write_random(path, count, seed=0):
    return write_floats(path, np.random.default_rng(seed).uniform(-1.0, 1.0, count))
