#include "search/dede.h"

#include "engine/play.h"
#include "search/dd/solver.h"
#include "search/determinize.h"
#include "search/search_budget.h"
#include "search/solver_check.h"

namespace mirtal {

namespace {

constexpr CardSet kAllCards = ~CardSet{0};

bool better_for(int seat, float score, float best) {
  return team_of(seat) == 0 ? score > best : score < best;
}

DedeResult single_world_result(const GameState& world, DdTables& tables) {
  const DdRootResult root = dd_solve_root(world, tables);
  DedeResult result{};
  result.count = root.count;
  result.worlds = 1;
  result.best_card = root.best_card;
  for (int i = 0; i < root.count; ++i)
    result.cards[i] =
        DedeCardScore{root.entries[i].card, static_cast<float>(root.entries[i].value)};
  return result;
}

// Worlds drawn and solved until the budget is spent, each legal card scored by its average.
// A timed search drops the world its deadline cut short.
std::optional<DedeResult> sampled_result(const GameState& state, DedeRecord& record, CardSet legal,
                                         DdTables& tables, const SearchBudget& budget, Rng& rng) {
  const int observer = state.current_player;
  WorldWeights chances;
  const WorldWeights* weights = dede_weights(record, state, observer, chances) ? &chances : nullptr;
  if (weights && record.ready_network()) marginals_to_draw_weights(state, observer, chances);

  // Sums of many worlds' values outgrow the 24 bits a float holds exactly.
  int64_t sums[kNumCards] = {};
  uint64_t counts[kNumCards] = {};
  DedeResult result{};
  Rng draws = rng;
  const bool counted = budget.worlds != 0;
  DeadlineCheck deadline{
      budget.interrupt, budget.clock,
      counted ? 0
              : budget.clock() +
                    hand_share_ms(budget.time_ms, card_count(state.hands[observer])) * 1'000'000};
  const LentInterrupt lent(
      tables, counted ? budget.interrupt : InterruptCheck{DeadlineCheck::stop, &deadline});
  int failed_draws = 0;
  while (counted ? result.worlds < budget.worlds && failed_draws < kMaxFailedDraws
                 : budget.clock() < deadline.deadline_ns) {
    if (budget.interrupt()) return std::nullopt;
    const std::optional<GameState> world = sampled_world(state, weights, draws);
    if (!world) {
      ++failed_draws;
      continue;
    }
    failed_draws = 0;
    DdRootResult root{};
    try {
      root = dd_solve_root(*world, tables);
    } catch (const DdInterrupted&) {
      if (!deadline.passed) throw;
      break;
    }
    for (int i = 0; i < root.count; ++i) {
      sums[root.entries[i].card] += root.entries[i].value;
      ++counts[root.entries[i].card];
    }
    ++result.worlds;
  }
  rng = draws;

  for (CardSet cards = legal; cards; cards &= cards - 1) {
    const int card = lowest_card(cards);
    // One rounding, from the exact quotient to single precision.
    const double average = static_cast<double>(sums[card]) / static_cast<double>(counts[card]);
    const float score = counts[card] ? static_cast<float>(average) : kUnsolvedCardScore;
    result.cards[result.count++] = DedeCardScore{static_cast<uint8_t>(card), score};
  }
  result.best_card = result.cards[0].card;
  float best = result.cards[0].score;
  for (int i = 1; i < result.count; ++i)
    if (better_for(observer, result.cards[i].score, best)) {
      best = result.cards[i].score;
      result.best_card = result.cards[i].card;
    }
  return result;
}

}  // namespace

void dede_start_deal(DedeRecord& record, const GameState& state, int observer) {
  record.beliefs = init_card_beliefs(state, observer);
  record.history.reset();
  if (record.network) {
    record.history.emplace();
    record.history->plays.reserve(kNumCards);
  }
}

void dede_record_action(DedeRecord& record, const GameState& before, int actor, int action) {
  if (record.beliefs) update_card_beliefs(*record.beliefs, before, actor, action);
  if (record.history) record_action(before, *record.history, action);
}

bool dede_weights(DedeRecord& record, const GameState& state, int observer, WorldWeights& weights) {
  static const DealHistory kNoHistory;
  BeliefNet* network = record.ready_network();
  return belief_weights(network, record.beliefs ? &*record.beliefs : nullptr, state,
                        network ? *record.history : kNoHistory, observer, network != nullptr,
                        weights);
}

std::optional<GameState> pinned_world(const GameState& state, const CardBeliefs& beliefs) {
  const int observer = state.current_player;
  GameState world = state;
  for (int seat = 0; seat < kNumSeats; ++seat)
    if (seat != observer) world.hands[seat] = 0;
  for (CardSet hidden = kAllCards & ~(state.played | state.hands[observer]); hidden;
       hidden &= hidden - 1) {
    const int card = lowest_card(hidden);
    int holder = -1;
    for (int seat = 0; seat < kNumSeats; ++seat) {
      if (seat == observer || !(beliefs.weights[seat][card] > 0.0f)) continue;
      if (holder >= 0) return std::nullopt;
      holder = seat;
    }
    if (holder < 0) return std::nullopt;
    world.hands[holder] |= card_bit(card);
  }
  for (int seat = 0; seat < kNumSeats; ++seat)
    if (card_count(world.hands[seat]) != card_count(state.hands[seat])) return std::nullopt;
  return world;
}

std::optional<DedeResult> dede_search(const GameState& state, DedeRecord& record, DdTables& tables,
                                      const SearchBudget& budget, Rng& rng) {
  DedeResult result{};
  const CardSet legal = state.phase == kPlaying ? legal_plays(state) : 0;
  if (legal == 0) return result;
  if (card_count(legal) == 1) {
    result.count = 1;
    result.cards[0] = DedeCardScore{static_cast<uint8_t>(lowest_card(legal)), kUnsolvedCardScore};
    result.best_card = result.cards[0].card;
    return result;
  }
  try {
    if (record.beliefs)
      if (const auto world = pinned_world(state, *record.beliefs)) {
        const LentInterrupt lent(tables, budget.interrupt);
        return single_world_result(*world, tables);
      }
    return sampled_result(state, record, legal, tables, budget, rng);
  } catch (const DdInterrupted&) {
    return std::nullopt;
  }
}

}  // namespace mirtal
