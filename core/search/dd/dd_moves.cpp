#include "search/dd/dd_moves.h"

#include <array>

#include "engine/trick.h"
#include "search/dd/dd_suits.h"

namespace mirtal {

namespace {

// A card's strength within its suit, as a bit of the suit's byte in strength order.
unsigned strength_bit(int card, int trump) {
  return suit_of(card) == trump ? 1u << kTrumpStrength[rank_of(card)] : 1u << rank_of(card);
}

// The suit byte of `set` in strength order.
unsigned strength_byte(CardSet set, int suit, int trump) {
  const unsigned byte = suit_byte(set, suit);
  return suit == trump ? kByTrumpStrength[byte] : byte;
}

// The mover's lower card of each equivalent neighbouring pair, as bits of `legal` (one suit,
// bits in strength order), given the other cards of the suit still in play and the points.
unsigned redundant_in_suit(unsigned legal, unsigned others, const uint8_t points[8]) {
  unsigned redundant = 0;
  int low = std::countr_zero(legal);
  for (unsigned rest = legal & (legal - 1); rest; rest &= rest - 1) {
    const int high = std::countr_zero(rest);
    const unsigned between = ((1u << high) - 1) & ~((2u << low) - 1);
    if (points[low] == points[high] && !(others & between)) redundant |= 1u << low;
    low = high;
  }
  return redundant;
}

// Rank positions whose points some other rank of the suit shares: only those can collapse.
constexpr unsigned shared_points_ranks(const uint8_t points[8]) {
  unsigned ranks = 0;
  for (int a = 0; a < 8; ++a)
    for (int b = 0; b < 8; ++b)
      if (a != b && points[a] == points[b]) ranks |= 1u << a;
  return ranks;
}
constexpr unsigned kSharedPlainRanks = shared_points_ranks(kPlainPoints);
constexpr unsigned kSharedTrumpRanks = shared_points_ranks(kTrumpPoints);
constexpr CardSet kSharedRanksOfEverySuit = CardSet{kSharedPlainRanks} * 0x01010101u;
// Two such cards of one suit then lie one or two bits apart, never across a suit's byte.
static_assert(kSharedPlainRanks < 8 && kSharedTrumpRanks < 8);

}  // namespace

CardSet reduce_equivalent_cards(const GameState& state, CardSet legal) {
  return reduce_equivalent_cards(dd_position(state), legal);
}

CardSet reduce_equivalent_cards(const DdPosition& p, CardSet legal) {
  const int trump = p.trump;
  // Most positions hold no two cards of one suit with shared points: a test of the whole set.
  const CardSet shared = legal & ((kSharedRanksOfEverySuit & ~suit_mask(trump)) |
                                  (CardSet{kSharedTrumpRanks} << suit_shift(trump)));
  if (!(shared & ((shared >> 1) | (shared >> 2)))) return legal;
  const CardSet others = ~(p.hands[p.seat] | p.played) | p.on_table;
  CardSet reduced = legal;
  for (int suit = 0; suit < 4; ++suit) {
    const unsigned mine = suit_byte(legal, suit);
    if (card_count(mine & (suit == trump ? kSharedTrumpRanks : kSharedPlainRanks)) < 2) continue;
    const unsigned theirs = suit_byte(others, suit);
    const unsigned redundant =
        suit == trump
            ? kTrumpRanksOfStrengths[redundant_in_suit(
                  kByTrumpStrength[mine], kByTrumpStrength[theirs], kTrumpPointsByStrength.data())]
            : redundant_in_suit(mine, theirs, kPlainPoints);
    reduced &= ~(CardSet{redundant} << suit_shift(suit));
  }
  return reduced;
}

int next_stronger_card(CardSet cards, int card, int trump) {
  const int suit = suit_of(card);
  const unsigned above = ~(2 * strength_bit(card, trump) - 1);
  const unsigned stronger = strength_byte(cards, suit, trump) & above;
  if (!stronger) return kNoCard;
  const unsigned weakest = stronger & (0u - stronger);
  const unsigned rank_bit = suit == trump ? kTrumpRanksOfStrengths[weakest] : weakest;
  return make_card(suit, std::countr_zero(rank_bit));
}

namespace {

// Whether `card` beats `best`, the card winning the trick so far.
bool beats(int card, int best, int trump) {
  if (suit_of(card) != suit_of(best)) return suit_of(card) == trump;
  return strength_bit(card, trump) > strength_bit(best, trump);
}

// A master that no opponent can ruff; a low lead to a suit the partner takes (his card tops
// both opponents' and neither of them can ruff); or one he can ruff while they must follow.
int plain_lead_bonus(const DdPosition& s, int seat, int suit, int points, bool master) {
  const int trump = s.trump;
  const CardSet partner = s.hands[partner_of(seat)];
  const CardSet rivals = s.hands[next_seat(seat)] | s.hands[next_seat(partner_of(seat))];
  bool rivals_follow = true, rival_ruffs = false;
  for (int rival : {next_seat(seat), next_seat(partner_of(seat))}) {
    const bool follows = (s.hands[rival] & suit_mask(suit)) != 0;
    rivals_follow &= follows;
    rival_ruffs |= !follows && (s.hands[rival] & suit_mask(trump));
  }
  if (master) return rival_ruffs ? 0 : 200;
  if (!rival_ruffs && suit_byte(partner, suit) > suit_byte(rivals, suit)) return 150 - 2 * points;
  if (rivals_follow && !(partner & suit_mask(suit)) && (partner & suit_mask(trump)))
    return 120 - 2 * points;
  return -2 * points;
}

}  // namespace

DdMovePicker::DdMovePicker(const DdPosition& p, CardSet moves, int table_card, uint16_t killers,
                           DdOrder order)
    : position_(p), moves_(moves), order_(order) {
  for (int card : {table_card, killers & 0xFF, killers >> 8})
    if (card < kNumCards && contains(moves_ & ~placed_, card)) {
      first_[placed_count_++] = static_cast<uint8_t>(card);
      placed_ |= card_bit(card);
    }
}

int DdMovePicker::next() {
  if (next_placed_ < placed_count_) return first_[next_placed_++];
  if (!scored_) score_rest();
  if (!rest_count_) return kNoCard;
  int best = 0;
  for (int i = 1; i < rest_count_; ++i)
    if (ranked_[i] > ranked_[best]) best = i;
  const int32_t ranked = ranked_[best];
  ranked_[best] = ranked_[--rest_count_];
  return kNumCards - 1 - (ranked & 0xFF);
}

// Leads: masters first (no other hand holds a stronger card of the suit) unless an opponent
// ruffs them, trumps before plain cards while the opponents still hold trumps, after every
// other lead once they hold none; plain leads the partner takes or ruffs before the rest,
// the cheapest first. Follows: a card that takes the trick for the team, surely, gets the
// points it can (a ruff, the weakest trump that does); a card that may still be beaten, or
// that loses, risks as few as it can.
void DdMovePicker::score_rest() {
  scored_ = true;
  const DdPosition& s = position_;
  const int trump = s.trump;
  const int seat = s.seat;
  const CardSet others = (s.hands[0] | s.hands[1] | s.hands[2] | s.hands[3]) & ~s.hands[seat];
  const bool leading = s.count == 0;
  const int led = leading ? 0 : s.led;
  const int best = leading ? 0 : s.top;
  const bool partner_wins = !leading && s.winner == partner_of(seat);
  const bool last = s.count == 3;
  const bool rivals_trumps =
      ((s.hands[next_seat(seat)] | s.hands[next_seat(partner_of(seat))]) & suit_mask(trump)) != 0;
  for (CardSet rest = moves_ & ~placed_; rest; rest &= rest - 1) {
    const int card = lowest_card(rest);
    const int suit = suit_of(card);
    const int points = card_points(card, trump);
    int score;
    if (order_ == DdOrder::kRoot) {
      if (leading)
        score = suit == trump ? kTrumpStrength[rank_of(card)] + 100 : points;
      else
        score = suit == trump || suit == led ? points + 50 : -points;
    } else if (leading) {
      const bool master = strength_byte(others, suit, trump) < strength_bit(card, trump);
      score = suit == trump ? kTrumpStrength[rank_of(card)] + 100 : points;
      if (suit == trump)
        score += !rivals_trumps ? -150 : master ? 200 : 0;
      else
        score += plain_lead_bonus(s, seat, suit, points, master);
    } else {
      const bool wins = beats(card, best, trump);
      if (!wins && !partner_wins)
        score = -points;
      else if (last || !can_beat(s.hands[next_seat(seat)], wins ? card : best, led, trump))
        score = suit == trump && led != trump ? 100 - kTrumpStrength[rank_of(card)] : 100 + points;
      else
        score = wins ? 50 - points : -points;
    }
    ranked_[rest_count_++] = score * 256 + (kNumCards - 1 - card);
  }
}

}  // namespace mirtal
