"""Plays one whole deal and prints the auction, the tricks, the score and the CFN line.

    python3 examples/play_deal.py            # the system's own agents bid and play
    python3 examples/play_deal.py --random   # uniformly random legal actions
"""
import sys

from _mirtal import Env

SEATS = "NESW"


def card_player(env):
    """The strongest card player available: the double-dummy solver, else the heuristic."""
    for name in ("action_oracle_dd", "action_heuristic_play"):
        if hasattr(env, name):
            return getattr(env, name)
    return env.action_random


def main():
    random_play = "--random" in sys.argv[1:]
    env = Env()
    while True:
        env.reset()
        print("Deal", env.to_cfn())
        auction = []
        while env.phase() == 0:
            seat = env.current_player()
            action = env.action_random() if random_play else env.bid_improved()
            auction.append(f"{SEATS[seat]} {Env.action_name(action, 0)}")
            env.step(action)
        print("Auction:", ", ".join(auction))
        if env.get_contract()["value"]:
            break
        print("All four passed; dealing again.\n")

    contract = env.get_contract()
    coinche = ["", " coinched", " surcoinched"][contract["coinche"]]
    print(f"Contract: {contract['value']} {'SHDC'[contract['trump']]} by {['NS', 'EW'][contract['team']]}{coinche}")
    play = env.action_random if random_play else card_player(env)
    trick = []
    while not env.is_terminal():
        seat = env.current_player()
        card = play()
        trick.append(f"{SEATS[seat]} {Env.card_name(card)}")
        env.step(card)
        if len(trick) == 4:
            print(f"Trick {sum(env.get_tricks_won())}: {', '.join(trick)}  -> {SEATS[env.current_player()] if not env.is_terminal() else 'end'}")
            trick = []
    points, tricks, score = env.get_points(), env.get_tricks_won(), env.rewards()
    print(f"Card points NS {points[0]} EW {points[1]}; tricks NS {tricks[0]} EW {tricks[1]}")
    print(f"Score NS {score[0]:.0f} EW {score[1]:.0f}")
    print("CFN", env.to_cfn())


if __name__ == "__main__":
    main()
