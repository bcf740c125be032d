#include "search/score_dd.h"

#include <algorithm>

#include "engine/bidding.h"
#include "engine/play.h"
#include "engine/scoring.h"
#include "play/heuristic_play.h"
#include "search/dd/solver.h"
#include "search/play_inference.h"
#include "search/search_budget.h"
#include "search/solver_check.h"

namespace mirtal {

namespace {

bool solves_worlds(const GameState& state, const ScoreDdParams& params, uint64_t share_ms) {
  const int cards = cards_left(state);
  if (params.solve_from_cards != kSolveWhenAffordable) return cards <= params.solve_from_cards;
  if (params.time_ms == 0) return cards <= 24;
  return static_cast<double>(share_ms) >= kWorldsWorthSolving * solve_ms(cards);
}

// What one world says of each legal card, by card index: NS's score minus EW's, and NS's
// trick points, which break ties of the score (its rounding to tens, a contract decided in
// every world).
struct WorldValues {
  int score[kNumCards];
  int points[kNumCards];
};

void solve_world(const GameState& world, DdTables& tables, WorldValues& values) {
  const DdRootResult root = dd_solve_root(world, tables);
  for (int i = 0; i < root.count; ++i) {
    const int card = root.entries[i].card;
    values.score[card] = score_difference(world, root.entries[i].value);
    values.points[card] = root.entries[i].value;
  }
}

void play_out_world(const GameState& world, CardSet legal, WorldValues& values) {
  for (CardSet cards = legal; cards; cards &= cards - 1) {
    const int card = lowest_card(cards);
    GameState copy = world;
    play_card(copy, card);
    while (copy.phase == kPlaying) play_card(copy, heuristic_play(copy));
    const auto score = deal_score(copy);
    values.score[card] = score[0] - score[1];
    values.points[card] = copy.points[0];
  }
}

// Whether a seat of `team` shows the belote by the end of a deal played out from `world`:
// one honour shown with the other in hand, or both in one hand.
bool shows_belote(const GameState& world, int team) {
  const int trump = world.contract.trump;
  const CardSet honours = card_bit(make_card(trump, kQueen)) | card_bit(make_card(trump, kKing));
  const bool both_held =
      (world.hands[team] & honours) == honours || (world.hands[team + 2] & honours) == honours;
  return world.belote[team] != 0 || both_held;
}

// The play-outs' points moved to the side of the contract's target that a null-window
// search of each card finds, then valued by the score.
void decide_contract(const GameState& world, CardSet legal, DdTables& tables, WorldValues& values) {
  play_out_world(world, legal, values);
  const Contract& contract = world.contract;
  const bool capot = contract.value == kCapotValue;
  const int target = 10 * contract.value - (shows_belote(world, contract.team) ? kBelotePoints : 0);
  // NS's points x: NS declarers make it from x >= lowest, EW declarers up to x <= highest.
  const int lowest = capot ? kCapotPoints : target;
  const int highest = capot ? 0 : kDealPoints - target;
  const bool ns_declares = contract.team == 0;
  tables.clear();
  for (CardSet cards = legal; cards; cards &= cards - 1) {
    const int card = lowest_card(cards);
    GameState after = world;
    play_card(after, card);
    int x = values.points[card];
    if (ns_declares) {
      const bool made = dd_search(after, lowest - 1, lowest, tables) >= lowest;
      x = made ? std::max(x, lowest) : std::min(x, lowest - 1);
    } else {
      const bool made = dd_search(after, highest, highest + 1, tables) <= highest;
      x = made ? std::min(x, highest) : std::max(x, highest + 1);
    }
    values.points[card] = x;
    values.score[card] = score_difference(world, x);
  }
}

// Sums of the worlds' values per card, each world with its weight.
struct CardSums {
  double score[kNumCards] = {};
  double points[kNumCards] = {};
  double weight = 0;

