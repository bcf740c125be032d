#include "search/rollout.h"

#include <cstring>

#include "engine/bidding.h"
#include "engine/play.h"
#include "engine/scoring.h"

namespace mirtal {

int nth_legal_bid(BidSet legal, unsigned index) {
  // Pass, then one run of bids and doubles: found by counting up from the run's start, where
  // narrowing 64 bits by halves would take three rounds after the index is drawn.
  const int above_pass = std::countr_zero(legal & (legal - 1));
  return index == 0 ? std::countr_zero(legal) : above_pass + static_cast<int>(index) - 1;
}

namespace {

// A trick in progress. Only what decides the next card is kept up to date card by card; the
// record catches up once the trick is complete (or play stops inside it), when the cards
// are known and that work no longer waits on the choice of each card.
struct TrickInHand {
  int leader;
  int led;
  uint32_t slots = ~0u;  // the record's four per-seat card bytes, empty slots included
  CardSet cards = 0;
  int count = 0;

  void add(int seat, int card) {
    slots ^= (kNoCard ^ static_cast<uint32_t>(card)) << (8 * seat);
    cards |= card_bit(card);
    ++count;
  }

  // The record as card-by-card play leaves it with `seat` to act, or just played.
  void lay(GameState& s, int seat) const {
    for (int i = 0; i < count; ++i) {
      const int player = (leader + i) & 3;
      const int card = static_cast<int>((slots >> (8 * player)) & 0xFF);
      s.hands[player] &= ~card_bit(card);
      // The lead is of the led suit, so only a later card can reveal a void.
      s.voids[player] = static_cast<uint8_t>(s.voids[player] | (suit_of(card) != led) << led);
      record_belote(s, player, card);
    }
    std::memcpy(s.trick, &slots, sizeof slots);
    s.trick_count = static_cast<uint8_t>(count);
    s.played |= cards;
    s.current_player = static_cast<uint8_t>(seat);
  }
};

// Plays whole tricks, from the first card of a trick in phase Playing, to the end of the
// deal. False, with the record as card-by-card play leaves it, when the seat to act holds
// no card.
bool play_out_tricks(GameState& s, Rng& rng) {
  const int trump = s.contract.trump;
  const auto& beating_of = kCardsBeating[trump];
  // The leader is carried from trick to trick rather than read back from the record.
  for (int leader = s.trick_leader;;) {
    int seat = leader;
    if (!s.hands[seat]) return false;
    int card = random_member(rng, s.hands[seat]);
    TrickInHand trick{seat, suit_of(card)};
    trick.add(seat, card);
    int winner = seat;
    CardSet beating = beating_of[card];
    // The second seat's partner has not played yet.
    CardSet legal = legal_following(s.hands[next_seat(seat)], trump, trick.led, beating, false);
#pragma GCC unroll 3
    for (int i = 1; i < 4; ++i) {
      seat = next_seat(seat);
      if (!legal) {
        trick.lay(s, seat);
        return false;
      }
      card = random_member(rng, legal);
      trick.add(seat, card);
      // The next seat's legal cards, if this card takes the trick (an opponent of the next
      // seat then wins it) and if it does not. The second does not depend on the card and is
      // worked out while the card is drawn; only the choice waits for it.
      const int next = next_seat(seat);
      const bool takes = contains(beating, card);
      const CardSet if_taken =
          legal_following(s.hands[next], trump, trick.led, beating_of[card], false);
      const CardSet if_not =
          legal_following(s.hands[next], trump, trick.led, beating, winner == partner_of(next));
      legal = select_bits(takes, if_taken, if_not);
      beating = select_bits(takes, beating_of[card], beating);
      winner = static_cast<int>(select_bits(takes, seat, winner));
    }
    trick.lay(s, seat);
    if (close_trick(s, trick.cards, winner).first == kDealOver) return true;
    leader = winner;
  }
}

}  // namespace

bool random_playout(GameState& state, Rng& rng, std::array<int16_t, 2>& score) {
  // A local generator stays in registers: the record's byte stores could alias a referenced one.
  Rng local = rng;
  while (state.phase == kBidding) {
    const BidSet legal = legal_bids(state);
    apply_bid(state,
              nth_legal_bid(legal, local.below(static_cast<uint32_t>(std::popcount(legal)))));
  }
  // A trick in progress is finished card by card.
  bool ok = true;
  while (ok && state.phase == kPlaying && state.trick_count != 0) {
    const CardSet legal = legal_plays(state);
    if (legal) play_card(state, random_member(local, legal));
    ok = legal != 0;
  }
  if (ok && state.phase == kPlaying) ok = play_out_tricks(state, local);
  rng = local;
  if (ok) score = deal_score(state);
  return ok;
}

PlayoutsEnd sum_playouts(const GameState& state, Rng& rng, uint32_t count, float sums[2],
                         const InterruptCheck& interrupt) {
  for (uint32_t i = 0; i < count; ++i) {
    if (i % kPlayoutsPerPoll == 0 && interrupt()) return PlayoutsEnd::kInterrupted;
    GameState copy = state;
    std::array<int16_t, 2> score;
    if (!random_playout(copy, rng, score)) return PlayoutsEnd::kNoLegalCard;
    sums[0] += score[0];
    sums[1] += score[1];
  }
  return PlayoutsEnd::kDone;
}

}  // namespace mirtal
