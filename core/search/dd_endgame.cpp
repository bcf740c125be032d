#include "search/dd_endgame.h"

#include <algorithm>

#include "engine/play.h"
#include "engine/trick.h"

namespace mirtal {

namespace {

constexpr int kNoValueForNs = -32768;
constexpr int kNoValueForEw = 32767;

// What the search needs of a position: the hands and the score, no history.
struct Endgame {
  CardSet hands[4];
  int trump;
  int ns_points;
  bool ew_has_trick;  // NS's last trick then earns the last-trick bonus, not the capot's
};

// The trick being played: its cards so far, led suit, winning card and seat, card points.
struct Trick {
  int seat, count, led, top, winner, points;
};

int points_of(CardSet cards, int trump) {
  int points = kTrumpGainOfByte[suit_byte(cards, trump)];
  for (int suit = 0; suit < 4; ++suit) points += kPlainPointsOfByte[suit_byte(cards, suit)];
  return points;
}

// Every card of the last trick is forced: each hand holds its last card.
int last_trick_value(const Endgame& e, int leader) {
  const CardSet cards = e.hands[0] | e.hands[1] | e.hands[2] | e.hands[3];
  const int winner = winning_card(cards, suit_of(lowest_card(e.hands[leader])), e.trump);
  if (!contains(e.hands[0] | e.hands[2], winner)) return e.ns_points;
  return e.ns_points + points_of(cards, e.trump) + (e.ew_has_trick ? kLastTrickBonus : kCapotBonus);
}

int trick_value(const Endgame& e, const Trick& t, int tricks_left, int alpha, int beta);

// The trick is complete: score it, then the last trick, or the deal is over.
int after_trick(Endgame e, const Trick& t, int tricks_left) {
  const bool ns_wins = team_of(t.winner) == 0;
  if (ns_wins) e.ns_points += t.points;
  e.ew_has_trick |= !ns_wins;
  if (tricks_left == 2) return last_trick_value(e, t.winner);
  return e.ns_points + (ns_wins ? (e.ew_has_trick ? kLastTrickBonus : kCapotBonus) : 0);
}

int trick_value(const Endgame& e, const Trick& t, int tricks_left, int alpha, int beta) {
  if (t.count == 4) return after_trick(e, t, tricks_left);
  const int seat = t.seat;
  const CardSet hand = e.hands[seat];
  const CardSet legal =
      t.count == 0 ? hand
                   : legal_following(hand, e.trump, t.led, kCardsBeating[e.trump][t.top],
                                     t.count >= 2 && t.winner == partner_of(seat));
  const bool maximising = team_of(seat) == 0;
  int best = maximising ? kNoValueForNs : kNoValueForEw;
  for (CardSet cards = legal; cards; cards &= cards - 1) {
    const int card = lowest_card(cards);
    Endgame next = e;
    next.hands[seat] &= ~card_bit(card);
    Trick played = t;
    played.seat = next_seat(seat);
    ++played.count;
    played.points += card_points(card, e.trump);
    if (t.count == 0) {
      played.led = suit_of(card);
      played.top = card;
      played.winner = seat;
    } else if (contains(kCardsBeating[e.trump][t.top], card)) {
      played.top = card;
      played.winner = seat;
    }
    const int v = trick_value(next, played, tricks_left, alpha, beta);
    if (maximising) {
      best = std::max(best, v);
      alpha = std::max(alpha, v);
    } else {
      best = std::min(best, v);
      beta = std::min(beta, v);
    }
    if (alpha >= beta) break;
  }
  return best;
}

}  // namespace

int dd_endgame_value(const GameState& s, int alpha, int beta) {
  const Endgame e{{s.hands[0], s.hands[1], s.hands[2], s.hands[3]},
                  s.contract.trump,
                  s.points[0],
                  s.tricks_won[1] != 0};
  Trick t{s.current_player, s.trick_count, 0, kNoCard, s.trick_leader, 0};
  if (s.trick_count) {
    const CardSet on_table = trick_cards(s);
    t.led = suit_of(s.trick[s.trick_leader]);
    t.top = winning_card(on_table, t.led, e.trump);
    t.winner = seat_of_card(s.trick, s.trick_leader, t.top);
    t.points = points_of(on_table, e.trump);
  }
  const int tricks_left = 8 - s.completed_tricks();
  if (tricks_left == 1 && s.trick_count == 0) return last_trick_value(e, s.trick_leader);
  return trick_value(e, t, tricks_left, alpha, beta);
}

}  // namespace mirtal
