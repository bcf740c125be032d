#include "belief/card_beliefs.h"

#include <algorithm>
#include <cmath>

#include "engine/bidding.h"
#include "engine/trick.h"

namespace mirtal {

namespace {

// Bidding. A pass makes the top trumps of every suit less likely; a bid shows its suit's
// jack, nine and ace, the more so the higher it goes; capot shows the whole suit and side
// aces; a coinche shows the opponents' top trumps and side aces, a surcoinche the whole suit.
constexpr float kPassNine = 0.7f;
constexpr float kPassJack = 0.6f;
constexpr float kBidNine = 3.0f, kBidNinePerLevel = 0.625f;
constexpr float kBidJack = 5.0f, kBidJackPerLevel = 0.875f;
constexpr float kBidAce = 2.0f, kBidAcePerLevel = 0.375f;
constexpr float kCapotJack = 15.0f, kCapotNine = 10.0f, kCapotAce = 8.0f, kCapotSideAce = 4.0f;
constexpr float kCoincheNine = 2.5f, kCoincheJack = 3.0f, kCoincheSideAce = 2.0f;
constexpr float kSurcoincheSuit = 2.0f, kSurcoincheTop = 1.5f;

// Leads. A trump lead shows length; an ace lead its suit's king and ten (away from the other
// two unseen hands); a ten or king lead the ace; a low lead denies the ace and ten.
constexpr float kTrumpLead = 1.8f;
constexpr float kAceLeadKing = 1.8f, kAceLeadTen = 2.5f;
constexpr float kAceLeadOthersKing = 0.8f, kAceLeadOthersTen = 0.7f;
constexpr float kTenLeadAce = 2.0f;
constexpr float kKingLeadAce = 1.8f;
constexpr float kLowLeadAce = 0.65f, kLowLeadTen = 0.7f;
constexpr float kLowLeadOthersAce = 1.3f, kLowLeadOthersTen = 1.2f;

// Not following. A ruff with a low trump points the top trumps to the other hands, a ruff
// with the nine or jack shows length; a discard is seldom an ace or ten.
constexpr float kLowRuffOthersNine = 1.3f, kLowRuffOthersJack = 1.4f;
constexpr float kHighRuffTrumps = 1.4f;
constexpr float kDiscardAce = 0.75f, kDiscardTen = 0.8f;
constexpr float kDiscardOthersAce = 1.2f, kDiscardOthersTen = 1.15f;

void scale(CardBeliefs& b, int seat, int card, float factor) { b.weights[seat][card] *= factor; }

void scale_suit(CardBeliefs& b, int seat, int suit, float factor) {
  for (int rank = 0; rank < 8; ++rank) scale(b, seat, make_card(suit, rank), factor);
}

void clear_suit(CardBeliefs& b, int seat, int suit) { scale_suit(b, seat, suit, 0.0f); }

// Scales the card for the two seats that are neither the actor nor the observer.
void scale_others(CardBeliefs& b, int actor, int card, float factor) {
  for (int seat = 0; seat < 4; ++seat)
    if (seat != actor && seat != b.observer) scale(b, seat, card, factor);
}

// Moves a card toward the actor or away from it, toward the two other unseen hands.
void scale_actor_and_others(CardBeliefs& b, int actor, int card, float actor_factor,
                            float others_factor) {
  scale(b, actor, card, actor_factor);
  scale_others(b, actor, card, others_factor);
}

// The nine, jack and ace of a suit, the cards a bid in it shows.
void scale_top(CardBeliefs& b, int seat, int suit, float nine, float jack, float ace) {
  scale(b, seat, make_card(suit, kNine), nine);
  scale(b, seat, make_card(suit, kJack), jack);
  scale(b, seat, make_card(suit, kAce), ace);
}

void scale_side_aces(CardBeliefs& b, int seat, int suit, float factor) {
  for (int side = 0; side < 4; ++side)
    if (side != suit) scale(b, seat, make_card(side, kAce), factor);
}

void update_on_bid(CardBeliefs& b, const GameState& before, int actor, int action) {
  if (action == kPass) {
    for (int suit = 0; suit < 4; ++suit) scale_top(b, actor, suit, kPassNine, kPassJack, 1.0f);
  } else if (action <= kLastLevelBid) {
    const float level = static_cast<float>(std::max(bid_value_of(action) - 8, 0));
    scale_top(b, actor, bid_suit_of(action), kBidNine + kBidNinePerLevel * level,
              kBidJack + kBidJackPerLevel * level, kBidAce + kBidAcePerLevel * level);
  } else if (action <= kLastCapot) {
    const int suit = action - kFirstCapot;
    scale_top(b, actor, suit, kCapotNine, kCapotJack, kCapotAce);
    scale_side_aces(b, actor, suit, kCapotSideAce);
  } else if (action == kCoinche) {
    scale_top(b, actor, before.bid_suit, kCoincheNine, kCoincheJack, 1.0f);
    scale_side_aces(b, actor, before.bid_suit, kCoincheSideAce);
  } else if (action == kSurcoinche) {
    scale_suit(b, actor, before.bid_suit, kSurcoincheSuit);
    scale_top(b, actor, before.bid_suit, kSurcoincheTop, kSurcoincheTop, 1.0f);
  }
}

void update_on_lead(CardBeliefs& b, int actor, int card, int trump) {
  const int suit = suit_of(card);
  const int ace = make_card(suit, kAce), ten = make_card(suit, kTen), king = make_card(suit, kKing);
  if (suit == trump) {
    scale_suit(b, actor, trump, kTrumpLead);
    return;
  }
  switch (rank_of(card)) {
    case kAce:
      scale_actor_and_others(b, actor, king, kAceLeadKing, kAceLeadOthersKing);
      scale_actor_and_others(b, actor, ten, kAceLeadTen, kAceLeadOthersTen);
      break;
    case kTen: scale(b, actor, ace, kTenLeadAce); break;
    case kKing: scale(b, actor, ace, kKingLeadAce); break;
    case kSeven:
    case kEight:
      scale_actor_and_others(b, actor, ace, kLowLeadAce, kLowLeadOthersAce);
      scale_actor_and_others(b, actor, ten, kLowLeadTen, kLowLeadOthersTen);
      break;
    default: break;
  }
}

bool weaker_trump(int rank, int than_rank) {
  return kTrumpStrength[rank] < kTrumpStrength[than_rank];
}

void update_on_card(CardBeliefs& b, const GameState& before, int actor, int card) {
  for (int seat = 0; seat < 4; ++seat) b.weights[seat][card] = 0.0f;
  if (actor == b.observer) return;
  const int trump = before.contract.trump;
  if (before.trick_count == 0) {
    update_on_lead(b, actor, card, trump);
    return;
  }
  const int led = suit_of(before.trick[before.trick_leader]);
  const TrumpInTrick strongest = highest_trump_in_trick(before, trump);
  const int rank = rank_of(card);
  if (suit_of(card) == led) {
    // Trumps must be overtrumped when possible: a weaker one shows none of the stronger.
    if (led == trump && weaker_trump(rank, strongest.rank))
      exclude_higher_trumps(b, actor, trump, strongest.rank);
    return;
  }

  clear_suit(b, actor, led);
  const bool partner_winning =
      before.trick_count >= 2 && current_winner(before.trick, before.trick_leader,
                                                before.trick_count, trump) == partner_of(actor);
  if (suit_of(card) == trump) {
    if (!partner_winning && strongest.found && weaker_trump(rank, strongest.rank))
      exclude_higher_trumps(b, actor, trump, strongest.rank);
    if (rank == kSeven || rank == kEight || rank == kQueen) {
      scale_others(b, actor, make_card(trump, kNine), kLowRuffOthersNine);
      scale_others(b, actor, make_card(trump, kJack), kLowRuffOthersJack);
    } else if (rank == kNine || rank == kJack) {
      scale_suit(b, actor, trump, kHighRuffTrumps);
    }
    return;
  }

  // A discard: without the partner winning, a seat holding a trump that could win had to play it.
  if (!partner_winning) {
    if (strongest.found)
      exclude_higher_trumps(b, actor, trump, strongest.rank);
    else
      clear_suit(b, actor, trump);
  }
  const int suit = suit_of(card);
  scale_actor_and_others(b, actor, make_card(suit, kAce), kDiscardAce, kDiscardOthersAce);
  scale_actor_and_others(b, actor, make_card(suit, kTen), kDiscardTen, kDiscardOthersTen);
}

}  // namespace

CardBeliefs init_card_beliefs(const GameState& state, int observer) {
  CardBeliefs b{};
  b.observer = static_cast<uint8_t>(observer);
  for (int card = 0; card < kNumCards; ++card) {
    if (contains(state.played, card)) continue;
    if (contains(state.hands[observer], card)) {
      b.weights[observer][card] = 1.0f;
      continue;
    }
    for (int seat = 0; seat < 4; ++seat)
      if (seat != observer && !(state.voids[seat] >> suit_of(card) & 1))
        b.weights[seat][card] = 1.0f;
  }
  return b;
}

void update_card_beliefs(CardBeliefs& beliefs, const GameState& before, int actor, int action) {
  if (before.phase == kBidding) {
    if (actor != beliefs.observer) update_on_bid(beliefs, before, actor, action);
  } else if (before.phase == kPlaying) {
    update_on_card(beliefs, before, actor, action);
  }
}

void exclude_higher_trumps(CardBeliefs& beliefs, int seat, int trump, int rank) {
  for (CardSet higher = over_trumps(suit_mask(trump), trump, rank); higher; higher &= higher - 1)
    beliefs.weights[seat][lowest_card(higher)] = 0.0f;
}

void normalise_card_columns(float weights[4][32]) {
  for (int card = 0; card < kNumCards; ++card) {
    float sum = 0.0f;
    for (int seat = 0; seat < 4; ++seat) sum += weights[seat][card];
    if (!(sum > 0.0f)) continue;
    const float scale = 1.0f / sum;
    for (int seat = 0; seat < 4; ++seat)
      weights[seat][card] =
          std::isfinite(scale) ? weights[seat][card] * scale : weights[seat][card] / sum;
  }
}

CardBeliefs normalised_card_beliefs(const CardBeliefs& beliefs) {
  CardBeliefs normalised = beliefs;
  normalise_card_columns(normalised.weights);
  return normalised;
}

}  // namespace mirtal
