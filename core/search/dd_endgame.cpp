#include "search/dd_endgame.h"

#include <algorithm>

#include "engine/play.h"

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

// Every card of the last trick is forced: each hand holds its last card.
int last_trick_value(const Endgame& e, int leader) {
  const CardSet cards = e.hands[0] | e.hands[1] | e.hands[2] | e.hands[3];
  const int winner = winning_card(cards, suit_of(lowest_card(e.hands[leader])), e.trump);
  if (!contains(e.hands[0] | e.hands[2], winner)) return e.ns_points;
  return e.ns_points + points_of_cards(cards, e.trump) + (e.ew_has_trick ? kLastTrickBonus : kCapotBonus);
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

int dd_endgame_value(const DdPosition& p, int alpha, int beta) {
  const Endgame e{{p.hands[0], p.hands[1], p.hands[2], p.hands[3]}, p.trump, p.points[0],
                  p.tricks[1] != 0};
  const Trick t{p.seat, p.count, p.led, p.top, p.winner, p.trick_points};
  const int tricks_left = 8 - p.completed();
  if (tricks_left == 1 && p.count == 0) return last_trick_value(e, p.leader);
  return trick_value(e, t, tricks_left, alpha, beta);
}

}  // namespace mirtal
