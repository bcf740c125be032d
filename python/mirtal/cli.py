"""The `mirtal` command: arena, play, solve, show, agents, match, serve and train.

Exit codes: 0 success, 1 a run that failed, 2 bad arguments (an unknown agent, a bad CFN line:
the notation's own error is shown).
"""
from __future__ import annotations

import argparse
import dataclasses
import json
import os
import signal
import sys
import traceback

import _mirtal

from . import (
    agents,
    analysis,
    arena,
    cards,
    deal,
    distributed,
    record,
    seeding,
    table,
    terminal,
    text,
    viewer,
)
from . import match as target_match
from .arguments import UsageError, whole_number
from .arguments import positive as _positive
from .train import cli as train_cli

USAGE_ERROR, RUN_FAILED = 2, 1
TERMINATED = 128 + signal.SIGTERM  # the shell's code for a command ended by SIGTERM


class Terminated(Exception):
    """SIGTERM, raised where the command runs so that it cleans up (its worker processes)."""


def _terminate(signum: int, frame: object) -> None:
    raise Terminated


def _budget(value: str) -> int:
    budget = whole_number(value)
    if not 0 <= budget < 1 << 32:
        raise argparse.ArgumentTypeError("the budget is 0..4294967295 ms")
    return budget


def _worlds(value: str) -> int:
    worlds = whole_number(value)
    if not 1 <= worlds <= agents.MAX_WORLDS:
        raise argparse.ArgumentTypeError(f"worlds is 1..{agents.MAX_WORLDS}")
    return worlds


def _add_worlds_option(command: argparse.ArgumentParser) -> None:
    command.add_argument(
        "--worlds", type=_worlds, metavar="N",
        help="worlds per card of the sampling searches (naive_ismcts, smart_ismcts, dede): "
        "reproducible on any machine; the default when no --budget is given (dede 10, the "
        "tree searches 400). With --budget alone they search against the clock")


def _agent_list(kind: str) -> str:
    table = agents.PLAYERS if kind == "player" else agents.BIDDERS
    return "\n".join("  " + agents.describe(info) for info in table.values())


def parser() -> argparse.ArgumentParser:
    top = argparse.ArgumentParser(
        prog="mirtal", description="Belote Contr\u00e9e (coinche): matches between agents, "
        "transcripts, double-dummy analysis and a deal viewer.",
        epilog="`mirtal agents` lists the agents; those marked [sees all hands] read every hand.")
    commands = top.add_subparsers(dest="command", metavar="COMMAND")

    run = commands.add_parser(
        "arena", help="a duplicate match between two card players",
        description="Each deal is played twice, the sides swapping seats, on the same seed. "
        "Without arguments: the strongest fair player of this build against the heuristic one.")
    run.add_argument("a", nargs="?", help="side A's card player (default: the strongest fair one)")
    run.add_argument("b", nargs="?", default="heuristic", help="side B's card player")
    run.add_argument("--deals", type=_positive, default=100, help="deal pairs (default 100)")
    run.add_argument("--seed", type=int, default=0)
    run.add_argument("--bidder", help="bidder of every seat (default: the strongest one)")
    run.add_argument("--bidder-a", help="side A's bidder (default --bidder)")
    run.add_argument("--bidder-b", help="side B's bidder (default --bidder)")
    run.add_argument("--budget", type=_budget, help="search budget in ms (default "
                     f"{agents.DEFAULT_BUDGET_MS})")
    run.add_argument("--jobs", type=_positive, default=1,
                     help="processes, or Ray workers with --ray (same results)")
    run.add_argument("--ray", nargs="?", const="", metavar="ADDRESS",
                     help="spread the deal pairs over Ray workers: the cluster at ADDRESS, or a "
                     "local instance without one (needs ray)")
    run.add_argument("--plot", metavar="FILE", help="PNG of the score differences")
    run.add_argument("--json", metavar="FILE", help="the summary as JSON")
    run.add_argument("--quiet", action="store_true", help="no progress bar")
    _arena_record_options(run)
    _add_worlds_option(run)

    play = commands.add_parser("play", help="one deal as a readable transcript")
    play.add_argument("--ns", help="NS card player (default heuristic; with --human, the "
                      "strongest fair one)")
    play.add_argument("--ew", help="EW card player (as --ns)")
    play.add_argument("--bidder", help="bidder of every seat (default: the strongest one)")
    play.add_argument("--budget", type=_budget)
    play.add_argument("--seed", type=int, help="deal seed (default: a random one, printed)")
    _table_options(play)
    _add_worlds_option(play)

    solve = commands.add_parser(
        "solve", help="double-dummy table of a CFN position",
        description="From a deal's start (bidding): NS/EW points under each trump. From a "
        "position in play: the value of each legal card.")
    solve.add_argument("cfn")

    show = commands.add_parser("show", help="a CFN position as a four-hand diagram, or a saved "
                               "game record")
    show.add_argument("cfn", help="a CFN line, or a record file (mirtal play --save)")
    show.add_argument("--html", metavar="FILE",
                      help="a self-contained page stepping through the deal card by card with "
                      "the double-dummy value of each card")
    show.add_argument("--deal", type=_positive, metavar="N",
                      help="of a match record, deal N (default: the last one)")

    listing = commands.add_parser("agents", help="the agents, what they see and their cost")
    listing.add_argument("--markdown", action="store_true",
                         help="as the tables of docs/reference.md")
    _match_command(commands)
    _serve_command(commands)
    train_cli.add_commands(commands)
    return top


