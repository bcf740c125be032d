// Cards, card sets and their bit helpers, and the constant tables of the 32-card deck.
#pragma once

#include <array>
#include <bit>
#include <concepts>
#include <cstdint>
#include <string>

namespace mirtal {

// Bit i stands for card index i; each suit is one byte.
using CardSet = uint32_t;

// No card: an empty per-seat trick slot, or what a card chooser yields for an empty set.
constexpr uint8_t kNoCard = 255;
constexpr int kNumCards = 32;
constexpr int kNumSeats = 4;

// Rank positions in plain-suit strength order, weakest first.
enum Rank : uint8_t { kSeven, kEight, kNine, kJack, kQueen, kKing, kTen, kAce };

constexpr int suit_of(int card) { return card >> 3; }
constexpr int rank_of(int card) { return card & 7; }
constexpr int make_card(int suit, int rank) { return suit * 8 + rank; }
constexpr CardSet card_bit(int card) { return CardSet{1} << card; }
constexpr int suit_shift(int suit) { return suit * 8; }
constexpr CardSet suit_mask(int suit) { return CardSet{0xFF} << suit_shift(suit); }
constexpr unsigned suit_byte(CardSet set, int suit) { return (set >> suit_shift(suit)) & 0xFF; }
constexpr int card_count(CardSet set) { return std::popcount(set); }
constexpr int lowest_card(CardSet set) { return std::countr_zero(set); }
constexpr int highest_card(CardSet set) { return 31 - std::countl_zero(set); }
constexpr bool contains(CardSet set, int card) { return (set >> card) & 1; }

constexpr int partner_of(int seat) { return seat ^ 2; }
constexpr int team_of(int seat) { return seat & 1; }
constexpr int next_seat(int seat) { return (seat + 1) & 3; }

// Trump order J > 9 > A > 10 > K > Q > 8 > 7.
inline constexpr uint8_t kTrumpStrength[8] = {0, 1, 6, 7, 2, 3, 4, 5};
// Rank-position byte of the trumps that beat a trump of each rank position.
inline constexpr uint8_t kHigherTrumps[8] = {0xFE, 0xFC, 0x08, 0x00, 0xEC, 0xCC, 0x8C, 0x0C};
inline constexpr uint8_t kPlainPoints[8] = {0, 0, 0, 2, 3, 4, 10, 11};
inline constexpr uint8_t kTrumpPoints[8] = {0, 0, 14, 20, 3, 4, 10, 11};
inline constexpr char kSuitLetters[] = "SHDC";

// Points of a deal: the 32 cards are worth 152 under any trump; the last trick adds 10, or
// 100 instead when one team takes all eight tricks (capot); belote and rebelote add 20.
constexpr int kCardPoints = 152;
constexpr int kLastTrickBonus = 10;
constexpr int kCapotBonus = 100;
constexpr int kDealPoints = kCardPoints + kLastTrickBonus;  // 162
constexpr int kCapotPoints = kCardPoints + kCapotBonus;     // 252
constexpr int kBelotePoints = 20;
inline constexpr char kSeatLetters[] = "NESW";

// Card points of every subset of one suit (a suit byte), from the points of each of its bits.
constexpr std::array<uint8_t, 256> points_of_bytes(auto points_of_bit) {
  std::array<uint8_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte)
    for (int bit = 0; bit < 8; ++bit)
      if (byte >> bit & 1) table[byte] = static_cast<uint8_t>(table[byte] + points_of_bit(bit));
  return table;
}
inline constexpr auto kPlainPointsOfByte =
    points_of_bytes([](int rank) { return kPlainPoints[rank]; });

constexpr int card_points(int card, int trump) {
  return suit_of(card) == trump ? kTrumpPoints[rank_of(card)] : kPlainPoints[rank_of(card)];
}

// Cards of `hand` in the trump suit that beat a trump of rank position `rank`.
constexpr CardSet over_trumps(CardSet hand, int trump, int rank) {
  return hand & (CardSet{kHigherTrumps[rank]} << suit_shift(trump));
}

// kSelectInByte[byte][k]: position of the k-th set bit (0 = lowest) of a byte.
inline constexpr auto kSelectInByte = [] {
  std::array<std::array<uint8_t, 8>, 256> table{};
  for (int byte = 0; byte < 256; ++byte)
    for (int bit = 0, k = 0; bit < 8; ++bit)
      if (byte >> bit & 1) table[byte][k++] = static_cast<uint8_t>(bit);
  return table;
}();

// The set bit of rank `index` (0 = lowest) of a set holding more than `index` bits.
// Narrowed by halves without branches: the index is random, so a loop would mispredict.
template <std::unsigned_integral Set>
inline int nth_set_bit(Set set, unsigned index) {
  int shift = 0;
  for (int width = 4 * static_cast<int>(sizeof(Set)); width >= 8; width /= 2) {
    const Set low_mask = static_cast<Set>((uint64_t{1} << width) - 1);
    const unsigned low =
        static_cast<unsigned>(std::popcount(static_cast<Set>((set >> shift) & low_mask)));
    // Masks, not conditional expressions, which the compiler may turn into jumps.
    const unsigned upper = 0u - static_cast<unsigned>(index >= low);
    index -= low & upper;
    shift += width & static_cast<int>(upper);
  }
  return shift + kSelectInByte[(set >> shift) & 0xFF][index];
}

// Card names such as "7S", "10H", "AC"; defined for indices 0..31.
std::string card_name(int card);
// Card names of a set in increasing index order, separated by one space.
std::string hand_listing(CardSet set);
// Bid names in phase 0 ("Pass", "80S", "CapotH", "Coinche", "?43"), card names otherwise.
// A nonzero phase needs a card index 0..31.
std::string action_name(int action, int phase);

}  // namespace mirtal
