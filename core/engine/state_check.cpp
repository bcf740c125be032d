#include "engine/state_check.h"

#include <cstring>

#include "engine/bidding.h"

namespace mirtal {

namespace {

bool is_card_byte(uint8_t byte) { return byte < kNumCards || byte == kNoCard; }

std::string field(const char* name, int value) {
  return std::string(name) + " " + std::to_string(value);
}

// The current trick holds cards exactly for the trick_count seats from the leader on.
std::string trick_fault(const GameState& s) {
  for (int i = 0; i < 4; ++i) {
    const int seat = (s.trick_leader + i) & 3;
    const uint8_t card = s.trick[seat];
    if (!is_card_byte(card) || (card == kNoCard) != (i >= s.trick_count))
      return field("trick card", card) + " for seat " + std::to_string(seat);
  }
  return {};
}

std::string history_fault(const GameState& s) {
  const int completed = s.completed_tricks();
  for (int k = 0; k < 8; ++k)
    for (uint8_t card : s.trick_history[k])
      if (k < completed ? card >= kNumCards : card != kNoCard)
        return field("trick history card", card) + " in trick " + std::to_string(k);
  return {};
}

CardSet cards_of_slots(const uint8_t slots[4]) {
  CardSet set = 0;
  for (int seat = 0; seat < 4; ++seat)
    if (slots[seat] != kNoCard) set |= card_bit(slots[seat]);
  return set;
}

// `played` is what the trick and the completed tricks hold: the searches take the cards
// still out from it.
std::string played_fault(const GameState& s) {
  CardSet cards = cards_of_slots(s.trick);
  for (int k = 0; k < s.completed_tricks(); ++k) cards |= cards_of_slots(s.trick_history[k]);
  return s.played == cards ? std::string() : "played " + std::to_string(s.played);
}

// Before the first card (the bidding, or a deal voided by four passes) play has written
// nothing: an auction that ends starts play from trick 0.
std::string unplayed_fault(const GameState& s) {
  const struct {
    const char* name;
    uint8_t value;
  } fields[] = {{"trick_count", s.trick_count},  {"tricks_won", s.tricks_won[0]},
                {"tricks_won", s.tricks_won[1]}, {"points", s.points[0]},
                {"points", s.points[1]},         {"voids", s.voids[0]},
                {"voids", s.voids[1]},           {"voids", s.voids[2]},
                {"voids", s.voids[3]},           {"belote", s.belote[0]},
                {"belote", s.belote[1]}};
  for (const auto& f : fields)
    if (f.value != 0) return field(f.name, f.value) + " before any card is played";
  return {};
}

// The end of a played deal keeps its eighth trick on the table, as play leaves it.
std::string finished_fault(const GameState& s) {
  if (s.completed_tricks() == 0) return unplayed_fault(s);
  if (s.completed_tricks() != 8)
    return field("total tricks_won in a finished deal", s.completed_tricks());
  if (s.trick_count != 4) return field("trick_count in a finished deal", s.trick_count);
  if (std::memcmp(s.trick, s.trick_history[7], sizeof s.trick) != 0)
    return field("trick card", s.trick[0]) + " not the last trick's";
  return {};
}

// What the phase allows of the trick counts.
std::string phase_fault(const GameState& s) {
  switch (s.phase) {
    case kBidding: return unplayed_fault(s);
    case kPlaying:
      // A card played from here must neither complete a ninth trick nor join a full one.
      if (s.trick_count == 4) return field("trick_count in play", s.trick_count);
      if (s.completed_tricks() == 8) return field("total tricks_won in play", 8);
      if (s.current_player != ((s.trick_leader + s.trick_count) & 3))
        return field("current_player", s.current_player) + " out of turn";
      return {};
    default: return finished_fault(s);
  }
}

}  // namespace

std::string state_fault(const GameState& s) {
  const struct {
    const char* name;
    uint8_t value, max;
  } ranges[] = {{"phase", s.phase, kDone},
                {"trick_leader", s.trick_leader, 3},
                {"trick_count", s.trick_count, 4},
                {"current_player", s.current_player, 3},
                {"dealer", s.dealer, 3},
                {"bid_player", s.bid_player, 3},
                {"bid_suit", s.bid_suit, 3},
                {"bid_coinche", s.bid_coinche, 2},
                {"contract trump", s.contract.trump, 3},
                {"contract team", s.contract.team, 1},
                {"contract coinche", s.contract.coinche, 2},
                {"tricks_won", s.tricks_won[0], 8},
                {"tricks_won", s.tricks_won[1], 8},
                {"belote", s.belote[0], 2},
                {"belote", s.belote[1], 2},
                {"belote_player", s.belote_player[0], 3},
                {"belote_player", s.belote_player[1], 3},
                {"voids", s.voids[0], 0xF},
                {"voids", s.voids[1], 0xF},
                {"voids", s.voids[2], 0xF},
                {"voids", s.voids[3], 0xF}};
  for (const auto& range : ranges)
    if (range.value > range.max) return field(range.name, range.value);
  // The bidders shift and index by bid levels; the scoring multiplies contract values.
  if (!is_contract_value(s.bid_value)) return field("bid_value", s.bid_value);
  if (!is_contract_value(s.contract.value)) return field("contract value", s.contract.value);
  if (s.completed_tricks() > 8) return field("total tricks_won", s.completed_tricks());
  if (std::string fault = phase_fault(s); !fault.empty()) return fault;
  if (std::string fault = contract_fault(s); !fault.empty()) return fault;
  if (std::string fault = trick_fault(s); !fault.empty()) return fault;
  if (std::string fault = history_fault(s); !fault.empty()) return fault;
  return played_fault(s);
}

std::string contract_fault(const GameState& s) {
  if (s.phase == kBidding) return {};
  const bool played = s.phase == kPlaying || s.completed_tricks() > 0;
  if (played && s.contract.value == 0) return field("contract value in play", 0);
  if (!played && s.contract.value != 0)
    return field("contract value in a deal passed out", s.contract.value * 10);
  return {};
}

std::string deal_fault(const GameState& s) {
  CardSet seen = s.played;
  for (int seat = 0; seat < 4; ++seat) {
    if (const CardSet twice = seen & s.hands[seat])
      return "card " + card_name(lowest_card(twice)) + " is held by seat " + std::to_string(seat) +
             " and by another seat or already played";
    seen |= s.hands[seat];
  }
  for (int seat = 0; seat < 4; ++seat) {
    const int to_play = 8 - s.completed_tricks() - (s.trick[seat] != kNoCard ? 1 : 0);
    const int held = card_count(s.hands[seat]);
    if (held != to_play)
      return "seat " + std::to_string(seat) + " holds " + std::to_string(held) + " cards, " +
             std::to_string(to_play) + " remain to be played";
  }
  return {};
}

}  // namespace mirtal
