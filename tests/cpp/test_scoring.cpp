// Contract scoring, rewards and outcome.
#include "engine/scoring.h"

#include "test_support.h"

namespace mirtal {
namespace {

struct ScoreCase {
  const char* name;
  int value, team, coinche;  // contract (value in tens)
  int ns_points, ew_points, ns_tricks;
  // A belote field of 2 is worth 20 points to its side, while 1 earns nothing.
  int ns_belote, ew_belote;
  int ns_score, ew_score;
};

// Writes the end-of-deal fields straight onto a deal with empty hands, so a row needs no card play
// behind its totals.
GameState finished(const ScoreCase& c) {
  CardSet none[4] = {};
  GameState s = deal_from_hands(none, 0);
  s.phase = kDone;
  s.contract = Contract{1, static_cast<uint8_t>(c.value), static_cast<uint8_t>(c.team),
                        static_cast<uint8_t>(c.coinche)};
  s.points[0] = static_cast<uint8_t>(c.ns_points), s.points[1] = static_cast<uint8_t>(c.ew_points);
  s.tricks_won[0] = static_cast<uint8_t>(c.ns_tricks);
  // EW get whatever NS did not win of the eight tricks, so ns_tricks of 8 describes a capot.
  s.tricks_won[1] = static_cast<uint8_t>(8 - c.ns_tricks);
  s.belote[0] = static_cast<uint8_t>(c.ns_belote), s.belote[1] = static_cast<uint8_t>(c.ew_belote);
  return s;
}

TEST(DealScore, WorkedValues) {
  // A made contract adds its value to the declarers' rounded points: 97 against 65 at 80 gives 100
  // + 80 = 180 and 70. A failed one gives the defenders 160 plus the value, so 100 failed is 260.
  // Coinched, the winners take 160 plus twice the value (320 at 80), surcoinched three times
  // (400), and the losers' points are dropped. With every trick won the base is 250, so a capot
  // scores 250 + 250 = 500.
  const ScoreCase cases[] = {
      {"80 made with 100", 8, 0, 0, 100, 62, 5, 0, 0, 180, 60},
      {"80 made with 81 rounds both", 8, 0, 0, 81, 81, 4, 0, 0, 160, 80},
      {"80 made with exactly 80", 8, 0, 0, 80, 82, 4, 0, 0, 160, 80},
      {"100 failed", 10, 0, 0, 90, 72, 4, 0, 0, 0, 260},
      {"80 coinched made", 8, 0, 1, 100, 62, 5, 0, 0, 320, 0},
      {"80 coinched failed", 8, 0, 1, 70, 92, 3, 0, 0, 0, 320},
      {"80 surcoinched made is x3", 8, 0, 2, 100, 62, 5, 0, 0, 400, 0},
      {"capot made", 25, 0, 0, 252, 0, 8, 0, 0, 500, 0},
      {"capot made with belote", 25, 0, 0, 252, 0, 8, 2, 0, 520, 0},
      {"capot with seven tricks fails", 25, 0, 0, 150, 12, 7, 0, 0, 0, 410},
      {"capot coinched made", 25, 0, 1, 252, 0, 8, 0, 0, 750, 0},
      {"120 made with all tricks", 12, 0, 0, 252, 0, 8, 0, 0, 370, 0},
      {"own belote reaches the target", 8, 0, 0, 78, 84, 4, 2, 0, 180, 80},
      {"defenders' belote does not help", 8, 0, 0, 78, 84, 4, 0, 2, 0, 260},
      {"defenders keep their belote", 8, 0, 0, 100, 62, 5, 0, 2, 180, 80},
      {"belote state 1 earns nothing", 8, 0, 0, 78, 84, 4, 1, 0, 0, 240},
      {"halves round up", 8, 0, 0, 97, 65, 5, 0, 0, 180, 70},
      {"EW declarers coinched take both belotes", 9, 1, 1, 60, 102, 3, 2, 2, 0, 380},
      {"EW failed: NS take both belotes", 9, 1, 0, 100, 62, 5, 2, 2, 290, 0},
  };
  for (const ScoreCase& c : cases) {
    const auto score = deal_score(finished(c));
    EXPECT_EQ(score[0], c.ns_score) << c.name;
    EXPECT_EQ(score[1], c.ew_score) << c.name;
  }
}

TEST(DealScore, RewardsAndOutcome) {
  const ScoreCase made{"", 8, 0, 0, 100, 62, 5, 0, 0, 180, 60};
  GameState s = finished(made);
  EXPECT_EQ(final_rewards(s), (std::array<float, 2>{180, 60}));
  EXPECT_EQ(deal_outcome(s), (std::array<float, 2>{1, 0}));
  // Points and contract stay those of a made deal, so the zeros below can come only from the
  // phase.
  s.phase = kPlaying;
  EXPECT_EQ(final_rewards(s), (std::array<float, 2>{0, 0}));
  EXPECT_EQ(deal_outcome(s), (std::array<float, 2>{0, 0}));
  s.phase = kDone;
  // The phase must be back at kDone before this, since an unfinished deal yields zeros instead of
  // an even split.
  s.contract.value = 0;  // a void deal
  EXPECT_EQ(deal_outcome(s), (std::array<float, 2>{0.5f, 0.5f}));
}

}  // namespace
}  // namespace mirtal
