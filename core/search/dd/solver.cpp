#include "search/dd/solver.h"

#include <algorithm>
#include <cstring>

#include "engine/setup.h"
#include "search/dd/dd_bounds.h"
#include "search/dd/dd_endgame.h"

namespace mirtal {

namespace {

bool ns_to_move(const DdPosition& p) { return team_of(p.seat) == 0; }

int search(const DdPosition& p, int alpha, int beta, DdTables& t);

int value_after(const DdPosition& p, int card, int alpha, int beta, DdTables& t) {
  DdPosition next = p;
  dd_play(next, card);
  return next.over() ? next.points[0] : search(next, alpha, beta, t);
}

// What remains to be scored depends on the tricks each team has won only through the
// all-tricks bonus, so positions where both teams have a trick share one entry; and it does
// not depend on which of a seat's low cards are gone.
uint64_t table_key(const DdTables& t, uint32_t played, int leader, int ns_tricks, int completed) {
  const bool shared = ns_tricks != 0 && ns_tricks != completed;
  return dd_trick_start_key(t.low_cards.canonical(played), leader, shared ? 1 : ns_tricks);
}

// The table entries of the trick starts that the last card of a trick leads to, fetched
// together as soon as the cards are known; once in, one of them may settle the node before
// any card is searched (enhanced transposition cut-off).
class ChildEntries {
 public:
  // Left unfilled (no entry) until fetch: most nodes do not close a trick.
  ChildEntries() {}
  void fetch(const DdPosition& p, CardSet moves, DdTables& t) {
    tables_ = &t;
    const int completed = p.completed() + 1;
    const CardSet beating = kCardsBeating[p.trump][p.top];
    for (; moves; moves &= moves - 1) {
      const int card = lowest_card(moves);
      const int winner = contains(beating, card) ? p.seat : p.winner;
      const bool ns_wins = team_of(winner) == 0;
      keys_[count_] =
          table_key(t, p.played | card_bit(card), winner, p.tricks[0] + ns_wins, completed);
      ns_points_[count_] =
          p.points[0] + (ns_wins ? p.trick_points + card_points(card, p.trump) : 0);
      t.prefetch(keys_[count_]);
      ++count_;
    }
  }

  // A bound that cuts the window off for the team to move, or kNoValueForNs.
  int cutoff(bool maximising, int alpha, int beta) const {
    for (int i = 0; i < count_; ++i) {
      const DdSlot slot = tables_->find(keys_[i]);
      if (!slot.found()) continue;
      const int lower = dd_entry::lower(*slot.entry) + ns_points_[i];
      const int upper = dd_entry::upper(*slot.entry) + ns_points_[i];
      if (maximising ? lower >= beta : upper <= alpha) return maximising ? lower : upper;
    }
    return kNoValueForNs;
  }

