// The card player and bid networks as agents of a batch of deals: the slots of a thread's run
// that wait for a network are decided together, one pass over the network's weights for all.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/interrupt.h"
#include "bid/bid_net.h"
#include "play/dmc_net.h"
#include "vec/seat_agents.h"

namespace mirtal {

// The agents whose moves a network makes: `decide` is null, the batch asks NetworkSeats.
extern const SeatAgent kDmcSeatAgent;     // "dmc:FILE", a card player
extern const SeatAgent kBidNetSeatAgent;  // "bid_nn:FILE", a bidder

struct BatchNetworks {
  std::optional<DmcNet> player;
  std::optional<BidNet> bidder;
};

struct NetworkPosition {
  const GameState* state;
  const DealHistory* history;
};

// One thread's copies of the networks (the weights shared, buffers of its own) and the room
// its passes use, all made by prepare().
class NetworkSeats {
 public:
  // Copies of `networks` and room for up to `slots` positions at a time (std::bad_alloc).
  void prepare(const BatchNetworks& networks, size_t slots);

  // The action of the network of each position's seat to move (the bidder in the auction, the
  // card player in the play), the one Env's action_bid_nn and action_dmc_with_stats choose:
  // one pass per network for every few positions (as many as take about the work of 64 passes
  // of the usual card player, at most 256), `interrupt` polled before each. False when stopped.
  bool decide(std::span<const NetworkPosition> positions, int* actions,
              const InterruptCheck& interrupt);

  // The caller's lists of slots waiting for a network, and their positions and actions.
  std::vector<size_t> waiting, still_waiting;
  std::vector<NetworkPosition> positions;
  std::vector<int> actions;

 private:
  static constexpr int kRows = 256;
  // The weights' floats times the rows of one pass: 64 rows of the usual card player, some 10 ms
  // here, so that a stop is seen within a few such passes.
  static constexpr uint64_t kPassFloats = uint64_t{64} * 2'564'128;

  std::optional<DmcNet> player_;
  std::optional<BidNet> bidder_;
  int rows_per_pass_[2] = {1, 1};  // the bidder's, the card player's
  AlignedFloats inputs_;  // rows of kPlayObservationSize floats
  std::vector<DmcInput> cards_;
  std::vector<uint64_t> bids_;
  std::vector<size_t> rows_;  // the position of each row
};

}  // namespace mirtal
