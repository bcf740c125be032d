#include "search/play_inference.h"

#include "engine/play.h"
#include "engine/setup.h"
#include "engine/trick.h"
#include "play/heuristic_play.h"

namespace mirtal {

namespace {

// The cards played so far in playing order, with the seat of each.
struct PlaySequence {
  uint8_t seats[kNumCards], cards[kNumCards];
  int count = 0;

  void add(int seat, int card) {
    seats[count] = static_cast<uint8_t>(seat);
    cards[count++] = static_cast<uint8_t>(card);
  }
};

PlaySequence play_so_far(const GameState& s) {
  PlaySequence sequence;
  int leader = next_seat(s.dealer);
  for (int k = 0; k < s.completed_tricks(); ++k) {
    for (int i = 0; i < 4; ++i)
      sequence.add((leader + i) & 3, s.trick_history[k][(leader + i) & 3]);
    leader = trick_winner(s.trick_history[k], leader, s.contract.trump);
  }
  for (int i = 0; i < s.trick_count; ++i)
    sequence.add((s.trick_leader + i) & 3, s.trick[(s.trick_leader + i) & 3]);
  return sequence;
}

}  // namespace

double play_likelihood(const GameState& world, int observer, double miss) {
  const PlaySequence sequence = play_so_far(world);
  CardSet hands[kNumSeats];
  for (int seat = 0; seat < kNumSeats; ++seat) hands[seat] = world.hands[seat];
  for (int i = 0; i < sequence.count; ++i) hands[sequence.seats[i]] |= card_bit(sequence.cards[i]);
  GameState replay = deal_from_hands(hands, world.dealer);
  replay.contract = world.contract;
  start_play(replay);
  double likelihood = 1;
  for (int i = 0; i < sequence.count; ++i) {
    const int card = sequence.cards[i];
    if (sequence.seats[i] != observer && card_count(legal_plays(replay)) > 1 &&
        heuristic_play(replay) != card)
      likelihood *= miss;
    play_card(replay, card);
  }
  return likelihood;
}

}  // namespace mirtal