 private:
  uint64_t keys_[8];
  int ns_points_[8];
  DdTables* tables_ = nullptr;
  int count_ = 0;
};

// Stores what a search with the window (alpha0, beta0) learnt, tightening an entry that
// already holds bounds for this position.
void store(DdSlot slot, int completed, int base, int best, int alpha0, int beta0, int card) {
  int lower = 0, upper = kDdMaxValue;
  if (slot.found()) {
    lower = dd_entry::lower(*slot.entry);
    upper = dd_entry::upper(*slot.entry);
  }
  const int value = best - base;
  if (best > alpha0) lower = std::max(lower, value);
  if (best < beta0) upper = std::min(upper, value);
  *slot.entry = dd_entry::make(slot.tag, 8 - completed, lower, upper, card);
}

int search(const DdPosition& s, int alpha, int beta, DdTables& t) {
  if (++t.nodes % kDdPollNodes == 0 && t.interrupt()) throw DdInterrupted{};
  if (s.over()) return s.points[0];
  const int ns_points = s.points[0];
  const int upper = dd_ceiling(s);
  if (upper <= alpha) return upper;
  if (beta <= ns_points) return ns_points;
  const int completed = s.completed();
  if (completed == 7) return dd_endgame_value(s, alpha, beta);

  const CardSet legal = dd_legal(s);
  if (card_count(legal) == 1) return value_after(s, lowest_card(legal), alpha, beta, t);
  // The trick's last card leads to trick starts, whose entries are fetched right away.
  const bool closes_trick = s.count == 3 && completed < 6;
  ChildEntries children;
  if (closes_trick) children.fetch(s, legal, t);

  // Bounds and the table are used at trick starts only, where positions recur.
  DdSlot slot{nullptr, 0};
  int table_card = kNoCard;
  if (s.count == 0) {
    slot = t.find(table_key(t, s.played, s.leader, s.tricks[0], completed));
    if (slot.found()) {
      const int lower = dd_entry::lower(*slot.entry) + ns_points;
      const int upper_bound = dd_entry::upper(*slot.entry) + ns_points;
      if (lower >= beta) return lower;
      if (upper_bound <= alpha) return upper_bound;
      alpha = std::max(alpha, lower);
      beta = std::min(beta, upper_bound);
      if (alpha >= beta) return lower;
      table_card = dd_entry::card(*slot.entry);
    }
    // With two tricks left the search costs less than the bounds, and what it stores then
    // holds for the wider window.
    if (completed < 6) {
      const DdBounds sure = dd_sure_bounds(s);
      alpha = std::max(alpha, sure.lower);
      beta = std::min(beta, sure.upper);
      if (alpha >= beta) return sure.lower >= beta ? sure.lower : sure.upper;
    }
  }

  if (completed == 6) {
    const int best = dd_endgame_value(s, alpha, beta);
    // Positions this deep are always searched this way, so the entry needs no card.
    if (slot.entry) store(slot, completed, ns_points, best, alpha, beta, 0);
    return best;
  }
  const bool maximising = ns_to_move(s);
  const int ply = 4 * completed + s.count;
  const CardSet moves = reduce_equivalent_cards(s, legal);
  if (closes_trick) {
    const int cut = children.cutoff(maximising, alpha, beta);
    if (cut != kNoValueForNs) return cut;
  }
  // Killers help at leads only: when following, how each card fares in the trick orders
  // the moves better than what cut off a sibling.
  DdMovePicker picker(s, moves, table_card, s.count ? kNoKillers : t.killers(ply));
  const int alpha0 = alpha, beta0 = beta;
  int best = maximising ? kNoValueForNs : kNoValueForEw;
  int best_card = kNoCard;
  for (int i = 0, card; (card = picker.next()) != kNoCard; ++i) {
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
      t.record_cutoff(ply, card);
      break;
    }
  }
  if (slot.entry) store(slot, completed, ns_points, best, alpha0, beta0, best_card);
  return best;
}

// Whether NS can force at least one trick, from a position where NS has none yet. The
// table holds the answers of trick starts, exact, as 0 or 1 in both bounds.
bool ns_can_win_a_trick(const DdPosition& s, DdTables& t) {
  if (s.tricks[0] != 0) return true;
  if (s.over()) return false;
  DdSlot slot{nullptr, 0};
  if (s.count == 0) {
    slot = t.find(dd_trick_start_key(s.played, s.leader, 0));
    if (slot.found()) return dd_entry::lower(*slot.entry) != 0;
  }
  // NS needs one card that wins a trick, EW one that keeps NS without.
  const bool maximising = ns_to_move(s);
  bool wins = !maximising;
  for (CardSet moves = reduce_equivalent_cards(s, dd_legal(s)); moves; moves &= moves - 1) {
    DdPosition next = s;
    dd_play(next, lowest_card(moves));
    if (ns_can_win_a_trick(next, t) == maximising) {
      wins = maximising;
      break;
    }
  }
  if (slot.entry) *slot.entry = dd_entry::make(slot.tag, 8 - s.completed(), wins, wins, 0);
  return wins;
}

// The position of a public call's state, its low cards indexed for the table's keys.
DdPosition root_position(const GameState& state, DdTables& t) {
  const DdPosition root = dd_position(state);
  t.low_cards.index(root);
  return root;
}

}  // namespace

int dd_search(const GameState& state, int alpha, int beta, DdTables& tables) {
  // A deal voided before its first card is over with no trick played.
  if (state.phase == kDone) return state.points[0];
  return search(root_position(state, tables), alpha, beta, tables);
}

