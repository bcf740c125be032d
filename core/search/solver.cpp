#include "search/solver.h"

#include <algorithm>

#include "engine/play.h"
#include "search/dd_bounds.h"

namespace mirtal {

namespace {

constexpr int kNoValueForNs = -32768;
constexpr int kNoValueForEw = 32767;

bool ns_to_move(const GameState& s) { return team_of(s.current_player) == 0; }

int search(const GameState& s, int alpha, int beta, DdTables& t);

int value_after(const GameState& s, int card, int alpha, int beta, DdTables& t) {
  GameState next = s;
  play_card(next, card);
  return next.phase == kDone ? next.points[0] : search(next, alpha, beta, t);
}

// Every card of the last trick is forced.
int last_trick_value(GameState s) {
  while (s.phase != kDone) play_card(s, lowest_card(s.hands[s.current_player]));
  return s.points[0];
}

// Stores what a search with the window (alpha0, beta0) learnt, tightening an entry that
// already holds bounds for this position.
void store(uint64_t& slot, uint64_t key, int base, int best, int alpha0, int beta0, int card) {
  int lower = 0, upper = kDdMaxValue;
  if (dd_entry::matches(slot, key)) {
    lower = dd_entry::lower(slot);
    upper = dd_entry::upper(slot);
  }
  const int value = best - base;
  if (best > alpha0) lower = std::max(lower, value);
  if (best < beta0) upper = std::min(upper, value);
  slot = dd_entry::make(key, lower, upper, card);
}

int search(const GameState& s, int alpha, int beta, DdTables& t) {
  ++t.nodes;
  if (s.phase == kDone) return s.points[0];
  const int ns_points = s.points[0];
  const int upper = 152 - s.points[1] + (s.tricks_won[1] == 0 ? 100 : 10);
  if (upper <= alpha) return upper;
  if (beta <= ns_points) return ns_points;
  const int completed = s.completed_tricks();
  if (completed == 7) return last_trick_value(s);

  const CardSet legal = legal_plays(s);
  if (card_count(legal) == 1) return value_after(s, lowest_card(legal), alpha, beta, t);

  // Bounds and the table are used at trick starts only, where positions recur.
  uint64_t key = 0;
  uint64_t* slot = nullptr;
  int table_card = kNoCard;
  if (s.trick_count == 0) {
    const DdBounds sure = dd_sure_bounds(s);
    alpha = std::max(alpha, sure.lower);
    beta = std::min(beta, sure.upper);
    if (alpha >= beta) return sure.lower >= beta ? sure.lower : sure.upper;
    key = dd_position_key(s);
    slot = &t.transposition[dd_slot(key)];
    if (dd_entry::matches(*slot, key)) {
      const int lower = dd_entry::lower(*slot) + ns_points;
      const int upper_bound = dd_entry::upper(*slot) + ns_points;
      if (lower >= beta) return lower;
      if (upper_bound <= alpha) return upper_bound;
      alpha = std::max(alpha, lower);
      beta = std::min(beta, upper_bound);
      if (alpha >= beta) return lower;
      table_card = dd_entry::card(*slot);
    }
  }

  const bool maximising = ns_to_move(s);
  const int team = team_of(s.current_player);
  const int ply = 4 * completed + s.trick_count;
  const DdMoveList moves = dd_order_moves(s, reduce_equivalent_cards(s, legal), table_card,
                                          t.killers[ply], t.history[team]);
  const int alpha0 = alpha, beta0 = beta;
  int best = maximising ? kNoValueForNs : kNoValueForEw;
  int best_card = moves.cards[0];
  for (int i = 0; i < moves.count; ++i) {
    const int card = moves.cards[i];
    int v;
    if (i == 0) {
      v = value_after(s, card, alpha, beta, t);
    } else {
      // Prove the card no better with a null window; search it fully only when it is.
      v = maximising ? value_after(s, card, alpha, alpha + 1, t)
                     : value_after(s, card, beta - 1, beta, t);
      if (alpha < v && v < beta) v = value_after(s, card, alpha, beta, t);
    }
    if (maximising ? v > best : v < best) {
      best = v;
      best_card = card;
    }
    if (maximising)
      alpha = std::max(alpha, v);
    else
      beta = std::min(beta, v);
    if (alpha >= beta) {
      record_cutoff(t, ply, team, completed, card);
      break;
    }
  }
  if (slot) store(*slot, key, ns_points, best, alpha0, beta0, best_card);
  return best;
}

}  // namespace

int dd_search(const GameState& state, int alpha, int beta, DdTables& tables) {
  return search(state, alpha, beta, tables);
}

DdRootResult dd_solve_root(const GameState& state, DdTables& tables) {
  tables.clear();
  const DdMoveList moves =
      dd_order_moves(state, legal_plays(state), kNoCard, kNoKillers, tables.history[0]);
  DdRootResult result{};
  result.count = moves.count;
  result.best_card = moves.cards[0];
  int best = ns_to_move(state) ? kNoValueForNs : kNoValueForEw;
  for (int i = 0; i < moves.count; ++i) {
    const int card = moves.cards[i];
    const int v = value_after(state, card, kDdMinValue, kDdMaxValue, tables);
    result.entries[i] = DdRootEntry{static_cast<uint8_t>(card), static_cast<int16_t>(v)};
    if (ns_to_move(state) ? v > best : v < best) {
      best = v;
      result.best_card = static_cast<uint8_t>(card);
    }
  }
  return result;
}

int dd_best_card(const GameState& state, DdTables& tables) {
  tables.clear();
  const DdMoveList moves =
      dd_order_moves(state, legal_plays(state), kNoCard, kNoKillers, tables.history[0]);
  const bool maximising = ns_to_move(state);
  int best_card = moves.cards[0];
  int best = value_after(state, best_card, kDdMinValue, kDdMaxValue, tables);
  for (int i = 1; i < moves.count; ++i) {
    // Only a strictly better card replaces the best: a null window around it decides.
    const int card = moves.cards[i];
    const int v = maximising ? value_after(state, card, best, best + 1, tables)
                             : value_after(state, card, best - 1, best, tables);
    if (maximising ? v > best : v < best) {
      best = maximising ? value_after(state, card, best, kDdMaxValue, tables)
                        : value_after(state, card, kDdMinValue, best, tables);
      best_card = card;
    }
  }
  return best_card;
}

GameState dd_fresh_deal(const GameState& state, int trump) {
  GameState deal = deal_from_hands(state.hands, state.dealer);
  set_contract(deal, trump, 80, 0, 0);
  start_play(deal);
  return deal;
}

std::array<std::array<int, 2>, 4> dd_solve_all_suits(const GameState& state, DdTables& tables) {
  std::array<std::array<int, 2>, 4> scores{};
  for (int trump = 0; trump < 4; ++trump) {
    tables.clear();
    const int ns = dd_search(dd_fresh_deal(state, trump), kDdMinValue, kDdMaxValue, tables);
    const int ew = ns == kDdMaxValue ? 0 : ns == 0 ? kDdMaxValue : 162 - ns;
    scores[trump] = {ns, ew};
  }
  return scores;
}

}  // namespace mirtal
