"""`mirtal train bid|belief|dmc`: make the data (in processes or on Ray workers), train, export
the weight file and check it against PyTorch in the engine, write what made it beside it.

A run lives in one folder (--out): its data shards, its checkpoint and its exports. Running the
same command again resumes it: shards already there and steps already taken are kept.
"""
from __future__ import annotations

import argparse
import json
import shlex
import sys
import time
from pathlib import Path

import numpy as np

from ..arguments import UsageError
from ..arguments import positive as _positive


class TorchMissing(UsageError):
    """PyTorch is not installed."""


def add_commands(commands) -> None:
    train = commands.add_parser(
        "train", help="train a network (bid, belief or dmc; needs PyTorch)",
        description="Train one of the three networks and export its weight file. Needs the "
        "optional extra: pip install 'mirtal[torch]'. Running a command again with the same "
        "--out resumes it.")
    kinds = train.add_subparsers(dest="network", metavar="NETWORK", required=True)
    for name, summary in (("bid", "the bid network, on roll-out values of every legal call"),
                          ("belief", "the belief network, on deals played by dede"),
                          ("dmc", "the card player, on roll-out values of every legal card, "
                           "then by self-play (Deep Monte Carlo)")):
        sub = kinds.add_parser(name, help=summary, description=summary)
        sub.add_argument("--out", type=Path, default=Path(f"mirtal-train-{name}"),
                         help="the run's folder (default mirtal-train-%(prog)s)")
        sub.add_argument("--seed", type=int, default=0)
        sub.add_argument("--threads", type=_positive, default=2, help="PyTorch threads")
        sub.add_argument("--quiet", action="store_true", help="no progress bar")
        sub.add_argument("--plot", action="store_true",
                         help="the learning curve as curve.png (needs matplotlib)")
        sub.add_argument("--check", type=int, default=300, metavar="N",
                         help="positions compared between the engine and PyTorch (default 300)")
        sub.add_argument("--jobs", type=_positive, default=1,
                         help="data processes, or Ray tasks at a time with --ray")
        sub.add_argument("--ray", nargs="?", const="", metavar="ADDRESS",
                         help="make the data on Ray workers: the cluster at ADDRESS, or a local "
                         "instance without one (needs ray)")
        sub.add_argument("--steps", type=_positive, default=20_000,
                         help="gradient steps on the data")
        sub.add_argument("--batch", type=_positive, default=1024 if name != "belief" else 512)
        sub.add_argument("--lr", type=float, default=1e-3)
        sub.add_argument("--extra-data", type=Path, action="append", default=[], metavar="RUN",
                         help="train also on the data of an earlier run's folder (repeatable)")
        sub.add_argument("--start", type=Path, metavar="CHECKPOINT",
                         help="start from the network of an earlier run's checkpoint.pt")
        if name == "dmc":
            sub.add_argument("--rollout-deals", type=int, default=60_000, metavar="N",
                             help="first regress the network on the roll-out values of every "
                             "legal card at the cards of N heuristic deals (default 60000; 0: "
                             "none)")
            sub.add_argument("--behaviour", default="heuristic",
                             help="the card player whose cards are labelled: heuristic, or "
                             "dmc:FILE[:HIDDEN] (dmc alone: the shipped network)")
            sub.add_argument("--deals", type=int, default=0,
                             help="then self-play deals from there (default 0: none)")
            sub.add_argument("--hidden", type=_positive, default=256)
            sub.add_argument("--slots", type=_positive, default=256,
                             help="deals played side by side")
            sub.add_argument("--epsilon", type=float, default=0.03,
                             help="share of random cards")
            continue
        sub.add_argument("--deals", type=_positive, default=100_000 if name == "bid" else 2_000,
                         help="deals of data (default %(default)s)")
        if name == "bid":
            sub.add_argument("--obs-size", type=int, choices=(108, 110, 113, 117), default=117)
            sub.add_argument("--hidden", type=_positive, default=256)
            sub.add_argument("--layers", type=int, choices=(2, 3, 4), default=3)
            sub.add_argument("--behaviour", default="improved",
                             help="the bidder whose decisions are labelled: a rule-based "
                             "bidder, or bid_nn:FILE")
            sub.add_argument("--rollout-bidder", default="improved")
            sub.add_argument("--rollout-player", default="heuristic",
                             help="the card player of the roll-outs: heuristic (reads every "
                             "hand), another rule-based player, dmc[:FILE[:HIDDEN]] (the card "
                             "network; dmc alone: the shipped one) or dede:N (IS-DD at N "
                             "worlds a card)")
        else:
            sub.add_argument("--obs-size", type=int, choices=(330, 304), default=330)
            sub.add_argument("--player-ms", type=int, default=3,
                             help="budget of the dede that plays the deals")
            sub.add_argument("--belief-net", default="",
                             help="a belief network for that dede (its data then comes from "
                             "dede_nn)")
            sub.add_argument("--bidder", default="improved",
                             help="the bidder of the deals' auctions: a rule-based bidder, or "
                             "bid_nn[:FILE[:HIDDEN]] (bid_nn alone: the shipped network); the "
                             "network reads the auction, so train it on the auctions it will "
                             "see")


def _torch_modules():
    try:
        import torch  # noqa: F401
    except ImportError:
        raise TorchMissing("PyTorch is not installed: pip install 'mirtal[torch]'") from None
    from . import belief, bid, data, dmc, loop, nets

    return belief, bid, data, dmc, loop, nets


