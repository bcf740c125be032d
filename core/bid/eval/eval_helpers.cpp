#include "bid/eval/eval_helpers.h"

#include <array>

namespace mirtal {

namespace {

// The two parts of the score of every suit byte: as the trump suit (weights and length) and
// as a side suit (ace, singleton, void). The bidders call trump_score many times per decision.
constexpr auto kAsTrump = [] {
  std::array<uint8_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    int score = 0;
    for (int rank = 0; rank < 8; ++rank)
      if (byte >> rank & 1) score += kTrumpWeights[rank];
    const int length = std::popcount(static_cast<unsigned>(byte));
    if (length >= 3) score += 2 * length - 4;
    table[byte] = static_cast<uint8_t>(score);
  }
  return table;
}();

constexpr auto kAsSide = [] {
  std::array<uint8_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    const int length = std::popcount(static_cast<unsigned>(byte));
    table[byte] = static_cast<uint8_t>((byte >> kAce & 1) * 3 + (length == 1) + (length == 0) * 3);
  }
  return table;
}();

}  // namespace

uint16_t trump_score(CardSet hand, int trump) {
  int score = kAsTrump[suit_byte(hand, trump)];
  for (int suit = 0; suit < 4; ++suit)
    if (suit != trump) score += kAsSide[suit_byte(hand, suit)];
  return static_cast<uint16_t>(score);
}

BestSuit best_trump_suit(CardSet hand, int excluded) {
  BestSuit best{0, 0};
  bool found = false;
  for (int suit = 0; suit < 4; ++suit) {
    if (suit == excluded) continue;
    const uint16_t score = trump_score(hand, suit);
    if (!found || score > best.score) best = BestSuit{static_cast<uint8_t>(suit), score};
    found = true;
  }
  return best;
}

SuitProfile suit_profile(CardSet hand, int trump) {
  const unsigned trumps = suit_byte(hand, trump);
  const auto held = [trumps](int rank) { return (trumps >> rank & 1) != 0; };
  return SuitProfile{static_cast<uint8_t>(std::popcount(trumps)),
                     trump_score(hand, trump),
                     held(kJack),
                     held(kNine),
                     held(kAce),
                     held(kTen),
                     held(kKing),
                     held(kQueen),
                     held(kKing) && held(kQueen)};
}

bool biddable_trump(CardSet hand, int suit) {
  const unsigned cards = suit_byte(hand, suit);
  constexpr unsigned kStrong = 1u << kJack | 1u << kNine | 1u << kTen | 1u << kAce;
  return (cards & kStrong) != 0 || std::popcount(cards) >= 3;
}

int side_losers(CardSet hand, int trump) {
  int losers = 0;
  for (int x = 0; x < 4; ++x) {
    const int count = suit_count(hand, x);
    if (x == trump || count == 0 || holds(hand, x, kAce)) continue;
    losers += 1 + (count >= 3 && !holds(hand, x, kTen));
  }
  return losers;
}

bool coinche_pattern(CardSet hand, int suit, bool length_counts) {
  if (holds(hand, suit, kJack) && holds(hand, suit, kNine)) return true;
  const int count = suit_count(hand, suit);
  if (length_counts && count >= 4 && side_aces(hand, suit) >= 1) return true;
  return count == 0 && ace_count(hand) >= 3;
}

int longest_suit(CardSet hand, unsigned suits) {
  int best = -1, best_key = -1;
  for (int t = 0; t < 4; ++t) {
    if (!(suits >> t & 1)) continue;
    const int key = suit_count(hand, t) << 16 | trump_score(hand, t);
    if (key > best_key) best = t, best_key = key;
  }
  return best;
}

}  // namespace mirtal
