#include "search/dd/dd_endgame.h"

#include <algorithm>

#include "engine/play.h"

namespace mirtal {

namespace {

// What the search needs of a position: the hands, changed in place as cards are tried, and
// the score, no history.
struct Endgame {
  CardSet hands[4];
  int trump;
  int ns_points;    // before the current trick
  int points_left;  // card points of the current trick and of every card still held
  bool ew_has_trick;  // NS's last trick then earns the last-trick bonus, not the capot's
};

// The trick being played: its cards so far, led suit, winning card and seat, card points.
struct Trick {
  int seat, count, led, top, winner, points;
};

int trick_value(Endgame& e, const Trick& t, int alpha, int beta);

// Whether NS takes the last trick, whose every card left is forced: `on_table` holds the
// cards already played to it, the best of them by `winner`, and `led` is its suit.
bool ns_takes_last_trick(const CardSet hands[4], CardSet on_table, int led, int winner, int trump) {
  const CardSet held = hands[0] | hands[1] | hands[2] | hands[3];
  const int top = winning_card(held | on_table, led, trump);
  return contains(held, top) ? contains(hands[0] | hands[2], top) : team_of(winner) == 0;
}

// The next to last trick is complete: score it, then the last one, where each hand holds
// its last card and earns what is left.
int after_trick(const Endgame& e, const Trick& t) {
  const bool ns_wins = team_of(t.winner) == 0;
  const int ns_points = e.ns_points + (ns_wins ? t.points : 0);
  const int led = suit_of(lowest_card(e.hands[t.winner]));
  if (!ns_takes_last_trick(e.hands, 0, led, t.winner, e.trump)) return ns_points;
  const bool ew_has_trick = e.ew_has_trick || !ns_wins;
  return ns_points + e.points_left - t.points + (ew_has_trick ? kLastTrickBonus : kCapotBonus);
}

int trick_value(Endgame& e, const Trick& t, int alpha, int beta) {
  if (t.count == 4) return after_trick(e, t);
  const int seat = t.seat;
  const CardSet hand = e.hands[seat];
  const CardSet legal = t.count == 0
                            ? hand
                            : legal_following(hand, e.trump, t.led, kCardsBeating[e.trump][t.top],
                                              t.count >= 2 && t.winner == partner_of(seat));
  const bool maximising = team_of(seat) == 0;
  int best = maximising ? kNoValueForNs : kNoValueForEw;
  for (CardSet cards = legal; cards; cards &= cards - 1) {
    const int card = lowest_card(cards);
    e.hands[seat] = hand & ~card_bit(card);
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
    const int v = trick_value(e, played, alpha, beta);
    if (maximising) {
      best = std::max(best, v);
      alpha = std::max(alpha, v);
    } else {
      best = std::min(best, v);
      beta = std::min(beta, v);
    }
    if (alpha >= beta) break;
  }
  e.hands[seat] = hand;
  return best;
}

// The last trick, under way or about to be led.
int last_trick_value(const DdPosition& p) {
  const int led = p.count ? p.led : suit_of(lowest_card(p.hands[p.seat]));
  if (!ns_takes_last_trick(p.hands, p.on_table, led, p.winner, p.trump)) return p.points[0];
  const CardSet held = p.hands[0] | p.hands[1] | p.hands[2] | p.hands[3];
  return p.points[0] + p.trick_points + points_of_cards(held, p.trump) +
         (p.tricks[1] != 0 ? kLastTrickBonus : kCapotBonus);
}

}  // namespace

int dd_endgame_value(const DdPosition& p, int alpha, int beta) {
  if (p.completed() == 7) return last_trick_value(p);
  const CardSet held = p.hands[0] | p.hands[1] | p.hands[2] | p.hands[3];
  Endgame e{{p.hands[0], p.hands[1], p.hands[2], p.hands[3]},
            p.trump,
            p.points[0],
            p.trick_points + points_of_cards(held, p.trump),
            p.tricks[1] != 0};
  const Trick t{p.seat, p.count, p.led, p.top, p.winner, p.trick_points};
  return trick_value(e, t, alpha, beta);
}

}  // namespace mirtal
