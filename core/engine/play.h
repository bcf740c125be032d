// Card play: legal cards under the trump obligations, and playing one card.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "engine/branchless.h"
#include "engine/trick.h"

namespace mirtal {

// Cards the seat to act may play (phase Playing).
CardSet legal_plays(const GameState& state);

// What a played card did, for the searches.
struct PlayResult {
  uint8_t first;   // next seat; or the trick's winning seat; or kDealOver
  uint8_t second;  // cards now in the trick; or the winning team
};
constexpr uint8_t kDealOver = 100;

PlayResult play_card(GameState& state, int card);

// Pieces of card play for loops that play whole tricks and keep the trick at hand.

// The end of legal_plays' rule, for a seat that does not lead, holds trumps, and cannot
// follow a plain lead (or trumps were led): `top` is the card winning the trick so far,
// `trumps_in_trick` whether the trick holds a trump, `partner_winning` whether the seat's
// partner played `top`.
inline CardSet legal_holding_trumps(CardSet hand, int trump, int led, int top, bool trumps_in_trick,
                                    bool partner_winning) {
  const CardSet trumps = hand & suit_mask(trump);
  // The trumps above the trick's best trump; all of them over a plain winning card.
  const CardSet over = trumps & kCardsBeating[trump][top];
  if (led == trump) return over ? over : trumps;
  if (partner_winning) {
    // A seat holding only trumps over-trumps its partner's ruff when it can.
    if (hand != trumps || !trumps_in_trick) return hand;
    return over ? over : hand;
  }
  if (trumps_in_trick) return over ? over : hand;
  return trumps;
}

// The rule of legal_plays for a seat that does not lead, computed without branches: in
// random play every test of the rule is a coin toss, while the searches, whose tests repeat,
// are better served by legal_plays' early returns (tests hold the two to the same answers).
// `beating` is cards_beating of the card now winning the trick and `partner_winning` whether
// the seat's partner played that card.
inline CardSet legal_following(CardSet hand, int trump, int led, CardSet beating,
                               bool partner_winning) {
  const CardSet trumps = hand & suit_mask(trump);
  const CardSet follow = hand & suit_mask(led);
  // Before any trump every trump beats the trick: a seat that cannot follow must trump.
  const CardSet over = trumps & beating;
  // A seat whose partner is master plays freely while it keeps a plain card; holding only
  // trumps it must still over-trump its partner's ruff (any trump over a plain card).
  const bool free = partner_winning & (hand != trumps);
  // The first non-empty set in the rule's order of preference, else the whole hand.
  const bool plain_led = led != trump;
  const CardSet first = select_bits(plain_led, follow, over);
  const CardSet second = select_bits(plain_led, select_bits(free, 0, over), trumps);
  return first_nonempty(first, first_nonempty(second, hand));
}

// Belote and rebelote when `seat`, having taken `card` out of its hand, plays it.
inline void record_belote(GameState& s, int seat, int card) {
  const int trump = s.contract.trump;
  // Queen and king of a suit differ only in the lowest bit.
  if (static_cast<unsigned>(card - make_card(trump, kQueen)) > 1) return;
  const int team = team_of(seat);
  if (s.belote[team] == 1 && s.belote_player[team] == seat) {
    s.belote[team] = 2;
  } else if (s.belote[team] == 0 && contains(s.hands[seat], card ^ 1)) {
    s.belote[team] = 1;
    s.belote_player[team] = static_cast<uint8_t>(seat);
  }
}

// What the cards of every subset of one suit gain as trumps over their plain points.
inline constexpr auto kTrumpGainOfByte =
    points_of_bytes([](int rank) { return kTrumpPoints[rank] - kPlainPoints[rank]; });

// Card points of `cards` under `trump`: every card at its plain value, trumps raised to
// theirs, with no test of which suit is trump.
inline int points_of_cards(CardSet cards, int trump) {
  int points = kTrumpGainOfByte[suit_byte(cards, trump)];
  for (int suit = 0; suit < 4; ++suit) points += kPlainPointsOfByte[suit_byte(cards, suit)];
  return points;
}

// Closes the complete current trick (`cards`) won by `winner`: history, points, tricks and
// the last-trick bonus; the winner leads the next trick, or the deal is over.
inline PlayResult close_trick(GameState& s, CardSet cards, int winner) {
  const int trump = s.contract.trump;
  const int k = s.completed_tricks();
  std::memcpy(s.trick_history[k], s.trick, sizeof s.trick);
  const int points = points_of_cards(cards, trump);
  const int team = team_of(winner);
  s.points[team] = static_cast<uint8_t>(s.points[team] + points);
  ++s.tricks_won[team];

  if (k == 7) {
    const int bonus = s.tricks_won[team] == 8 ? kCapotBonus : kLastTrickBonus;
    s.points[team] = static_cast<uint8_t>(s.points[team] + bonus);
    s.phase = kDone;
    return PlayResult{kDealOver, static_cast<uint8_t>(team)};
  }
  s.trick_leader = s.current_player = static_cast<uint8_t>(winner);
  s.trick_count = 0;
  std::memset(s.trick, kNoCard, sizeof s.trick);
  return PlayResult{static_cast<uint8_t>(winner), static_cast<uint8_t>(team)};
}

}  // namespace mirtal