def _position(cfn: str) -> _mirtal.Env:
    try:
        return _mirtal.Env.from_cfn(cfn)
    except ValueError as error:
        raise UsageError(str(error)) from None


def run_arena(options: argparse.Namespace) -> None:
    options.bidder = options.bidder or agents.strongest_bidder()
    if options.target is not None:
        return run_duplicate_matches(options)
    a = options.a or agents.strongest_fair_player()
    for choice in (a, options.b):
        agents.lookup(choice, "player")
    bidder_a, bidder_b = options.bidder_a or options.bidder, options.bidder_b or options.bidder
    for choice in (bidder_a, bidder_b):
        agents.lookup(choice, "bidder")
    _check_outputs(options)
    match = arena.Match(a, options.b, options.deals, options.seed, bidder_a, options.budget,
                        worlds=options.worlds,
                        bidder_b=bidder_b if bidder_b != bidder_a else None)
    progress = None if options.quiet else arena.progress_bar(match.deals)
    if options.save_deals:
        match = _keeping_deals(match, options)
    if options.ray is None:
        summary = arena.run(match, options.jobs, progress, _deal_saver(options, match))
    else:
        try:
            summary = distributed.run(match, options.jobs, options.ray or None, progress)
        except distributed.RayMissing as error:
            raise UsageError(str(error)) from None
    print(arena.table(summary))
    if options.json:
        with open(options.json, "w") as out:
            json.dump(summary.as_dict(), out, indent=1, allow_nan=False)
    if options.plot:
        arena.plot(summary, options.plot)


def _check_outputs(options: argparse.Namespace) -> None:
    """The files a match writes at its end, checked before its first deal: the extra --plot
    needs, and that each path can be written."""
    if options.plot:
        try:
            import matplotlib  # noqa: F401
        except ImportError:
            raise UsageError("--plot needs matplotlib: pip install 'mirtal[plot]'") from None
    for flag, path in (("--plot", options.plot), ("--json", options.json)):
        if path and not _writable(path):
            raise UsageError(f"{flag} {path}: cannot write there (check the folder exists and "
                             "is writable)")


def _writable(path: str) -> bool:
    if os.path.isdir(path):
        return False
    if os.path.exists(path):
        return os.access(path, os.W_OK)
    return os.access(os.path.dirname(os.path.abspath(path)), os.W_OK | os.X_OK)


def run_play(options: argparse.Namespace) -> None:
    seed = seeding.fresh_seed() if options.seed is None else options.seed
    bidder = options.bidder = options.bidder or agents.strongest_bidder()
    if options.human or options.target:
        return run_table(options, seed)
    options.ns, options.ew = options.ns or "heuristic", options.ew or "heuristic"
    ns = agents.make_seat(options.ns, options.bidder, options.budget, options.worlds)
    ew = agents.make_seat(options.ew, options.bidder, options.budget, options.worlds)
    played = deal.play(_mirtal.Env(), [ns, ew, ns, ew], seeding.derive(seed, "deal", 0))
    header = f"seed {seed}; " + "; ".join(
        f"{team}: {agents.marked(who)} (bidder {bidder})"
        for team, who in (("NS", options.ns), ("EW", options.ew)))
    print(text.transcript(played, header))
    if options.save:
        seats = [record.seat_info(p, options.bidder, options.budget)
                 for p in (options.ns, options.ew, options.ns, options.ew)]
        _save(record.of_played(played, seats), options.save)


