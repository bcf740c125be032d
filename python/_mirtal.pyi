"""Types of the `_mirtal` extension: one class, `Env`, one Belote Contrée deal and its agents.

Methods still being built in the extension are listed here too; `hasattr(Env, name)` tells
whether a build has them.
"""
import builtins
import os
from collections.abc import Sequence
from typing import Any, final

import numpy as np
from numpy.typing import NDArray

__all__ = ["Env"]

class _InternalError(BaseException):
    """A broken invariant: a programming error, not a bad value."""

# The registry of loaded networks that mirtal._vec shares (a PyCapsule).
_layer_source: object

def _seed(env: Env, seed: int) -> None:
    """Reseed env's random generator from an integer 0..2**63-1: the same seed gives
    the same deals and the same random agent choices.
    """

def _dede_score(
    env: Env,
    time_ms: int,
    worlds: int = 0,
    solve_from_cards: int | None = None,
    play_miss: float = 1.0,
    before_solving: str = "played out",
) -> dict[str, Any]:
    """IS-DD playing for the deal score, on the beliefs of dede_init/dede_step: the
    statistics dict of the seat to move (play phase), card scores in NS score minus
    EW score. time_ms as action_dede takes it, worlds a count budget (0: none);
    worlds are played out above solve_from_cards cards left, solved at or below it
    (None: solved once the time budget pays for 12 solves); play_miss below 1 weighs
    each world by the likelihood of the play so far in it; before_solving 'contract
    solved' decides the contract of each card by a null-window search, the margin
    played out.
    """

def _dede_mu(
    env: Env,
    time_ms: int,
    worlds: int = 0,
    solve_from_cards: int | None = None,
    play_miss: float = 1.0,
    before_solving: str = "played out",
    joint_from_cards: int | None = None,
) -> dict[str, Any]:
    """_dede_score with a remedy for strategy fusion: with joint_from_cards cards
    left or fewer (None: once the time budget pays for 8 worlds; 16 under a count
    budget), the seat's next card is one card for all the worlds (at most 64)
    that show it the same play, the other seats playing each world double-dummy.
    """

def _bid_nn_in_match(env: Env, my_score: int, their_score: int) -> dict[str, Any]:
    """action_bid_nn() with the match score of the seat to act (its team's points, the
    opponents'): a network of 110 inputs reads them; the others see a match-neutral
    observation, as in action_bid_nn().
    """

def _search(env: Env, search: str, time_ms: int, worlds: int) -> tuple[int, int, float]:
    """The card of search ('naive_ismcts', 'smart_ismcts' or 'dede', set up as its
    methods need) for the seat to move: (action, worlds searched, elapsed_ms).
    With worlds > 0 it searches exactly that many worlds, the result then a function
    of the position and the generator only; with worlds 0, the hand's share of time_ms.
    """

def _observe(env: Env, observation: NDArray[np.float32],
             mask: NDArray[np.int8] | None = None) -> None:
    """Write the observation of the seat to move (the values of get_observation()) into
    observation, a C-contiguous writeable float32 numpy.ndarray of 415, and, unless
    mask is None, its legal actions (1 legal, 0 not) into mask, an int8 ndarray of 43.
    """

def _play(env: Env, action: int) -> bool:
    """Take an action as env.step(action) does, refusing what it refuses, without
    building its observation and legal actions. Returns whether the deal is over.
    """
def _rollout_values(
    env: Env, bidder: str = ..., player: str = ...
) -> tuple[list[int], NDArray[np.float32]]:
    """Every legal action of the seat to act played out to the end of the deal (bidder
    for later calls, player for the cards: a rule-based player, 'dmc' for the Env's card
    network, or 'dede:N' for IS-DD at N worlds a card): (actions, float32 values of the
    mover's team score minus the other's)."""

def _bid_observation(env: Env, size: int) -> NDArray[np.float32]:
    """The bid network's input of 108, 110, 113 or 117 floats for the seat to bid."""

def _belief_sample(
    env: Env, observer: int, size: int = ...
) -> tuple[NDArray[np.float32], list[int], NDArray[np.uint8]]:
    """The belief network's input (330 or 304 floats) for observer, the class of each
    card's holder (0 next seat, 1 partner, 2 previous, -1 seen by the observer) and
    the 32 x 3 classes its card beliefs allow (1 each without a dede_init)."""

def _dmc_observation(env: Env) -> tuple[NDArray[np.float32], list[int]]:
    """The card player's suit-canonical 411-float input for the seat to play and its
    suit slots (slot 0 the trump)."""

