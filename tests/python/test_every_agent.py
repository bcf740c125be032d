"""Every agent, bidder or card player, on seeded deals: where it decides, it answers a legal action
(the same one when asked again, unless it draws at random); elsewhere it refuses with its own error,
or, for a bidder, answers a pass or a legal action; and asking never changes the deal."""
import re
from dataclasses import dataclass

import pytest

import _mirtal
from conftest import BIDDING, DONE, PLAYING, passing, walk

PLAY = frozenset({PLAYING})
BID_AND_PLAY = frozenset({BIDDING, PLAYING})


def wrong_phase(message):
    return RuntimeError, message


@dataclass(frozen=True)
class Agent:
    method: str
    args: tuple = ()
    decides: frozenset = frozenset({BIDDING})  # the phases where it answers a legal action
    # (exception type, message) in the other phases; None: a pass or a legal action there.
    refusal: tuple | None = None
    deterministic: bool = True
    deals: int = 40  # seeded deals walked; searches take few
    stats: bool = False  # the answer is the "best_action" of a statistics dict
    setup: str | None = None  # called once the deal is made
    step: str = "step"  # applies every action of the deal


AGENTS = [
    Agent("bid_improved"),
    Agent("bid_improved_v2"),
    Agent("bid_improved_v1"),
    Agent("bid_vilo"),
    Agent("bid_razez_aruv"),
    Agent("bid_roveruzu"),
    Agent("bid_maxi"),
    Agent("action_heuristic_play", (), PLAY, wrong_phase("Heuristic play only valid during play phase")),
    Agent("action_maxi_play", (), PLAY, wrong_phase("Maxi play only valid during play phase")),
    Agent("action_random", (), BID_AND_PLAY, (_mirtal._InternalError, "cannot sample empty range"),
          deterministic=False),
    Agent("action_oracle_dd", (), PLAY, wrong_phase("Oracle DD only valid during play phase"), deals=6),
    Agent("action_oracle_mcts", (1,), PLAY, wrong_phase("Oracle MCTS only valid during play phase"),
          deals=6),
    Agent("action_dede", (1,), BID_AND_PLAY, deterministic=False, deals=6, setup="dede_init", step="dede_step"),
    Agent("action_dede_with_stats", (1,), BID_AND_PLAY, deterministic=False, deals=6, stats=True,
          setup="dede_init", step="dede_step"),
    Agent("action_naive_ismcts", (1,), BID_AND_PLAY, deterministic=False, deals=6),
    Agent("action_naive_ismcts_with_stats", (1,), BID_AND_PLAY, deterministic=False, deals=6, stats=True),
    Agent("action_smart_ismcts", (1,), BID_AND_PLAY, deterministic=False, deals=6,
          setup="smart_ismcts_init", step="smart_ismcts_step"),
    Agent("action_smart_ismcts_with_stats", (1,), BID_AND_PLAY, deterministic=False, deals=6, stats=True,
          setup="smart_ismcts_init", step="smart_ismcts_step"),
]


def ask(agent, env):
    result = getattr(env, agent.method)(*agent.args)
    answer = result["best_action"] if agent.stats else result
    assert type(answer) is int
    return answer


def everything_observable(env):
    # The observation carries the play history and each seat's played cards.
    return bytes(env.get_state_bytes()), env.get_bid_history(), env.get_observation()


@pytest.mark.parametrize("agent", AGENTS, ids=lambda agent: agent.method)
def test_agent_answers_legally_refuses_elsewhere_and_changes_nothing(agent):
    phases_seen = set()
    deals = [walk(seed, setup=agent.setup, step=agent.step) for seed in range(agent.deals)]
    deals.append(walk(0, passing, agent.setup, agent.step))  # four passes end the deal
    for seed, deal in enumerate(deals):
        for env, _ in deal:
            before, legal, where = everything_observable(env), env.legal_actions(), (seed, env.to_cfn())
            phases_seen.add(env.phase())
            if env.phase() in agent.decides:
                answer = ask(agent, env)
                assert answer in legal, where
                if agent.deterministic:
                    assert ask(agent, env) == answer, where
            elif agent.refusal:
                error, message = agent.refusal
                with pytest.raises(error, match=f"^{re.escape(message)}$"):
                    ask(agent, env)
            else:
                assert ask(agent, env) in [0, *legal], where
            assert everything_observable(env) == before, where
    assert phases_seen == {BIDDING, PLAYING, DONE}  # the deals reach every phase
