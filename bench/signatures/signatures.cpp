#include "signatures.h"

#include <array>

#include "engine/actions.h"
#include "engine/bidding.h"
#include "engine/deal.h"
#include "engine/play.h"
#include "engine/rng.h"
#include "engine/scoring.h"
#include "engine/setup.h"
#include "play/heuristic_play.h"
#include "search/dd/solver.h"
#include "search/mcts.h"

namespace mirtal {

namespace {

Rng seeded(uint8_t first_byte) {
  uint8_t seed[32] = {};
  seed[0] = first_byte;
  return Rng(seed);
}

constexpr int kSignatureDeals = 4;
constexpr uint64_t kFnvOffset = 0xCBF29CE484222325ull, kFnvPrime = 0x100000001B3ull;

}  // namespace

EngineSignature engine_signature() {
  Rng rng = seeded(1);
  EngineSignature signature;
  for (int i = 0; i < kEngineSignatureDeals; ++i) {
    GameState s = random_deal(rng);
    for (; s.phase != kDone; ++signature.actions)
      apply_action(s, random_member(rng, legal_action_set(s)));
    const std::array<int16_t, 2> score = deal_score(s);
    signature.score_sum += static_cast<uint64_t>(score[0] + score[1]);
  }
  return signature;
}

std::vector<GameState> solver_opening_leads(int deals) {
  Rng rng = seeded(42);
  std::vector<GameState> positions;
  for (int i = 0; i < deals; ++i) {
    const GameState deal = random_deal(rng);
    for (int trump = 0; trump < 4; ++trump) positions.push_back(dd_fresh_deal(deal, trump));
  }
  return positions;
}

uint64_t solver_signature() {
  DdTables tables;
  uint64_t nodes = 0;
  for (const GameState& s : solver_opening_leads(kSignatureDeals)) {
    tables.clear();
    tables.nodes = 0;
    dd_search(s, kDdMinValue, kDdMaxValue, tables);
    nodes += tables.nodes;
  }
  return nodes;
}

std::vector<GameState> mcts_positions(int cards_played) {
  Rng rng = seeded(42);
  std::vector<GameState> result;
  for (int i = 0; i < kSignatureDeals; ++i) {
    GameState state = random_deal(rng);
    set_contract(state, i % 4, 80, i / 2 % 2, 0);
    start_play(state);
    for (int c = 0; c < cards_played; ++c) play_card(state, heuristic_play(state));
    result.push_back(state);
  }
  return result;
}

uint64_t mcts_signature() {
  constexpr uint32_t kBudgetMs = 10;
  const MctsParams params{kBudgetMs * kOracleSimulationsPerMs, kOracleExploration};
  MctsTree tree = mcts_tree_new();
  uint64_t signature = kFnvOffset;
  for (int cards_played : {0, 16})
    for (const GameState& state : mcts_positions(cards_played)) {
      const MctsResult result = mcts_search(tree, state, params);
      for (int i = 0; i < result.edge_count; ++i)
        signature = (signature ^ result.edges[i].visits) * kFnvPrime;
    }
  return signature;
}

uint64_t bidder_signature(Bidder bidder, const std::vector<GameState>& positions, int repeats) {
  uint64_t answers = 0;
  for (int repeat = 0; repeat < repeats; ++repeat)
    for (const GameState& s : positions)
      answers = answers * 1000003 + static_cast<uint64_t>(bidder(s));
  return answers;
}

std::vector<GameState> random_auction_positions(int deals) {
  Rng rng = seeded(9);
  std::vector<GameState> result;
  for (int i = 0; i < deals; ++i) {
    GameState state = random_deal(rng);
    while (state.phase == kBidding) {
      result.push_back(state);
      apply_bid(state, rng.below(2) ? kPass : random_member(rng, legal_bids(state)));
    }
  }
  return result;
}

std::vector<GameState> auction_situations(int deals) {
  Rng rng = seeded(77);
  std::vector<GameState> situations;
  for (int deal = 0; deal < deals; ++deal) {
    const GameState fresh = random_deal(rng);
    for (int seat = 0; seat < 4; ++seat) {
      GameState s = fresh;
      s.current_player = static_cast<uint8_t>(seat);
      for (int passes = 0; passes < 4; ++passes) {
        s.pass_count = static_cast<uint8_t>(passes);
        s.dealer = static_cast<uint8_t>((seat + 3 - passes) & 3);
        situations.push_back(s);
      }
      s.dealer = fresh.dealer;
      s.pass_count = 0;
      for (int bidder : {partner_of(seat), next_seat(seat)})
        for (int value = 8; value <= 13; ++value)
          for (int suit = 0; suit < 4; ++suit) {
            s.bid_player = static_cast<uint8_t>(bidder);
            s.bid_value = static_cast<uint8_t>(value);
            s.bid_suit = static_cast<uint8_t>(suit);
            situations.push_back(s);
          }
    }
  }
  return situations;
}

}  // namespace mirtal
