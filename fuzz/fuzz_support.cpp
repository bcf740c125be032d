#include "fuzz_support.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "belief/card_beliefs.h"
#include "bid/eval/eval_helpers.h"
#include "bid/eval/improved.h"
#include "bid/eval/razez_aruv.h"
#include "bid/eval/roveruzu.h"
#include "bid/eval/vilo.h"
#include "bid/maxi.h"
#include "engine/actions.h"
#include "engine/cfn.h"
#include "engine/play.h"
#include "engine/play_observation.h"
#include "engine/state_check.h"
#include "play/heuristic_play.h"
#include "play/maxi_play.h"
#include "search/dd/dd_moves.h"
#include "search/dd/solver.h"
#include "search/determinize.h"
#include "search/mcts.h"
#include "search/rollout.h"

namespace mirtal::fuzz {

uint8_t FuzzInput::byte() {
  if (size_ == 0) return 0;
  --size_;
  return *data_++;
}

uint32_t FuzzInput::u32() {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= uint32_t{byte()} << (8 * i);
  return value;
}

int FuzzInput::member(uint64_t set) {
  return nth_set_bit(set, byte() % static_cast<unsigned>(std::popcount(set)));
}

Rng FuzzInput::rng() {
  uint8_t seed[32] = {};
  for (int i = 0; i < 8; ++i) seed[i] = byte();
  return Rng(seed);
}

void require(bool holds, const char* property, const GameState& state) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\nrecord: %s\nimage:", property, to_cfn(state).c_str());
  const auto* bytes = reinterpret_cast<const uint8_t*>(&state);
  for (size_t i = 0; i < kStateBytes; ++i) std::fprintf(stderr, " %d", bytes[i]);
  std::fprintf(stderr, "\n");
  std::abort();
}

void require_accepted(const GameState& state, const char* after) {
  const std::string fault = state_fault(state);
  if (fault.empty()) return;
  std::fprintf(stderr, "refused after %s: %s\n", after, fault.c_str());
  require(false, "a record the engine reaches passes the image check", state);
}

namespace {

// The solver runs only on small endgames, to keep each input fast.
constexpr int kSolverCards = 12;

int cards_in_hands(const GameState& s) {
  return card_count(s.hands[0] | s.hands[1] | s.hands[2] | s.hands[3]);
}

}  // namespace

void exercise_rules(const GameState& s, const DealHistory& history) {
  const uint64_t legal = legal_action_set(s);
  // The bidders answer in every phase, as their methods do; in the bidding, with a legal action.
  const int bids[] = {improved_v2_bid(s, kImprovedV2DefL1),
                      improved_v1_bid(s),
                      vilo_bid(s),
                      razez_aruv_bid(s),
                      roveruzu_bid(s),
                      maxi_bid(s)};
  for (int bid : bids)
    if (s.phase == kBidding)
      require(bid >= 0 && bid < 64 && (legal >> bid & 1), "a bidder's action is legal", s);
  for (int seat = 0; seat < 4; ++seat) {
    const BestSuit best = best_trump_suit(s.hands[seat], -1);
    require(best.suit >= 0 && best.suit < 4, "the best trump suit is a suit", s);
  }
  if (s.phase == kPlaying) {
    require((reduce_equivalent_cards(s, legal) & ~legal) == 0, "reduced cards are legal", s);
    if (legal) {
      require(contains(static_cast<CardSet>(legal), heuristic_play(s)), "heuristic card is legal",
              s);
      require(contains(static_cast<CardSet>(legal), maxi_play(s)), "maxi card is legal", s);
    }
  }
  float observation[kPlayObservationSize];
  encode_play_observation(s, history, observation);
  // Within 0..1, but for the points: overlapping analysis hands can score a card twice.
  const auto points_share = [&](float value) {
    return value == static_cast<float>(s.points[0]) / 252.0f ||
           value == static_cast<float>(s.points[1]) / 252.0f;
  };
  for (float value : observation)
    require(value >= 0.0f && (value <= 1.0f || points_share(value)), "observation within 0..1", s);
  debug_text(s);
  const CfnReading reading = from_cfn(to_cfn(s));
  if (reading.error.empty()) require_accepted(reading.state, "reading the record's notation");
}

void exercise_agents(const GameState& s, const DealHistory& history, FuzzInput& input) {
  exercise_rules(s, history);
  Rng rng = input.rng();
  GameState copy = s;
  std::array<int16_t, 2> score;
  if (random_playout(copy, rng, score)) {
    require(copy.phase == kDone, "a play-out ends the deal", s);
    require_accepted(copy, "a random play-out");
  }
  if (s.phase != kPlaying || !deal_fault(s).empty()) return;
  copy = s;
  require(random_playout(copy, rng, score), "a deal that plays out has a card at every turn", s);
  const CardSet legal = legal_plays(s);
  MctsTree tree = mcts_tree_new();
  const uint32_t iterations = 1 + input.byte() % 32;
  // Half the searches run in a tree capped at a few edges.
  const uint8_t cap = input.byte();
  const MctsParams params{iterations, kOracleExploration, cap & 0x80 ? kMctsMaxEdges : cap};
  const MctsResult result = mcts_search(tree, s, params);
  require(contains(legal, result.best_action) && result.root_visits == iterations, "tree search",
          s);
  // Worlds for the seat to move, drawn uniformly and from its beliefs: every world is a deal
  // the searches can play out, the seat's own hand kept.
  const int me = s.current_player;
  const CardBeliefs beliefs = normalised_card_beliefs(init_card_beliefs(s, me));
  const std::optional<GameState> worlds[] = {determinize_uniform(s, me, rng),
                                             determinize_weighted(s, me, beliefs.weights, rng)};
  for (const auto& world : worlds) {
    if (!world) continue;
    require_accepted(*world, "drawing a world");
    require(deal_fault(*world).empty() && world->hands[me] == s.hands[me], "a world plays out", s);
  }
  if (cards_in_hands(s) <= kSolverCards) {
    static DdTables tables;
    require(contains(legal, dd_best_card(s, tables)), "solver card is legal", s);
  }
}

}  // namespace mirtal::fuzz