@final
class Env:
    """Single environment wrapping a Belote Contrée deal."""

    def __init__(self) -> None: ...

    def reset(self) -> tuple[list[float], list[int]]:
        """Reset the environment with a new random deal."""

    def step(self, action: int) -> tuple[list[float], float, bool, list[int]]:
        """Take an action. Returns (observation, reward, done, legal_actions)."""

    def current_player(self) -> int:
        """Get current player index (0-3)."""

    def phase(self) -> int:
        """Get current phase: 0=Bidding, 1=Playing, 2=Done."""

    def is_terminal(self) -> bool:
        """Is the game over?"""

    def legal_actions(self) -> list[int]:
        """Get legal actions as a list of action indices."""

    def legal_actions_reduced(self) -> list[int]:
        """Legal play actions with equivalent cards collapsed to one representative.
        Two cards are equivalent when adjacent in their suit ordering with no
        outstanding card between them and identical point value — playing either
        is indistinguishable for the rest of the deal. Only valid in play phase.
        """

    def legal_action_mask(self) -> NDArray[np.float32]:
        """Get legal actions as a binary mask."""

    def rewards(self) -> list[float]:
        """Get rewards for both teams [NS, EW]."""

    def bid_improved(self) -> int:
        """Get improved_v2_bid action (default bidding strategy)."""

    def bid_improved_v2(self) -> int:
        """Alias for bid_improved (same as improved_v2)."""

    def bid_improved_v1(self) -> int:
        """Get the OLD improved_bid action (legacy, pre-v2)."""

    def bid_vilo(self) -> int:
        """Get vilo_bid action for current state (only valid during bidding phase)."""

    def bid_razez_aruv(self) -> int:
        """Get razez_aruv_bid action for current state (only valid during bidding phase)."""

    def bid_roveruzu(self) -> int:
        """Get roveruzu_bid action for current state (only valid during bidding phase)."""

    def bid_maxi(self) -> int:
        """Get maxi_bid action for current state (only valid during bidding phase)."""

    def bid_a_dd(self) -> int:
        """Bid à DD: NN bidder if model loaded, else improved_v2 fallback.
        Only valid during bidding phase.
        The network's input size picks its observation: 108 the base one; 110 score-aware v1 (my_score/opp_score raw), uses 0/0 for match-neutral; 113 score-aware v2 (my/opp/win_prob/leader_dist/diff), uses 0/0; 117 score-aware v3 (v6 default, +4 belote bits), uses 0/0.
        """

    def action_maxi_play(self) -> int:
        """Get maxi play action (perfect-info convention-linked heuristic).
        Only valid during play phase.
        """

    def deal_outcome(self) -> list[float]:
        """Get binary deal outcome [NS_outcome, EW_outcome].
        1.0/0.0 for win/loss, 0.5/0.5 for void/tie.
        """

    def action_naive_ismcts(self, time_ms: int) -> int:
        """Get Naive IS-MCTS action for current state. time_ms is the search budget in ms."""

    def smart_ismcts_init(self) -> None:
        """Initialize Smart IS-MCTS beliefs for a new deal.
        Must be called after reset() and before action_smart_ismcts().
        """

    def smart_ismcts_step(self, action: int) -> tuple[list[float], float, bool, list[int]]:
        """Record an action for Smart IS-MCTS beliefs, then step the game.
        Returns (observation, reward, done, legal_actions) like step().
        Must be used instead of step() when using Smart IS-MCTS.
        """

    def action_smart_ismcts(self, time_ms: int) -> int:
        """Get Smart IS-MCTS action for current state. time_ms is the search budget in ms.
        Must call smart_ismcts_init() first and use smart_ismcts_step() for all moves.
        """

    def rollout(self, n: int) -> list[float]:
        """Run n random rollouts from current state and return average rewards."""

    def get_state_bytes(self) -> NDArray[np.uint8]:
        """Get a copy of the internal state as bytes (for MCTS)."""

    def set_state_bytes(self, bytes: Sequence[int] | builtins.bytes | NDArray[np.integer[Any]]) -> None:
        """Restore state from bytes (for MCTS)."""

    def get_hands(self) -> list[list[int]]:
        """Get all 4 hands as lists of card indices."""

    def get_contract(self) -> dict[str, int]:
        """Get contract info as a dict. Empty if no contract yet."""

    def get_current_trick(self) -> list[int]:
        """Get current trick as 4 elements (-1 if seat hasn't played)."""

    def get_played_cards(self) -> list[int]:
        """Get list of all played card indices."""

    def get_points(self) -> list[int]:
        """Get points per team [NS, EW]."""

    def get_tricks_won(self) -> list[int]:
        """Get tricks won per team [NS, EW]."""

    def get_belote(self) -> list[int]:
        """Get belote state per team [NS, EW]. 0=none, 1=belote, 2=rebelote."""

    def get_dealer(self) -> int:
        """Get dealer seat (0-3)."""

    def get_trick_lead(self) -> int:
        """Get trick lead seat (0-3)."""

    @staticmethod
    def card_name(card_idx: int) -> str:
        """Get card name from index (e.g. "7S", "JH", "AD")."""

    @staticmethod
    def action_name(action: int, phase: int) -> str:
        """Get action name. Phase 0=bidding, 1=playing."""

    @staticmethod
    def deal_with_hands(dealer: int, hands: Sequence[Sequence[int]]) -> Env:
        """Create env with specific hands. hands: list of 4 lists of card indices."""

    def set_contract(self, trump: int, value: int, team: int, coinche: int) -> None:
        """Set contract manually (for analysis mode). trump: 0-3, value: e.g. 80/90/.../160/250, team: 0-1, coinche: 0-2."""

    def set_phase_playing(self) -> None:
        """Skip bidding phase and go directly to playing."""

    def get_bid_history(self) -> list[tuple[int, int]]:
        """Get bidding history as list of (player, action) tuples."""

    def action_naive_ismcts_with_stats(self, time_ms: int) -> dict[str, Any]:
        """Get Naive IS-MCTS action with search statistics.
        Returns dict: {best_action, visit_counts: [(action, visits)...], root_visits, elapsed_ms}
        During bidding, returns bid_improved_v2() with minimal stats.
        """

    def action_smart_ismcts_with_stats(self, time_ms: int) -> dict[str, Any]:
        """Get Smart IS-MCTS action with search statistics.
        Returns dict: {best_action, visit_counts: [(action, visits)...], root_visits, elapsed_ms}
        During bidding, returns bid_improved_v2() with minimal stats.
        """

    def evaluate_hand(self, player: int) -> dict[str, Any]:
        """Evaluate a player's hand for all 4 trump suits.
        Returns dict: {scores: [s0,s1,s2,s3], best_suit, best_score}
        """

    def action_heuristic_play(self) -> int:
        """Get heuristic play action (perfect-info deterministic heuristic).
        Only valid during play phase.
        """

    def action_random(self) -> int:
        """Get a random legal action."""

    def action_oracle_mcts(self, time_ms: int) -> int:
        """Oracle MCTS: perfect-information MCTS with time budget.
        Sees all hands — strongest possible play but "cheats".
        """

    def load_belief_net(self, path: str | os.PathLike[str]) -> None:
        """Load a BeliefNet model for NN-based beliefs in IS-DD.
        Call once, then dede_init() will use it for all searches.
        """

    def has_belief_net(self) -> bool:
        """Check if a BeliefNet model is loaded."""

    def dede_init(self) -> None:
        """Initialize IS-DD (Vure) beliefs for a new deal.
        Must be called after reset() and before action_dede().
        """

    def dede_step(self, action: int) -> tuple[list[float], float, bool, list[int]]:
        """Record an action for IS-DD beliefs, then step the game.
        Returns (observation, reward, done, legal_actions) like step().
        """

    def action_dede(self, time_ms: int) -> int:
        """Get IS-DD (Vure) action for current state. time_ms is the search budget in ms.
        Must call dede_init() first and use dede_step() for all moves.
        """

    def action_dede_with_stats(self, time_ms: int) -> dict[str, Any]:
        """Get IS-DD (Vure) action with search statistics.
        Returns dict: {best_action, card_scores: [[card, avg_score]...], determinizations, elapsed_ms}
        During bidding, returns bid_improved_v2() with minimal stats.
        """

    def get_belief_weights(self, observer: int) -> dict[str, list[list[float]] | None]:
        """Get belief weights from IS-DD for a given observer.
        Returns dict: {nn: [[f32; 32]; 4] | None, heuristic: [[f32; 32]; 4] | None}
        Each is weights[player][card] probability distribution.
        """

    def action_oracle_dd(self) -> int:
        """Oracle DD: exact double-dummy solver. Returns optimal card for current player.
        Only valid during play phase. No time budget needed (~7ms median).
        """

    def solve_all_suits(self) -> dict[str, Any]:
        """Solve all 4 trump suits with the DD solver.
        Returns dict: {suits: [[ns_pts, ew_pts], ...4], elapsed_ms: f64}
        """

    def get_observation(self) -> list[float]:
        """Get observation (415 floats) for current state."""

    def load_dmc_model(self, path: str | os.PathLike[str], hidden: int | None = None) -> None:
        """Load DMC Q-network weights from a raw binary file.
        Call once, then use action_dmc_with_stats() for inference.
        """

    def has_dmc_model(self) -> bool:
        """Check if DMC model is loaded."""

    def action_dmc_with_stats(self) -> dict[str, Any]:
        """Get DMC Q-network action with Q-value statistics.
        Returns dict: {best_action, q_values: [(action, q)...], elapsed_ms}
        Only valid during play phase. Requires load_dmc_model() first.
        """

    def load_bid_model(self, path: str | os.PathLike[str], hidden: int | None = None) -> None:
        """Load NN bid model weights from a raw binary file.
        Call once, then use action_bid_nn() for inference.
        """

    def has_bid_model(self) -> bool:
        """Check if bid model is loaded."""

    def action_bid_nn(self) -> dict[str, Any]:
        """Get NN bid action with Q-value statistics.
        Returns dict: {best_action, q_values: [(action, q)...]}
        Only valid during bidding phase. Requires load_bid_model() first.
        """

    def get_bid_observation(self) -> list[float]:
        """Get the bidding observation vector (108/110/113-dim depending on obs).
        Without NN loaded, returns the base 108-dim obs for feature inspection.
        """

    def get_bid_mask(self) -> list[float]:
        """Get the 43-float legal bid action mask."""

    def to_cfn(self) -> str:
        """Convert game state to CFN (Contrée FEN Notation) string."""

    @staticmethod
    def from_cfn(cfn: str) -> Env:
        """Create an Env from a CFN string."""
