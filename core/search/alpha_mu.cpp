#include "search/alpha_mu.h"

#include <algorithm>
#include <memory>

#include "engine/play.h"
#include "search/dd/solver.h"
#include "search/play_inference.h"
#include "search/solver_check.h"

namespace mirtal {

namespace {

// A world's value from NS's side when NS ends with `ns_points`: the deal score difference,
// then (below one point of score) the points. The honours are read from the world as drawn,
// before any was played.
double world_value(const GameState& world, int ns_points) {
  return score_difference(world, ns_points) + ns_points / 1000.0;
}

// The worlds that share one play from the search's root: their positions, each with the index
// of its world; `values` receives what each reaches, `best` gathers it over the options.
struct JointLevel {
  GameState states[kMaxJointWorlds];
  int worlds[kMaxJointWorlds];
  int from[kMaxJointWorlds];  // the position in the level above it came from
  double values[kMaxJointWorlds];
  double best[kMaxJointWorlds];
  int count;
};

// After the seat's card now, up to six cards of the other seats (the rest of this trick and
// the next one's cards before the seat's), then the seat's next card.
constexpr int kJointLevels = 7;

struct JointSearch {
  JointLevel levels[kJointLevels];
  double leaf[kMaxJointWorlds][kNumCards];  // at the seat's next turn: each card's value by world
  double weight[kMaxJointWorlds];
  const GameState* roots;  // the worlds
  int observer;
  DdTables* tables;

  // Fills levels[depth].values: what each position reaches when the other seats choose their
  // cards world by world (seeing its hands), the seat its next card for all the worlds at once.
  void value(int depth) {
    JointLevel& level = levels[depth];
    const GameState& first = level.states[0];
    if (first.phase != kPlaying) {
      for (int k = 0; k < level.count; ++k)
        level.values[k] = world_value(roots[level.worlds[k]], level.states[k].points[0]);
      return;
    }
    // Six cards of the other seats at most lead back to the seat; the last level is its own.
    if (first.current_player == observer || depth + 1 == kJointLevels) {
      choose_jointly(level);
      return;
    }
    const int sign = team_of(first.current_player) == 0 ? 1 : -1;
    CardSet options = 0;
    for (int k = 0; k < level.count; ++k) {
      options |= legal_plays(level.states[k]);
      level.best[k] = -sign * 1e9;
    }
    JointLevel& child = levels[depth + 1];
    for (; options; options &= options - 1) {
      const int card = lowest_card(options);
      child.count = 0;
      for (int k = 0; k < level.count; ++k) {
        if ((legal_plays(level.states[k]) & card_bit(card)) == 0) continue;
        child.states[child.count] = level.states[k];
        play_card(child.states[child.count], card);
        child.worlds[child.count] = level.worlds[k];
        child.from[child.count++] = k;
      }
      value(depth + 1);
      for (int n = 0; n < child.count; ++n) {
        double& best = level.best[child.from[n]];
        if (sign * child.values[n] > sign * best) best = child.values[n];
      }
    }
    for (int k = 0; k < level.count; ++k) level.values[k] = level.best[k];
  }

  // The seat's next card: the one best for its team summed over the worlds (they all show it
  // the same play, so the same cards are legal in each).
  void choose_jointly(JointLevel& level) {
    for (int k = 0; k < level.count; ++k) {
      const DdRootResult root = dd_solve_root(level.states[k], *tables);
      for (int i = 0; i < root.count; ++i)
        leaf[k][root.entries[i].card] = world_value(roots[level.worlds[k]], root.entries[i].value);
    }
    const int sign = team_of(observer) == 0 ? 1 : -1;
    int chosen = -1;
    double chosen_sum = 0;
    for (CardSet cards = legal_plays(level.states[0]); cards; cards &= cards - 1) {
      const int card = lowest_card(cards);
      double sum = 0;
      for (int k = 0; k < level.count; ++k) sum += weight[level.worlds[k]] * leaf[k][card];
      if (chosen < 0 || sign * sum > sign * chosen_sum) {
        chosen = card;
        chosen_sum = sum;
      }
    }
    for (int k = 0; k < level.count; ++k) level.values[k] = leaf[k][chosen];
  }