def run_solve(options: argparse.Namespace) -> None:
    env = _position(options.cfn)
    phase = env.phase()
    if phase == deal.DONE:
        raise UsageError("the deal is over: nothing to solve")
    if phase == deal.BIDDING:
        print("double-dummy trick points from the first lead, per trump:")
        print("trump     NS   EW")
        for suit, (ns, ew) in zip(cards.SUIT_NAMES, _solving(analysis.trump_table, env)):
            print(f"{suit:<8} {ns:>3}  {ew:>3}")
        return
    seat = env.current_player()
    _solving(lambda position: position.action_oracle_dd(), env)  # refuses unplayable hands
    values = _solving(analysis.DdValues().card_values, env)
    print(f"{cards.SEATS[seat]} to play; double-dummy trick points at the end of the deal:")
    print("card   NS   EW")
    for card, (ns, ew) in values.items():
        print(f"{cards.card(card):<4} {ns:>4} {ew:>4}")


def _solving(solve, env: _mirtal.Env):
    try:
        return solve(env)
    except ValueError as error:  # hands that cannot be played to the end
        raise UsageError(str(error)) from None


def run_show(options: argparse.Namespace) -> None:
    if os.path.isfile(options.cfn):
        return run_show_record(options)
    env = _position(options.cfn)
    print(text.position(env))
    if options.html:
        page = _solving(viewer.page, options.cfn)
        with open(options.html, "w", encoding="utf-8") as out:
            out.write(page)
        print(f"wrote {options.html}")


def run_agents(options: argparse.Namespace) -> None:
    if options.markdown:
        print(agents.markdown_table("player") + "\n\n" + agents.markdown_table("bidder"))
        return
    print("card players:\n" + _agent_list("player"))
    print("bidders:\n" + _agent_list("bidder"))


# -- game records, matches to a target score, the person's table -------------------------------

def _target(value: str) -> int:
    target = whole_number(value)
    if not 1 <= target <= 100_000:
        raise argparse.ArgumentTypeError("the target is 1..100000 points (1000, 1500, 2000...)")
    return target


def _table_options(play: argparse.ArgumentParser) -> None:
    play.add_argument("--human", metavar="SEAT", help="you hold SEAT (N, E, S, W) or a team (NS, "
                      "EW) against the agents, typing calls and cards")
    play.add_argument("--target", type=_target, metavar="POINTS",
                      help="a match to POINTS (1000, 1500, 2000) instead of one deal")
    play.add_argument("--save", metavar="FILE", help="the game record (JSON), for mirtal show; "
                      "with --human, quit saves it too (default mirtal-SEED.json)")


def _arena_record_options(run: argparse.ArgumentParser) -> None:
    run.add_argument("--save-deals", metavar="DIR", help="a game record of every deal in DIR")
    run.add_argument("--target", type=_target, metavar="POINTS",
                     help="duplicate matches to POINTS instead of single deals: each match "
                     "twice on the same seeds, the sides swapping seats")
    run.add_argument("--matches", type=_positive, default=10,
                     help="match pairs with --target (default 10)")


def _match_command(commands) -> None:
    play = commands.add_parser(
        "match", help="a match to a target score between two card players",
        description="Deals follow one another, the dealer moving one seat each deal, until a "
        "team has the target at the end of a deal (both: the higher score wins; level: one more "
        "deal).")
    play.add_argument("a", help="the NS card player")
    play.add_argument("b", help="the EW card player")
    play.add_argument("--target", type=_target, default=1000, help="points (default 1000)")
    play.add_argument("--seed", type=int, help="match seed (default: a random one, printed)")
    play.add_argument("--bidder", default="improved")
    play.add_argument("--budget", type=_budget)
    play.add_argument("--save", metavar="FILE", help="the match record (JSON), for mirtal show")