DdRootResult dd_solve_root(const GameState& root, DdTables& tables) {
  tables.clear();
  const DdPosition state = root_position(root, tables);
  const CardSet legal = dd_legal(state);
  const bool maximising = ns_to_move(state);
  // Equivalent cards are worth the same: one card of each run is searched.
  const CardSet searched = reduce_equivalent_cards(state, legal);
  int values[kNumCards];
  DdMovePicker order(state, searched, kNoCard, kNoKillers);
  int best = order.next();
  values[best] = value_after(state, best, kDdMinValue, kDdMaxValue, tables);
  for (int card; (card = order.next()) != kNoCard;) {
    // Most cards are worse than the best so far: a window that ends at it solves them;
    // one that fails beyond it is better and is solved from there on.
    const int bound = values[best];
    int v = maximising ? value_after(state, card, kDdMinValue, bound + 1, tables)
                       : value_after(state, card, bound - 1, kDdMaxValue, tables);
    if (maximising ? v > bound : v < bound) {
      v = maximising ? value_after(state, card, v - 1, kDdMaxValue, tables)
                     : value_after(state, card, kDdMinValue, v + 1, tables);
      best = card;
    }
    values[card] = v;
  }
  for (CardSet rest = legal & ~searched; rest; rest &= rest - 1) {
    int equivalent = lowest_card(rest);
    while (!contains(searched, equivalent))
      equivalent = next_stronger_card(legal, equivalent, state.trump);
    values[lowest_card(rest)] = values[equivalent];
  }

  DdRootResult result{};
  DdMovePicker picker(state, legal, kNoCard, kNoKillers, DdOrder::kRoot);
  for (int card, best_value = 0; (card = picker.next()) != kNoCard; ++result.count) {
    const int v = values[card];
    if (result.count == 0 || (maximising ? v > best_value : v < best_value)) {
      best_value = v;
      result.best_card = static_cast<uint8_t>(card);
    }
    result.entries[result.count] = DdRootEntry{static_cast<uint8_t>(card), static_cast<int16_t>(v)};
  }
  return result;
}

int dd_best_card(const GameState& root, DdTables& tables) {
  tables.clear();
  const DdPosition state = root_position(root, tables);
  DdMovePicker picker(state, dd_legal(state), kNoCard, kNoKillers, DdOrder::kRoot);
  const bool maximising = ns_to_move(state);
  int best_card = picker.next();
  int best = value_after(state, best_card, kDdMinValue, kDdMaxValue, tables);
  for (int card; (card = picker.next()) != kNoCard;) {
    // Only a strictly better card replaces the best: a null window around it decides.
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

uint64_t dd_position_key(const GameState& s) {
  uint32_t trick_bytes;
  std::memcpy(&trick_bytes, s.trick, sizeof trick_bytes);
  return dd_key_of_words(
      s.played, uint64_t{s.trick_count} << 40 | uint64_t{s.trick_leader} << 32 | trick_bytes,
      s.tricks_won[0]);
}

GameState dd_fresh_deal(const GameState& state, int trump) {
  GameState deal = deal_from_hands(state.hands, state.dealer);
  set_contract(deal, trump, 80, 0, 0);
  start_play(deal);
  return deal;
}

bool dd_ns_can_win_a_trick(const GameState& state, DdTables& tables) {
  tables.clear();
  return state.phase == kDone ? state.tricks_won[0] != 0
                              : ns_can_win_a_trick(dd_position(state), tables);
}

std::array<std::array<int, 2>, 4> dd_solve_all_suits(const GameState& state, DdTables& tables) {
  std::array<std::array<int, 2>, 4> scores{};
  for (int trump = 0; trump < 4; ++trump) {
    tables.clear();
    const GameState deal = dd_fresh_deal(state, trump);
    const int ns = dd_search(deal, kDdMinValue, kDdMaxValue, tables);
    // NS may end with nothing and still have won a trick of no points: EW then lack the
    // all-tricks bonus.
    const bool capot = ns == 0 && !dd_ns_can_win_a_trick(deal, tables);
    const int ew = ns == kDdMaxValue ? 0 : capot ? kDdMaxValue : kDealPoints - ns;
    scores[trump] = {ns, ew};
  }
  return scores;
}

}  // namespace mirtal
