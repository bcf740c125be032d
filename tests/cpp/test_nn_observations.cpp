// The network inputs: the bid observation and mask, the card player's canonical-suit observation,
// the two belief observations, and the auction window they share.
#include <algorithm>
#include <numeric>

#include "belief/belief_obs.h"
#include "bid/bid_obs.h"
#include "engine/bidding.h"
#include "engine/observation_blocks.h"
#include "engine/play_observation.h"
#include "nn_test_support.h"
#include "play/dmc_obs.h"
#include "test_support.h"

namespace mirtal {
namespace {

using test::card_of;
using test::cards_of;

std::vector<float> bid_obs(const GameState& state, const DealHistory& history, int dim = 108) {
  std::vector<float> out(dim, -1.0f);
  EXPECT_TRUE(nn_bid_observation(dim, state, history, out.data()));
  return out;
}

std::vector<float> slice(const std::vector<float>& v, int from, int count) {
  return std::vector<float>(v.begin() + from, v.begin() + from + count);
}

float sum(const std::vector<float>& v, int from, int count) {
  return std::accumulate(v.begin() + from, v.begin() + from + count, 0.0f);
}

const CardSet kHands[4] = {cards_of("7s 8s 9s Js Qs Ks Ts As"), cards_of("7h 8h 9h Jh Qh Kh Th Ah"),
                           cards_of("7d 8d 9d Jd Qd Kd Td Ad"),
                           cards_of("7c 8c 9c Jc Qc Kc Tc Ac")};

TEST(BidObservation, HandAuctionAndPlace) {
  // Dealer 0; seat 1 bids 80 hearts (code 2), seat 2 coinches, seat 3 passes; seat 0 to speak.
  test::Position p = test::position(kHands, 0, {});
  std::vector<float> fresh = bid_obs(p.state, p.history);
  EXPECT_EQ(sum(fresh, 32, 72), 0.0f);
  EXPECT_EQ(fresh[105], 1.0f);  // seat 1 speaks first
  EXPECT_EQ(slice(fresh, 8, 8), std::vector<float>(8, 1.0f));  // seat 1 holds the hearts

  for (int action : {2, kCoinche, kPass}) p.step(action);
  const std::vector<float> obs = bid_obs(p.state, p.history);
  EXPECT_EQ(slice(obs, 38, 6), (std::vector<float>{0.4f, 0.32f, 0, 1, 0, 0}));
  EXPECT_EQ(slice(obs, 44, 6), (std::vector<float>{0.8f, 0, 0, 0, 0, 0}));
  EXPECT_EQ(slice(obs, 50, 6), (std::vector<float>{0.2f, 0, 0, 0, 0, 0}));
  EXPECT_EQ(sum(obs, 32, 6), 0.0f);
  EXPECT_EQ(slice(obs, 104, 4), (std::vector<float>{1, 0, 0, 0}));
  EXPECT_EQ(slice(obs, 0, 8), std::vector<float>(8, 1.0f));

  // Seat 0 after dealer 3: (0 − 3) mod 4 = 1, never a negative offset.
  test::Position after = test::position(kHands, 3, {});
  EXPECT_EQ(slice(bid_obs(after.state, after.history), 104, 4), (std::vector<float>{0, 1, 0, 0}));
}

TEST(BidObservation, AuctionWindow) {
  // Bid kinds by code, then long auctions: the last 12 entries from the first speaker's slot.
  GameState state = test::position(kHands, 0, {}).state;
  state.current_player = 1;  // the first speaker: its first action in slot 0
  struct Case {
    std::vector<int> actions;
    int slot;
    std::vector<float> expected;
  };
  const Case kinds[] = {
      {{40}, 0, {0.6f, 1.0f, 0, 0, 0, 1}},                   // capot in clubs
      {{36}, 0, {0.4f, 0.64f, 0, 0, 0, 1}},                  // 160 clubs
      {{0, 0, 0, kSurcoinche}, 3, {1.0f, 0, 0, 0, 0, 0}},    // surcoinche
      {{43}, 0, {0, 0, 0, 0, 0, 0}},                         // no such action: an empty slot
      {{255}, 0, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : kinds) {
    DealHistory history;
    for (int a : c.actions) history.bids.push_back({0, static_cast<uint8_t>(a)});
    EXPECT_EQ(slice(bid_obs(state, history), 32 + 6 * c.slot, 6), c.expected) << c.actions[0];
  }

  struct Window {
    int dealer, seat, entries;
    std::vector<int> slot_of_entry;  // -1: left out
  };
  const Window windows[] = {
      // Second speaker: rel = 3, nine entries fill slots 3..11, a tenth does not fit.
      {0, 2, 10, {3, 4, 5, 6, 7, 8, 9, 10, 11, -1}},
      // Fourteen entries, rel = 2: entries 2..11 fill slots 2..11, entries 12 and 13 are left out.
      {0, 3, 14, {-1, -1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1, -1}},
      // Sixteen entries, rel = 0: entries 4..15 fill slots 0..11.
      {3, 0, 16, {-1, -1, -1, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
  };
  for (const Window& w : windows) {
    GameState s = state;
    s.dealer = static_cast<uint8_t>(w.dealer);
    s.current_player = static_cast<uint8_t>(w.seat);
    DealHistory history;
    // Entry j is a bid in clubs whose level tells the entry apart (codes 4, 8, ..., wrapping).
    for (int j = 0; j < w.entries; ++j)
      history.bids.push_back({0, static_cast<uint8_t>(4 + 4 * (j % 9))});
    const std::vector<float> obs = bid_obs(s, history);
    std::vector<float> expected(72, 0.0f);
    for (int j = 0; j < w.entries; ++j) {
      const int slot = w.slot_of_entry[j];
      if (slot < 0) continue;
      expected[6 * slot] = 0.4f;
      expected[6 * slot + 1] = static_cast<float>(bid_value_of(4 + 4 * (j % 9)) * 10) / 250.0f;
      expected[6 * slot + 5] = 1.0f;
    }
    EXPECT_EQ(slice(obs, 32, 72), expected) << w.entries;
  }
}

TEST(BidObservation, ScoreAwareVariants) {
  // Seat 1 holds K and Q of hearts and only the K of spades.
  const CardSet hands[4] = {cards_of("7s"), cards_of("Kh Qh Ks 7d"), cards_of("8s"),
                            cards_of("9s")};
  const test::Position p = test::position(hands, 0, {});
  const std::vector<float> base = bid_obs(p.state, p.history);
  const std::vector<float> v110 = bid_obs(p.state, p.history, 110);
  const std::vector<float> v113 = bid_obs(p.state, p.history, 113);
  const std::vector<float> v117 = bid_obs(p.state, p.history, 117);
  EXPECT_EQ(slice(v117, 0, 108), base);
  EXPECT_EQ(slice(v110, 108, 2), (std::vector<float>{0, 0}));
  EXPECT_EQ(slice(v113, 108, 5), (std::vector<float>{0, 0, 0.5f, 1.0f, 0}));
  EXPECT_EQ(slice(v117, 108, 9), (std::vector<float>{0, 0, 0.5f, 1.0f, 0, 0, 1.0f, 0, 0}));
  float out[120];
  for (int dim : {0, 107, 109, 111, 118, 411})
    EXPECT_FALSE(nn_bid_observation(dim, p.state, p.history, out));
  // A match score reaches the raw-score variant only; the derived features stay neutral.
  const MatchScore score{740.0f, 310.0f};
  ASSERT_TRUE(nn_bid_observation(110, p.state, p.history, out, score));
  EXPECT_EQ(std::vector<float>(out, out + 110), [&] {
    std::vector<float> expected = v110;
    expected[108] = 740.0f;
    expected[109] = 310.0f;
    return expected;
  }());
  for (int dim : {108, 113, 117}) {
    ASSERT_TRUE(nn_bid_observation(dim, p.state, p.history, out, score));
    EXPECT_EQ(std::vector<float>(out, out + dim), bid_obs(p.state, p.history, dim)) << dim;
  }
}

TEST(BidMask, LegalActionsOfEachPhase) {
  test::Position p = test::position(kHands, 0, {});
  float mask[kBidMaskSize];
  bid_mask(p.state, mask);
  for (int a = 0; a < kBidMaskSize; ++a) EXPECT_EQ(mask[a], a <= 40 ? 1.0f : 0.0f) << a;
  p.step(1);  // 80 spades: pass, the bids from 90 on, capots and coinche for the next seat
  bid_mask(p.state, mask);
  for (int a = 0; a < kBidMaskSize; ++a)
    EXPECT_EQ(mask[a], a == kPass || (a >= 5 && a <= kCoinche) ? 1.0f : 0.0f) << a;
  for (int i = 0; i < 3; ++i) p.step(kPass);
  bid_mask(p.state, mask);
  const CardSet legal = static_cast<CardSet>(legal_action_set(p.state));
  for (int a = 0; a < kBidMaskSize; ++a)
    EXPECT_EQ(mask[a], a < 32 && contains(legal, a) ? 1.0f : 0.0f) << a;
}

// Dealt hand of seat 0 (dealer 3, so seat 0 leads) and the slot order expected.
struct SlotCase {
  const char* hand;
  int trump;
  std::vector<int> suits;
};

TEST(DmcObservation, SuitSlots) {
  const SlotCase cases[] = {
      // Clubs follows every other dealt plain suit although it is longer than diamonds.
      {"As 7s 8s Kc Qc Jc 7d 8d", 1, {1, 0, 2, 3}},
      // A suit not dealt comes last.
      {"7d 8d 9d Jd 7c 8c 9c Jc", 0, {0, 2, 3, 1}},
      // Equal dealt ranks: the lower suit number first.
      {"As Ks Ah Kh 7d 7c 8c 9c", 2, {2, 0, 1, 3}},
      // More cards beat higher cards; then the ace decides between equal lengths.
      {"7s 8s 9s Ah Kh Qh Ad 8c", 3, {3, 1, 0, 2}},
      {"As 7h 8h 9h Jh 7d 8d 9d", 3, {3, 1, 2, 0}},
  };
  for (const SlotCase& c : cases) {
    const CardSet hands[4] = {cards_of(c.hand), 0, 0, 0};
    test::Position p = test::position(hands, 3, {});
    set_contract(p.state, c.trump, 80, 0, 0);
    set_phase_playing(p.state);
    const SuitSlots slots = suit_slots(p.state, p.history, 0);
    EXPECT_EQ(std::vector<int>(slots.suit, slots.suit + 4), c.suits) << c.hand;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(slots.place[slots.suit[k]], k);
    // Cards in slot coordinates and back.
    const CardSet in_slots = cards_in_slots(cards_of(c.hand), slots);
    for (CardSet set = in_slots; set; set &= set - 1)
      EXPECT_TRUE(contains(cards_of(c.hand), card_of_slot_code(lowest_card(set), slots)));
    EXPECT_EQ(card_count(in_slots), 8);
    // Playing out the first plain suit keeps its slot: the order comes from the dealt hand.
    const CardSet first_plain = p.state.hands[0] & suit_mask(slots.suit[1]);
    p.state.hands[0] &= ~first_plain;
    p.history.played_by_seat[0] |= first_plain;
    const SuitSlots later = suit_slots(p.state, p.history, 0);
    EXPECT_EQ(std::vector<int>(later.suit, later.suit + 4), c.suits) << c.hand;
  }
}

TEST(DmcObservation, FirstCardsOfTheDeal) {
  // Dealer 3; seat 0 bids 80 hearts and the others pass; seat 0 leads.
  test::Position p = test::position(kHands, 3, {2, 0, 0, 0});
  std::vector<float> obs(kDmcObservationSize);
  const SuitSlots slots = dmc_observation(p.state, p.history, obs.data());
  EXPECT_EQ(slots.suit[0], 1);
  EXPECT_EQ(sum(obs, 0, 32), 8.0f);
  EXPECT_EQ(sum(obs, 32, 224), 0.0f);
  EXPECT_EQ(sum(obs, 271, 4), 0.0f);
  EXPECT_EQ(sum(obs, 347, 64), 0.0f);
  EXPECT_EQ(slice(obs, 256, 3), (std::vector<float>{0.32f, 1.0f, 0}));
  // Seat 0 is the first speaker (Z = 0): the bid, one-hot at the trump slot, then three passes.
  EXPECT_EQ(slice(obs, 275, 6), (std::vector<float>{0.4f, 0.32f, 1, 0, 0, 0}));
  for (int k = 1; k < 4; ++k) EXPECT_EQ(obs[275 + 6 * k], 0.2f);

  // Seat 0 leads the ace of spades; seat 1 sees it in the block of its previous seat.
  p.step(card_of("As"));
  const SuitSlots next = dmc_observation(p.state, p.history, obs.data());
  const int code = next.place[0] * 8 + kAce;
  EXPECT_EQ(obs[128 + code], 1.0f);
  EXPECT_EQ(obs[347 + code], 0.125f);
  EXPECT_EQ(obs[379 + code], 0.25f);
  EXPECT_EQ(sum(obs, 32, 96) + sum(obs, 160, 96), 0.0f);
  // Seen from seat 1 the auction starts at Z = (3 + 1 − 1) mod 4 = 3.
  EXPECT_EQ(slice(obs, 275 + 18, 6), (std::vector<float>{0.4f, 0.32f, 1, 0, 0, 0}));
  EXPECT_EQ(obs[257], 0.0f);
}

TEST(DmcObservation, IsThePlayObservationInSlotCoordinates) {
  // Blocks shared with the play observation hold the same cards, moved to their suit slots.
  for (uint64_t seed = 0; seed < 40; ++seed) {
    const test::Position p = test::random_played_position(seed, static_cast<int>(seed % 30));
    std::vector<float> dmc(kDmcObservationSize), play(kPlayObservationSize);
    const SuitSlots slots = dmc_observation(p.state, p.history, dmc.data());
    encode_play_observation(p.state, p.history, play.data());
    const SuitSlots same = suit_slots(p.state, p.history, p.state.current_player);
    EXPECT_TRUE(std::equal(slots.suit, slots.suit + 4, same.suit));
    const struct {
      int dmc, play, blocks;
    } card_blocks[] = {{0, 0, 8}, {347, 351, 2}};
    for (const auto& b : card_blocks)
      for (int k = 0; k < 32 * b.blocks; ++k) {
        const int card = k % 32, block = k / 32;
        ASSERT_EQ(dmc[b.dmc + 32 * block + card_place(card, slots.place)], play[b.play + k])
            << seed;
      }
    for (int k = 0; k < 12; ++k)
      ASSERT_EQ(dmc[259 + 4 * (k / 4) + slots.place[k % 4]], play[263 + k]) << seed;
    EXPECT_EQ(slice(dmc, 271, 4), slice(play, 275, 4));
    EXPECT_EQ(slice(dmc, 256, 3), slice(play, 260, 3));
  }
}

std::vector<float> belief330(const test::Position& p, int o) {
  std::vector<float> out(kBeliefObservationSize, -1.0f);
  belief_observation_330(p.state, p.history, o, out.data());
  return out;
}

TEST(BeliefObservation, LongLayout) {
  // Dealer 3; seat 0 bids 80 hearts, the others pass.
  test::Position p = test::position(kHands, 3, {2});
  EXPECT_EQ(sum(belief330(p, 0), 296, 8), 0.0f);  // no contract block during the auction
  for (int i = 0; i < 3; ++i) p.step(kPass);
  std::vector<float> obs = belief330(p, 1);
  // Before any card: hand, auction, contract and the place after the dealer only.
  for (int i = 32; i < 330; ++i) {
    const bool allowed = (i >= 224 && i < 304) || (i >= 320 && i < 324);
    if (!allowed) {
      ASSERT_EQ(obs[i], 0.0f) << i;
    }
  }
  EXPECT_EQ(slice(obs, 296, 8), (std::vector<float>{0, 1, 0, 0, 0.32f, 0, 1, 0}));
  EXPECT_EQ(slice(obs, 320, 4), (std::vector<float>{0, 0, 1, 0}));  // (1 − 3) mod 4 = 2
  EXPECT_EQ(slice(belief330(p, 3), 320, 4), (std::vector<float>{1, 0, 0, 0}));  // the dealer
  EXPECT_EQ(slice(belief330(p, 0), 320, 4), (std::vector<float>{0, 1, 0, 0}));

  // Seat 0 leads the ace of spades, seat 1 follows with the 7 of hearts (a void shown).
  p.step(card_of("As"));
  p.step(card_of("7h"));
  obs = belief330(p, 2);
  EXPECT_EQ(obs[96 + card_of("As")], 1.0f);   // seat 0 is seat 2's partner
  EXPECT_EQ(obs[128 + card_of("7h")], 1.0f);  // seat 1 is seat 2's previous seat
  EXPECT_EQ(obs[160 + card_of("As")], 0.125f);
  EXPECT_EQ(obs[192 + card_of("As")], 0.25f);
  EXPECT_EQ(obs[192 + card_of("7h")], 0.5f);
  EXPECT_EQ(obs[312 + 0], 1.0f);  // seat 1 (previous) has no spade
  EXPECT_EQ(slice(obs, 324, 4), (std::vector<float>{1, 0, 0, 0}));  // spades led
  EXPECT_EQ(obs[328], 0.0f);
  EXPECT_EQ(obs[329], 0.5f);
}

TEST(BeliefObservation, ShortLayoutWithImpossibilityMasks) {
  test::Position p = test::position(kHands, 3, {2, 0, 0, 0});
  p.step(card_of("As"));
  p.step(card_of("7h"));
  CardBeliefs beliefs{};
  beliefs.observer = 0;
  for (int seat = 1; seat < 4; ++seat)
    for (int card = 0; card < 32; ++card) beliefs.weights[seat][card] = 1.0f;
  beliefs.weights[1][card_of("8d")] = 0.0f;  // ruled out for seat 1 alone
  std::vector<float> obs(kMaskedBeliefObservationSize);
  belief_observation_304(p.state, p.history, 0, &beliefs, obs.data());
  EXPECT_EQ(obs[32 + card_of("As")], 0.25f);  // played by the observer
  EXPECT_EQ(obs[32 + card_of("7h")], 0.5f);   // by its next seat
  EXPECT_EQ(obs[64 + card_of("7h")], 0.125f);
  EXPECT_EQ(obs[96 + card_of("7h")], 0.5f);
  EXPECT_EQ(slice(obs, 200, 8), (std::vector<float>{0, 1, 0, 0, 0.32f, 1, 0, 0}));
  for (int mask = 0; mask < 3; ++mask) {
    EXPECT_EQ(obs[208 + 32 * mask + card_of("As")], 1.0f);  // played
    EXPECT_EQ(obs[208 + 32 * mask + card_of("Ks")], 1.0f);  // in the observer's hand
    EXPECT_EQ(obs[208 + 32 * mask + card_of("8d")], mask == 0 ? 1.0f : 0.0f);
  }
  EXPECT_EQ(sum(obs, 208, 32), 10.0f);
  belief_observation_304(p.state, p.history, 0, nullptr, obs.data());
  EXPECT_EQ(sum(obs, 208, 96), 0.0f);
}

}  // namespace
}  // namespace mirtal
