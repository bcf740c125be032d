#include "search/rollout.h"

#include "engine/bidding.h"
#include "engine/play.h"
#include "engine/scoring.h"

namespace mirtal {

bool random_playout(GameState& state, Rng& rng, std::array<int16_t, 2>& score) {
  while (state.phase == kBidding) apply_bid(state, random_member(rng, legal_bids(state)));
  while (state.phase == kPlaying) {
    const CardSet legal = legal_plays(state);
    if (!legal) return false;
    play_card(state, random_member(rng, legal));
  }
  score = deal_score(state);
  return true;
}

GameState random_deal(Rng& rng) {
  const int dealer = static_cast<int>(rng.next_u32() >> 30);
  CardSet hands[4];
  shuffle_deck(rng, hands);
  return deal_from_hands(hands, dealer);
}

}  // namespace mirtal