def _data(options, data, recipe, deals: int, folder: Path) -> dict:
    shards = max(1, -(-deals // recipe.deals_per_shard))
    started, samples = time.monotonic(), [0]

    def progress(done: int, count: int) -> None:
        samples[0] += count
        if not options.quiet:
            rate = samples[0] / max(time.monotonic() - started, 1e-9)
            print(f"\rdata: {done}/{shards} shards, {rate:,.0f} samples/s   ", end="",
                  file=sys.stderr, flush=True)

    data.generate(recipe, folder / "data", shards, options.jobs, options.ray, progress)
    if not options.quiet:
        print(file=sys.stderr)
    # Earlier runs' data first: the held-out share stays the last shards of this run's own.
    parts = [data.load(run / "data") for run in options.extra_data]
    parts.append(data.load(folder / "data", shards))
    return {key: np.concatenate([part[key] for part in parts]) for key in parts[-1]}


def _start(options, model) -> None:
    """The network of `--start`'s checkpoint in `model`."""
    if options.start is not None:
        import torch

        model.load_state_dict(torch.load(options.start, weights_only=True)["model"])


def _behaviour(choice: str) -> str:
    """A bidder name as the bid and belief data take it: a rule-based bidder, or
    bid_nn:FILE[:HIDDEN] (the shipped network for bid_nn alone)."""
    from .. import agents

    try:
        info, weights = agents.lookup(choice, "bidder")
    except agents.AgentError as error:
        raise UsageError(str(error)) from None
    return f"{info.name}:{weights}" if weights else info.name


def _card_behaviour(choice: str) -> str:
    """heuristic, or dmc:FILE[:HIDDEN] (the shipped network for dmc alone)."""
    from .. import agents

    if choice == "heuristic":
        return choice
    try:
        info, weights = agents.lookup(choice, "player")
    except agents.AgentError as error:
        raise UsageError(str(error)) from None
    if info.name != "dmc":
        raise UsageError(f"the card data follow heuristic or dmc, not {info.name}")
    return f"dmc:{weights}"


def _rollout_player(choice: str) -> str:
    """A roll-out card player as the bid data take it: dmc[:FILE[:HIDDEN]] made dmc:FILE, others
    as given (the engine checks them)."""
    return _card_behaviour(choice) if choice.partition(":")[0] == "dmc" else choice


def run(options: argparse.Namespace, argv: list[str]) -> None:
    belief, bid, data, dmc, loop, nets = _torch_modules()
    out: Path = options.out
    out.mkdir(parents=True, exist_ok=True)
    started = time.monotonic()
    schedule = loop.Schedule(steps=options.steps, batch=options.batch, lr=options.lr,
                             threads=options.threads, seed=options.seed,
                             checkpoint_every=max(1, options.steps // 20))
    if options.network == "dmc":
        model, curve = dmc.make_model(options.hidden), []
        _start(options, model)
        if options.rollout_deals > 0:  # in a folder of its own: its checkpoint is not self-play's
            recipe = data.CardData(options.seed, behaviour=_card_behaviour(options.behaviour))
            curve = dmc.pretrain(
                model, _data(options, data, recipe, options.rollout_deals, out / "rollouts"),
                schedule, out / "rollouts", options.quiet)
        elif options.deals <= 0:
            raise UsageError("nothing to train: give --deals or --rollout-deals")
        if options.deals > 0:
            play = dmc.DmcSchedule(deals=options.deals, slots=options.slots,
                                   hidden=options.hidden, epsilon=options.epsilon,
                                   threads=options.threads, seed=options.seed,
                                   checkpoint_every=max(1000, options.deals // 20))
            model, curve = dmc.train(play, out, options.quiet, model)
        keys = ["vs_heuristic", "vs_random"] if options.deals > 0 else ["held_out_regret"]
        module, scale = dmc, dmc.SCALE
    elif options.network == "bid":
        recipe = data.BidData(options.seed, obs_size=options.obs_size,
                            behaviour=_behaviour(options.behaviour),
                            rollout_bidder=options.rollout_bidder,
                            rollout_player=_rollout_player(options.rollout_player))
        model = bid.make_model(options.obs_size, options.hidden, options.layers)
        _start(options, model)
        curve = bid.train(model, _data(options, data, recipe, options.deals, out), schedule, out,
                          options.quiet)
        module, scale, keys = bid, bid.SCALE, ["held_out_regret"]
    else:
        recipe = data.BeliefData(options.seed, obs_size=options.obs_size,
                                 player_ms=options.player_ms, bidder=_behaviour(options.bidder),
                                 belief_net=options.belief_net)
        model = belief.make_model(options.obs_size)
        _start(options, model)
        curve = belief.train(model, _data(options, data, recipe, options.deals, out), schedule, out,
                             options.quiet)
        module, scale, keys = belief, 1.0, ["held_out_logloss", "allowed_uniform_logloss"]
    weights = out / f"{options.network}.bin"
    nets.export(model, weights, scale)
    difference = module.check_export(model, weights, options.check, options.seed)
    record = {"command": "mirtal " + " ".join(shlex.quote(arg) for arg in argv),
              "seed": options.seed, "network": model.shape, "seconds": time.monotonic() - started,
              "export_max_difference": difference, "figures": curve[-1] if curve else {}}
    (out / f"{options.network}.json").write_text(json.dumps(record, indent=1) + "\n")
    if options.plot and not loop.plot_curve(curve, out / "curve.png", keys):
        print("note: no curve.png: matplotlib is not installed", file=sys.stderr)
    print(f"wrote {weights} ({weights.stat().st_size:,} bytes); engine against PyTorch: largest "
          f"difference {difference:.3g} over {options.check} positions")
    for key, value in record["figures"].items():
        print(f"  {key}: {value:.4g}" if isinstance(value, float) else f"  {key}: {value}")
