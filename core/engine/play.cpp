#include "engine/play.h"

#include <array>
#include <cstring>

#include "engine/trick.h"

namespace mirtal {

CardSet legal_plays(const GameState& s) {
  const int seat = s.current_player;
  const CardSet hand = s.hands[seat];
  if (s.trick_count == 0) return hand;

  const int trump = s.contract.trump;
  const CardSet trumps = hand & suit_mask(trump);
  const int led = suit_of(s.trick[s.trick_leader]);
  const CardSet follow = hand & suit_mask(led);
  // Without trumps, or holding the led suit, there is no obligation beyond following.
  if (led != trump && follow) return follow;
  if (!trumps) return hand;

  const CardSet in_trick = trick_cards(s);
  const unsigned trumps_in_trick = suit_byte(in_trick, trump);
  const CardSet over = over_trumps(hand, trump, kBestTrumpRank[trumps_in_trick]);
  if (led == trump) return over ? over : trumps;

  const bool partner_winning =
      s.trick_count >= 2 && s.trick[partner_of(seat)] == winning_card(in_trick, led, trump);
  if (partner_winning) {
    // A seat holding only trumps over-trumps its partner's ruff when it can.
    if (hand != trumps || !trumps_in_trick) return hand;
    return over ? over : hand;
  }
  if (trumps_in_trick) return over ? over : hand;
  return trumps;
}

namespace {

// Card points of every subset of one suit, plain and trump.
constexpr auto points_of_bytes(const uint8_t (&points)[8]) {
  std::array<uint8_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte)
    for (int rank = 0; rank < 8; ++rank)
      if (byte >> rank & 1) table[byte] = static_cast<uint8_t>(table[byte] + points[rank]);
  return table;
}
constexpr auto kPlainPointsOfByte = points_of_bytes(kPlainPoints);
constexpr auto kTrumpPointsOfByte = points_of_bytes(kTrumpPoints);

void record_belote(GameState& s, int seat, int card) {
  const int trump = s.contract.trump;
  if (suit_of(card) != trump || (rank_of(card) != kQueen && rank_of(card) != kKing)) return;
  const int team = team_of(seat);
  const int other = make_card(trump, rank_of(card) == kQueen ? kKing : kQueen);
  if (s.belote[team] == 1 && s.belote_player[team] == seat) {
    s.belote[team] = 2;
  } else if (s.belote[team] == 0 && contains(s.hands[seat], other)) {
    s.belote[team] = 1;
    s.belote_player[team] = static_cast<uint8_t>(seat);
  }
}

}  // namespace

PlayResult play_card(GameState& s, int card) {
  const int seat = s.current_player;
  s.hands[seat] &= ~card_bit(card);
  s.played |= card_bit(card);
  s.trick[seat] = static_cast<uint8_t>(card);
  ++s.trick_count;
  if (s.trick_count >= 2) {
    const int led = suit_of(s.trick[s.trick_leader]);
    if (suit_of(card) != led) s.voids[seat] |= static_cast<uint8_t>(1u << led);
  }
  record_belote(s, seat, card);

  if (s.trick_count < 4) {
    s.current_player = static_cast<uint8_t>(next_seat(seat));
    return PlayResult{s.current_player, s.trick_count};
  }

  const int trump = s.contract.trump;
  const int k = s.completed_tricks();
  std::memcpy(s.trick_history[k], s.trick, 4);
  const CardSet cards = trick_cards(s);
  int points = 0;
  for (int suit = 0; suit < 4; ++suit)
    points += (suit == trump ? kTrumpPointsOfByte : kPlainPointsOfByte)[suit_byte(cards, suit)];
  const int best = winning_card(cards, suit_of(s.trick[s.trick_leader]), trump);
  int winner = s.trick_leader;
  while (s.trick[winner] != best) winner = next_seat(winner);
  const int team = team_of(winner);
  s.points[team] = static_cast<uint8_t>(s.points[team] + points);
  ++s.tricks_won[team];

  if (k == 7) {
    s.points[team] = static_cast<uint8_t>(s.points[team] + (s.tricks_won[team] == 8 ? 100 : 10));
    s.phase = kDone;
    return PlayResult{kDealOver, static_cast<uint8_t>(team)};
  }
  s.trick_leader = s.current_player = static_cast<uint8_t>(winner);
  s.trick_count = 0;
  for (uint8_t& slot : s.trick) slot = kNoCard;
  return PlayResult{static_cast<uint8_t>(winner), static_cast<uint8_t>(team)};
}

}  // namespace mirtal
