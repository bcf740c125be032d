/*
 * Turns cards, card sets and action codes into display text, using the rank and suit tables for
 * all card names.
 */
#include "engine/card.h"

#include "engine/bidding.h"

namespace mirtal {

namespace {
constexpr const char* kRankNames[8] = {"7", "8", "9", "J", "Q", "K", "10", "A"};
}

std::string card_name(int card) {
  std::string name = kRankNames[rank_of(card)];
  name += kSuitLetters[suit_of(card)];
  return name;
}

std::string hand_listing(CardSet set) {
  std::string text;
  // Clearing the lowest set bit each round gives increasing card order and stops at the empty set.
  for (; set; set &= set - 1) {
    if (!text.empty()) text += ' ';
    text += card_name(lowest_card(set));
  }
  return text;
}

std::string action_name(int action, int phase) {
  if (phase != 0) return card_name(action);
  if (action == kPass) return "Pass";
  // The tests go up through the code ranges: code 6 has level 1 and suit 1, giving "90H".
  if (action <= kLastLevelBid) {
    return std::to_string(bid_value_of(action) * 10) + kSuitLetters[bid_suit_of(action)];
  }
  if (action <= kLastCapot) return std::string("Capot") + kSuitLetters[action - kFirstCapot];
  if (action == kCoinche) return "Coinche";
  if (action == kSurcoinche) return "Surcoinche";
  std::string name = "?";
  return name += std::to_string(action);
}

}  // namespace mirtal