  void add(const WorldValues& values, CardSet legal, double world_weight) {
    for (CardSet cards = legal; cards; cards &= cards - 1) {
      const int card = lowest_card(cards);
      score[card] += world_weight * values.score[card];
      points[card] += world_weight * values.points[card];
    }
    weight += world_weight;
  }
  // Whether card `a` is better than `b` for the team of `seat`: by score, then by points.
  bool better(int seat, int a, int b) const {
    const bool ns = team_of(seat) == 0;
    if (score[a] != score[b]) return ns == (score[a] > score[b]);
    return points[a] != points[b] && ns == (points[a] > points[b]);
  }
};

}  // namespace

int cards_left(const GameState& state) {
  return card_count(state.hands[0] | state.hands[1] | state.hands[2] | state.hands[3]);
}

double solve_ms(int cards) {
  // Rounded up to a multiple of 4 (bench_dede on an AMD EPYC at about 2 GHz: the mean over
  // 24 positions).
  constexpr double kSolveMs[9] = {0, 0.001, 0.003, 0.007, 0.028, 0.17, 0.59, 3.5, 13.6};
  return kSolveMs[(cards + 3) / 4];
}

int score_difference(const GameState& world, int ns_points) {
  GameState end = world;
  end.phase = kDone;
  const bool ns_all = ns_points == kCapotPoints, ew_all = ns_points == 0;
  end.points[0] = static_cast<uint8_t>(ns_points);
  end.points[1] = static_cast<uint8_t>(ns_all   ? 0
                                       : ew_all ? kCapotPoints
                                                : kDealPoints - ns_points);
  end.tricks_won[0] = ns_all ? 8 : ew_all ? 0 : 1;
  end.tricks_won[1] = static_cast<uint8_t>(8 - end.tricks_won[0]);
  for (int team = 0; team < 2; ++team) end.belote[team] = shows_belote(world, team) ? 2 : 0;
  const auto score = deal_score(end);
  return score[0] - score[1];
}

std::optional<ScoreDdResult> score_dd_search(const GameState& state, DedeRecord& record,
                                             DdTables& tables, const ScoreDdParams& params,
                                             Rng& rng, const InterruptCheck& interrupt) {
  ScoreDdResult result{};
  const CardSet legal = state.phase == kPlaying ? legal_plays(state) : 0;
  if (legal == 0) return result;
  const int observer = state.current_player;
  if (card_count(legal) == 1) {
    result.count = 1;
    result.cards[0] = DedeCardScore{static_cast<uint8_t>(lowest_card(legal)), 0.0f};
    result.best_card = result.cards[0].card;
    return result;
  }
  // The budget in time: the hand's share of it, as dede takes it; none means no deadline.
  const uint64_t share_ms = hand_share_ms(params.time_ms, card_count(state.hands[observer]));
  const uint64_t deadline = params.time_ms ? params.clock() + share_ms * 1000000 : UINT64_MAX;
  result.valuation =
      solves_worlds(state, params, share_ms) ? WorldValuation::kSolved : params.before_solving;
  DeadlineCheck check{interrupt, params.clock, deadline};
  const LentInterrupt lent(tables, InterruptCheck{DeadlineCheck::stop, &check});

  CardSums sums;
  Rng draws = rng;
  const std::optional<GameState> pinned =
      record.beliefs ? pinned_world(state, *record.beliefs) : std::nullopt;
  WorldWeights chances;
  const WorldWeights* weights =
      !pinned && dede_weights(record, state, observer, chances) ? &chances : nullptr;
  std::optional<GameState> unsolved;  // a world the deadline stopped, when none was valued
  const uint64_t most_worlds = pinned ? 1 : params.worlds ? params.worlds : UINT64_MAX;
  while (result.worlds < most_worlds && params.clock() < deadline) {
    if (interrupt()) return std::nullopt;
    const std::optional<GameState> world = pinned ? pinned : sampled_world(state, weights, draws);
    if (!world) continue;
    WorldValues values;
    try {
      switch (result.valuation) {
        case WorldValuation::kSolved: solve_world(*world, tables, values); break;
        case WorldValuation::kPlayedOut: play_out_world(*world, legal, values); break;
        case WorldValuation::kContractSolved: decide_contract(*world, legal, tables, values); break;
      }
    } catch (const DdInterrupted&) {
      if (!check.passed) return std::nullopt;
      if (result.worlds == 0) unsolved = world;
      break;
    }
    sums.add(values, legal,
             params.play_miss < 1 ? play_likelihood(*world, observer, params.play_miss) : 1);
    ++result.worlds;
  }
  if (unsolved) {
    WorldValues values;
    play_out_world(*unsolved, legal, values);
    sums.add(values, legal, 1);
    result.worlds = 1;
    result.valuation = WorldValuation::kPlayedOut;
  }
  rng = draws;

  const double weight = sums.weight > 0 ? sums.weight : 1;
  for (CardSet cards = legal; cards; cards &= cards - 1) {
    const int card = lowest_card(cards);
    result.cards[result.count++] =
        DedeCardScore{static_cast<uint8_t>(card), static_cast<float>(sums.score[card] / weight)};
  }
  result.best_card = result.cards[0].card;
  for (int i = 1; i < result.count; ++i)
    if (sums.better(observer, result.cards[i].card, result.best_card))
      result.best_card = result.cards[i].card;
  return result;
}

}  // namespace mirtal
