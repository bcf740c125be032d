"""Many Belote Contrée deals stepped together into NumPy arrays."""
from collections.abc import Sequence
from typing import final

import numpy as np
import numpy.typing as npt

@final
class VecEnv:
    """num_envs deals stepped together. The learner plays learner_seats (bids too unless
    learner_bids is false); the card player `opponents` and the bidder `bidder` play
    the other seats inside the call, on num_threads threads (the same results for any
    number). opponents='dmc:FILE' and bidder='bid_nn:FILE' are networks loaded as
    Env loads them (of the hidden widths given, if any), each deciding for the deals
    that wait for it together, one pass over its weights for many deals.
    The sampling searches (opponents='naive_ismcts', 'smart_ismcts', 'dede') search
    `worlds` worlds per card (reproducible; by default 400, 400 and 10 as
    mirtal.make), or with worlds=0 the hand's share of budget_ms on the clock (not
    reproducible); smart_ismcts and dede keep each seat's card beliefs through the deal.
    Every call returns the object's own arrays, filled in place: copy what
    must outlive the next call. Ctrl-C stops a reset or step (KeyboardInterrupt) with
    the deals part played: step then raises RuntimeError until reset() deals again."""

    @property
    def num_envs(self) -> int:
        """The number of deals."""
    def __new__(
        cls,
        num_envs: int,
        seed: int,
        learner_seats: Sequence[int] = ...,
        opponents: str = ...,
        bidder: str = ...,
        learner_bids: bool = ...,
        reward: str = ...,
        budget_ms: int = ...,
        num_threads: int = ...,
        opponents_hidden: int | None = ...,
        bidder_hidden: int | None = ...,
        worlds: int | None = ...,
    ) -> VecEnv: ...
    def reset(
        self, seed: int | None = None, rows: npt.ArrayLike | None = None
    ) -> tuple[npt.NDArray[np.float32], npt.NDArray[np.int8]]:
        """Deal every slot's first deal again (from a new seed if given) and play the agents
        up to the learner's first decision. Returns (observations, masks). With rows (a bool
        array of length num_envs) only the chosen slots are dealt, each its next deal (the
        one an autoreset would deal), the other rows left as they are."""
    def step(
        self, actions: npt.ArrayLike, rows: npt.ArrayLike | None = None, autoreset: bool = True
    ) -> tuple[
        npt.NDArray[np.float32], npt.NDArray[np.float32], npt.NDArray[np.bool_], npt.NDArray[np.int8]
    ]:
        """Play one learner action in every deal (an integer array of length num_envs), then
        the agents up to the learner's next decision; a deal that ends is replaced at once
        by its slot's next deal. Returns (observations, rewards, dones, masks). An illegal
        action raises ValueError and plays nothing. With rows (a bool array of length
        num_envs) only the chosen deals are played, the other rows (their rewards and
        dones too) left as they are and their actions unread. With autoreset=False a deal
        that ends stays ended: its row keeps the observation the learner acted on, with
        no legal action, until reset(rows=...) deals the slot's next deal."""
    def action_masks(self) -> npt.NDArray[np.int8]:
        """The legal actions of every deal, num_envs x 43 int8."""
    def current_players(self) -> npt.NDArray[np.int8]:
        """The learner's seat to move in every deal (int8)."""
    def team_rewards(self) -> npt.NDArray[np.float32]:
        """The [NS, EW] rewards of the deals that ended in the last step (zeros elsewhere)."""
    def deal_seeds(self) -> npt.NDArray[np.uint64]:
        """Every slot's current deal seed: _mirtal._seed(env, s); env.reset() deals it."""
    def belief_samples(
        self, size: int = 330
    ) -> tuple[npt.NDArray[np.float32], npt.NDArray[np.int8], npt.NDArray[np.uint8]]:
        """The belief network's input (330 or 304 floats) for the seat to move in every
        deal, the class of each card's holder (0 next seat, 1 partner, 2 previous, -1
        seen) and the classes allowed (all three for a hidden card: no card beliefs
        here). New arrays: num_envs x size float32, x 32 int8, x 96 uint8."""
    def bid_observations(self, size: int = 117) -> npt.NDArray[np.float32]:
        """The bid network's input (108, 110, 113 or 117 floats) of every deal, as
        the network reads it while the deal is bid. A new num_envs x size float32 array."""
    def dmc_observations(self) -> tuple[npt.NDArray[np.float32], npt.NDArray[np.int8]]:
        """The card player's suit-canonical input (411 floats) of every deal in play, and
        the suit in each slot; zeros and -1 for a deal still bid. New arrays: num_envs x
        411 float32, num_envs x 4 int8."""
