// Rule-based card play that sees all four hands: cheap enough to play out every
// simulated deal, and the base of the maxi convention's play.
#pragma once

#include "engine/card.h"
#include "engine/state.h"

namespace mirtal {

// Fewest points, then lowest index; kNoCard for an empty set.
int cheapest_card(CardSet cards, int trump);
// Most points, then highest index; kNoCard for an empty set.
int richest_card(CardSet cards, int trump);

// Weakest / strongest trump of the set by trump order; the set must hold a trump.
int lowest_trump(CardSet cards, int trump);
int highest_trump(CardSet cards, int trump);

constexpr CardSet trump_cards(CardSet cards, int trump) { return cards & suit_mask(trump); }

// Neither opponent of `seat` can beat `card` as the hands stand (the partner is ignored).
bool is_master(const GameState& state, int seat, int card);

// The partner of the seat to move has played and is winning the trick: true when an
// opponent still to play after the seat to move could beat the partner's card.
bool partner_at_risk(const GameState& state);

// The highest card of the first plain suit whose highest card is master, or kNoCard.
int lead_master(const GameState& state, int seat);

// Cheapest card of the shortest plain suit (lower suit on equal length); with trumps
// only, the cheapest card of the hand.
int lead_short_suit(CardSet hand, int trump);

// The card for the seat to move (phase Playing, at least one legal card).
int heuristic_play(const GameState& state);

}  // namespace mirtal