  // The weighted sum over `worlds` of what the seat's `card` now reaches.
  double card_value(const GameState* worlds, int count, int card) {
    JointLevel& level = levels[0];
    roots = worlds;
    level.count = count;
    for (int w = 0; w < count; ++w) {
      level.states[w] = worlds[w];
      play_card(level.states[w], card);
      level.worlds[w] = w;
    }
    value(0);
    double sum = 0;
    for (int w = 0; w < count; ++w) sum += weight[w] * level.values[w];
    return sum;
  }
};

// Milliseconds the joint search of `worlds` worlds takes, about: every legal card now, about 27
// orders of the other seats' cards in each world (three cards most often) and a solve after each.
double joint_ms(const GameState& state, int worlds) {
  return worlds * card_count(legal_plays(state)) * 27 * solve_ms(cards_left(state) - 4);
}

constexpr int kFirstJointWorlds = 8;

bool searches_jointly(const GameState& state, const AlphaMuParams& params, uint64_t share_ms) {
  const int cards = cards_left(state);
  if (params.joint_from_cards != kSolveWhenAffordable) return cards <= params.joint_from_cards;
  if (params.base.time_ms == 0) return cards <= 16;
  return static_cast<double>(share_ms) >= joint_ms(state, kFirstJointWorlds);
}

}  // namespace

std::optional<ScoreDdResult> alpha_mu_search(const GameState& state, DedeRecord& record,
                                             DdTables& tables, const AlphaMuParams& params,
                                             Rng& rng, const InterruptCheck& interrupt) {
  const ScoreDdParams& base = params.base;
  const CardSet legal = state.phase == kPlaying ? legal_plays(state) : 0;
  const int observer = state.current_player;
  const uint64_t share_ms = hand_share_ms(base.time_ms, card_count(state.hands[observer]));
  // One world left (or one card) has no fusion to remedy: the plain search is exact.
  if (card_count(legal) < 2 || (record.beliefs && pinned_world(state, *record.beliefs)) ||
      !searches_jointly(state, params, share_ms))
    return score_dd_search(state, record, tables, base, rng, interrupt);

  const uint64_t start = base.clock();
  const uint64_t deadline = base.time_ms ? start + share_ms * 1000000 : UINT64_MAX;
  // The first search must finish in half the time, or the plain search has the other half.
  DeadlineCheck check{interrupt, base.clock, base.time_ms ? start + share_ms * 500000 : UINT64_MAX};
  Rng draws = rng;
  WorldWeights chances;
  const WorldWeights* weights = dede_weights(record, state, observer, chances) ? &chances : nullptr;
  const auto search = std::make_unique<JointSearch>();
  search->observer = observer;
  search->tables = &tables;
  GameState worlds[kMaxJointWorlds];
  // A count budget searches its worlds once; a time budget starts with a few and doubles
  // them while time is left, keeping the last search that finished.
  const int most = base.worlds ? static_cast<int>(std::min<uint32_t>(base.worlds, kMaxJointWorlds))
                               : kMaxJointWorlds;
  int target = base.worlds ? most : std::min(kFirstJointWorlds, most);
  int count = 0, failed_draws = 0;
  ScoreDdResult result{};
  result.valuation = WorldValuation::kSolved;
  const int sign = team_of(observer) == 0 ? 1 : -1;
  {
    const LentInterrupt lent(tables, InterruptCheck{DeadlineCheck::stop, &check});
    while (base.clock() < check.deadline_ns) {
      if (interrupt()) return std::nullopt;
      if (count < target) {
        const std::optional<GameState> world = sampled_world(state, weights, draws);
        if (!world) {
          if (++failed_draws == kMaxFailedDraws) break;
          continue;
        }
        failed_draws = 0;
        search->weight[count] =
            base.play_miss < 1 ? play_likelihood(*world, observer, base.play_miss) : 1;
        worlds[count++] = *world;
        continue;
      }
      ScoreDdResult found{};
      found.valuation = WorldValuation::kSolved;
      found.worlds = static_cast<uint64_t>(count);
      double weight = 0;
      for (int w = 0; w < count; ++w) weight += search->weight[w];
      if (weight <= 0) weight = 1;
      double best_sum = 0;
      try {
        for (CardSet cards = legal; cards; cards &= cards - 1) {
          const auto card = static_cast<uint8_t>(lowest_card(cards));
          const double sum = search->card_value(worlds, count, card);
          found.cards[found.count++] = DedeCardScore{card, static_cast<float>(sum / weight)};
          if (found.count == 1 || sign * sum > sign * best_sum) {
            best_sum = sum;
            found.best_card = card;
          }
        }
      } catch (const DdInterrupted&) {
        if (!check.passed) return std::nullopt;
        break;
      }
      result = found;
      check.deadline_ns = deadline;
      if (count == most) break;
      target = std::min(2 * count, most);
    }
  }
  rng = draws;
  if (result.worlds == 0) {  // no joint search finished: the plain one in the other half
    ScoreDdParams plain = base;
    const int hand = card_count(state.hands[observer]);
    if (base.time_ms) plain.time_ms = std::max(1u, static_cast<uint32_t>(share_ms * 4 / hand));
    return score_dd_search(state, record, tables, plain, rng, interrupt);
  }
  return result;
}

}  // namespace mirtal