def _serve_command(commands) -> None:
    serve = commands.add_parser(
        "serve", help="the browser table: play against the agents in a web page",
        description="A local web server with a page where you play a seat or a team against "
        "agents, one table per browser tab. It listens on 127.0.0.1 (this machine only) unless "
        "told otherwise.")
    serve.add_argument("--port", type=int, default=8000, help="default 8000 (0: any free port)")
    serve.add_argument("--host", default="127.0.0.1",
                       help="address to listen on (default 127.0.0.1: this machine only)")
    serve.add_argument("--verbose", action="store_true", help="log every request")


def run_serve(options: argparse.Namespace) -> None:
    from . import server

    if not 0 <= options.port < 65536:
        raise UsageError("the port is 0..65535")
    try:
        server.serve(options.host, options.port, options.verbose)
    except OSError as error:
        raise UsageError(f"cannot listen on {options.host}:{options.port}: "
                         f"{error.strerror}") from None


def _save(game: record.Record, path: str) -> None:
    try:
        record.save(game, path)
    except OSError as error:
        raise UsageError(f"cannot write {path}: {error.strerror}") from None
    print(f"record saved to {path}")


def run_match(options: argparse.Namespace) -> None:
    seed = seeding.fresh_seed() if options.seed is None else options.seed
    ns = agents.make_seat(options.a, options.bidder, options.budget)
    ew = agents.make_seat(options.b, options.bidder, options.budget)
    seats = [record.seat_info(p, options.bidder, options.budget)
             for p in (options.a, options.b, options.a, options.b)]
    print(f"match to {options.target}, seed {seed}: NS {agents.marked(options.a)}, EW "
          f"{agents.marked(options.b)} (bidder {options.bidder})", flush=True)

    def each(so_far: record.MatchGame) -> None:  # a line per deal as it ends
        print(_deal_line(len(so_far.deals), so_far.deals[-1], so_far.score), flush=True)

    game = target_match.play(ns, ew, options.target, seed, seats, each=each)
    print(_match_result(game))
    if options.save:
        _save(game, options.save)


def _deal_line(number: int, dealt: record.DealGame, total: list[int]) -> str:
    env = dealt.replay()
    contract = cards.contract(env.get_contract())
    ns, ew = record.deal_score(env)
    return (f"deal {number:>3}, dealer {cards.SEATS[dealt.dealer]}: {contract:<9} "
            f"NS {ns:>3} EW {ew:>3}   match NS {total[0]:>4} EW {total[1]:>4}")


def _match_result(game: record.MatchGame) -> str:
    winner = game.winner
    return (f"{cards.TEAMS[winner]} win {max(game.score)} to {min(game.score)}"
            if winner is not None else "no winner")


def _match_lines(game: record.MatchGame) -> str:
    totals = record.running_score(game.deals)[1:]
    lines = [_deal_line(number, dealt, total)
             for number, (dealt, total) in enumerate(zip(game.deals, totals), 1)]
    return "\n".join(lines + [_match_result(game)])


def run_show_record(options: argparse.Namespace) -> None:
    """A saved deal as its transcript (or its position, unfinished); of a match, the score deal by
    deal, then one of its deals."""
    try:
        game = record.load(options.cfn)
    except OSError as error:
        raise UsageError(f"cannot read {options.cfn}: {error.strerror}") from None
    if isinstance(game, record.DealGame):
        last = game
    else:
        print(f"match to {game.target}, seed {game.seed}")
        print(_match_lines(game))
        number = options.deal or len(game.deals)
        if not game.deals:
            return
        if number > len(game.deals):
            raise UsageError(f"--deal {number}: the match has {len(game.deals)} deals")
        last = game.deals[number - 1]
        print(f"\ndeal {number}:")
    final = last.replay()
    if final.is_terminal():
        seats = "; ".join(f"{cards.SEATS[s]}: {info.player} (bidder {info.bidder})"
                          for s, info in enumerate(last.seats)) or "players not recorded"
        print(text.transcript(last.played(), f"seed {last.seed}; {seats}"))
    else:
        print(text.position(final))
    if options.html:
        page = _solving(lambda position: viewer.page(position.to_cfn()), final)
        with open(options.html, "w", encoding="utf-8") as out:
            out.write(page)
        print(f"wrote {options.html}")


