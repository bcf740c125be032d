#include "search/dd/dd_position.h"

namespace mirtal {

DdPosition dd_position(const GameState& s) {
  DdPosition p{};
  for (int seat = 0; seat < kNumSeats; ++seat) p.hands[seat] = s.hands[seat];
  p.played = s.played;
  p.on_table = trick_cards(s);
  p.seat = s.current_player;
  p.leader = s.trick_leader;
  p.count = s.trick_count;
  p.trump = s.contract.trump;
  for (int team = 0; team < 2; ++team) {
    p.points[team] = s.points[team];
    p.tricks[team] = s.tricks_won[team];
  }
  if (p.count) {
    p.led = static_cast<uint8_t>(suit_of(s.trick[s.trick_leader]));
    p.top = static_cast<uint8_t>(winning_card(p.on_table, p.led, p.trump));
    p.winner = static_cast<uint8_t>(seat_of_card(s.trick, s.trick_leader, p.top));
    p.trick_points = static_cast<uint8_t>(points_of_cards(p.on_table, p.trump));
  }
  return p;
}

}  // namespace mirtal