def run_table(options: argparse.Namespace, seed: int) -> None:
    if not options.human:
        raise UsageError("--target without --human: use mirtal match A B --target N")
    fair = agents.strongest_fair_player()
    try:
        humans = table.human_seats(options.human)
    except table.Refused as error:
        raise UsageError(str(error)) from None
    by_team = [options.ns or fair, options.ew or fair]
    human_team = humans[0] & 1
    setup = table.Setup(options.human, by_team[1 - human_team], by_team[human_team],
                        options.bidder, options.budget, options.target, seed)
    path = options.save or f"mirtal-{seed}.json"
    print(f"seed {seed}; you: {options.human.upper()}; partner: {agents.marked(setup.partner)}; "
          f"opponents: {agents.marked(setup.opponents)} (bidder {options.bidder})")
    terminal.Terminal(table.Table(setup), path, input, sys.stdout).run()


def _keeping_deals(match: arena.Match, options: argparse.Namespace) -> arena.Match:
    if options.ray is not None:
        raise UsageError("--save-deals keeps the deals of local runs: leave out --ray")
    os.makedirs(options.save_deals, exist_ok=True)
    return dataclasses.replace(match, keep_deals=True)


def _deal_saver(options: argparse.Namespace, match: arena.Match):
    """Writes each deal pair's two records as pair-NNNNN-a-ns.json and pair-NNNNN-a-ew.json."""
    if not options.save_deals:
        return None
    a_seats = [record.seat_info(p, match.bidder, match.budget_ms)
               for p in (match.a, match.b, match.a, match.b)]
    b_seats = a_seats[1:] + a_seats[:1]

    def save(pair: arena.PairResult) -> None:
        for played, seats, name in zip(pair.played, (a_seats, b_seats), ("a-ns", "a-ew")):
            record.save(record.of_played(played, seats),
                        os.path.join(options.save_deals, f"pair-{pair.index:05d}-{name}.json"))

    return save


def run_duplicate_matches(options: argparse.Namespace) -> None:
    a = options.a or agents.strongest_fair_player()
    for choice in (a, options.b):
        agents.lookup(choice, "player")
    agents.lookup(options.bidder, "bidder")
    if options.ray is not None:
        raise UsageError("duplicate matches (--target) run in local processes: leave out --ray")
    matches = target_match.DuplicateMatches(a, options.b, options.matches, options.target,
                                            options.seed, options.bidder, options.budget)
    results = []
    for pair in target_match.pairs(matches, options.jobs):
        results.append(pair)
        if options.save_deals:
            os.makedirs(options.save_deals, exist_ok=True)
            for game, side in ((pair.first, "a-ns"), (pair.second, "a-ew")):
                record.save(game, os.path.join(options.save_deals,
                                               f"match-{pair.index:05d}-{side}.json"))
        if not options.quiet:
            print(f"match pair {pair.index + 1}/{matches.matches}: A won {pair.a_wins} of 2",
                  file=sys.stderr)
    print(target_match.summary(matches, results))


COMMANDS = {"arena": run_arena, "play": run_play, "solve": run_solve, "show": run_show,
            "agents": run_agents, "match": run_match, "serve": run_serve}


def main(argv: list[str] | None = None) -> int:
    options = parser().parse_args(argv)  # exits with 2 on bad arguments
    if options.command is None:
        parser().print_help(sys.stderr)
        return USAGE_ERROR
    previous = signal.signal(signal.SIGTERM, _terminate)
    try:
        if options.command == "train":
            train_cli.run(options, sys.argv[1:] if argv is None else argv)
        else:
            COMMANDS[options.command](options)
    except Terminated:
        print("terminated", file=sys.stderr)
        return TERMINATED
    except (UsageError, agents.AgentError, record.RecordError) as error:
        print(f"mirtal {options.command}: {error}", file=sys.stderr)
        return USAGE_ERROR
    except BrokenPipeError:  # the reader stopped early (| head): not a failure
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return 0
    except KeyboardInterrupt:
        print("interrupted", file=sys.stderr)
        return RUN_FAILED
    except Exception as error:  # a run that failed: say why, without a trace unless asked
        if os.environ.get("MIRTAL_DEBUG") == "1":
            traceback.print_exc()
        print(f"mirtal {options.command}: failed: {type(error).__name__}: {error}",
              file=sys.stderr)
        return RUN_FAILED
    finally:
        signal.signal(signal.SIGTERM, previous)
    return 0
