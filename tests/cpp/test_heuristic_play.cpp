#include "play/heuristic_play.h"

#include <gtest/gtest.h>

#include "engine/play.h"
#include "test_support.h"

namespace mirtal {
namespace {

using test::card_of;
using test::cards_of;
using test::cfn_position;

struct PlayCase {
  const char* what;
  const char* cfn;  // spades trump throughout; dealer W, so N leads the first trick
  const char* card;
};

void expect_plays(const PlayCase& c) {
  const GameState state = cfn_position(c.cfn);
  const int card = heuristic_play(state);
  EXPECT_EQ(card_name(card), card_name(card_of(c.card))) << c.what << "\n  " << c.cfn;
  EXPECT_TRUE(contains(legal_plays(state), card)) << c.what;
}

TEST(HeuristicPlay, Following) {
  const PlayCase cases[] = {
      {"trump led: weakest trump by trump order, not by index, partner winning or not",
       "W:.A7../.K8../Q9..A./8.Q.. Js7s 80sNS", "Qs"},
      {"plain suit ruffed by an opponent: cheapest of the suit, though holding the ace",
       "W:..A7./8...7/.AK8../9.T.. Qh7s 80sNS", "8h"},
      {"plain suit ruffed by the partner: cheapest of the suit all the same",
       "W:..A7./...7/..Q./.AK8.. Qh7s9h 80sNS", "8h"},
      {"last to play, partner winning: richest of the suit, ace before ten",
       "W:..A./..K./..Q./.AK9.. 7hTh8h 80sNS", "Ah"},
      {"last to play, partner winning: richest of the suit, ten before king; the leader could "
       "ruff but has played already",
       "W:8..A./..K./..Q./.TK9.. 7hAh8h 80sNS", "Th"},
      {"partner's ace at risk of a ruff by the next opponent: cheapest of the suit",
       "W:..A./..Q./.TK8../8..K. Ah7h 80sNS", "8h"},
      {"next opponent void but without trumps: partner safe, richest of the suit",
       "W:..A./..Q./.TK8../..K.J Ah7h 80sNS", "Th"},
      {"next opponent holds a higher card of the suit: cheapest of the suit",
       "W:..A./..Q./.TQ8../.A.K. Kh7h 80sNS", "8h"},
      {"next opponent's cards of the suit are all lower, trumps no threat: richest",
       "W:..A./..Q./.TQ8../8.9.K. Kh7h 80sNS", "Th"},
      {"second to play: lowest card above the queen led", "W:..A./.AK9.8./..Q./..K. Qh 80sNS",
       "Kh"},
      {"second to play, nothing above the ace led: cheapest", "W:..A./.K9.8./..Q./..K. Ah 80sNS",
       "9h"},
      {"opponent winning: lowest card above the highest in the trick, not the led card",
       "W:..A./..Q./.AJ7../..K. 9hQh 80sNS", "Ah"},
      {"void, partner winning and safe: richest legal card, the trump jack",
       "W:..A./..Q./J..T.8/.8.K. Ah7h 80sNS", "Js"},
      {"void, partner at risk of a ruff: cheapest legal card",
       "W:..A./..Q./J..T.8/9..K. Ah7h 80sNS", "8c"},
      {"void in trumps, partner's trump beaten by a higher one behind: cheapest",
       "W:..A./..Q./.A..8/J..K. As7s 80sNS", "8c"},
      {"void in trumps, partner's trump safe: richest", "W:..A./..Q./.A..8/8..K. As7s 80sNS", "Ah"},
      {"void, opponent ruffed higher: lowest trump rather than the cheapest card",
       "W:..A./..Q./9..8./.K.. 7hJs 80sNS", "9s"},
      {"void without trumps, opponent winning: cheapest, lower index on equal points",
       "W:...K/..Q./..A7.7/.K.. 7h8h 80sNS", "7d"},
  };
  for (const PlayCase& c : cases) expect_plays(c);
}

TEST(HeuristicPlay, Leading) {
  const PlayCase cases[] = {
      {"declarer leads its master trump while an opponent holds trumps",
       "W:J7.A../98.8../-/.7.K. - 80sNS", "Js"},
      {"declarer's top trump not master: first master plain card",
       "W:A7.A../98.8../-/.7.K. - 80sNS", "Ah"},
      {"defenders do not lead trumps first", "W:J7.A../98.8../-/.7.K. - 80sEW", "Ah"},
      {"opponents out of trumps: no trump lead", "W:J7.A../.8.K./-/.7.Q. - 80sNS", "Ah"},
      {"masters pass goes by suit order, skipping suits that are not master",
       "W:.K.A./.A.8./-/.7.7. - 80cNS", "Ad"},
      {"no master: shortest plain suit, its cheapest card", "W:.A.87./9..K./-/.Q.A. - 80sEW", "Ah"},
      {"no master, equal lengths: the lower suit", "W:.K.8./.A.A./-/- - 80sEW", "Kh"},
      {"trumps only: cheapest, the queen before the nine", "W:Q9.../J.../-/8... - 80sNS", "Qs"},
      {"trumps only: the 7 before the 8 on equal points", "W:87.../J.../-/9... - 80sNS", "7s"},
  };
  for (const PlayCase& c : cases) expect_plays(c);
}

TEST(HeuristicPlay, CardChoosersByPoints) {
  constexpr int kSpades = 0, kHearts = 1;
  EXPECT_EQ(cheapest_card(cards_of("7s 7h"), kHearts), card_of("7s"));
  EXPECT_EQ(richest_card(cards_of("As Ah"), kSpades), card_of("Ah"));
  // Points depend on the trump: a nine is worth 14 only in trumps, a jack 20.
  EXPECT_EQ(cheapest_card(cards_of("9s Jh"), kSpades), card_of("Jh"));
  EXPECT_EQ(cheapest_card(cards_of("9s Jh"), kHearts), card_of("9s"));
  EXPECT_EQ(richest_card(cards_of("Js As Th"), kSpades), card_of("Js"));
  EXPECT_EQ(richest_card(cards_of("Js As Th"), kHearts), card_of("As"));
  EXPECT_EQ(cheapest_card(0, kSpades), kNoCard);
  EXPECT_EQ(richest_card(0, kSpades), kNoCard);
}

TEST(HeuristicPlay, TrumpOrderChoosers) {
  struct TrumpCase {
    const char* cards;
    int trump;
    const char* lowest;
    const char* highest;
  };
  const TrumpCase cases[] = {
      {"Qs 9s", 0, "Qs", "9s"},    {"Js 9s 7s", 0, "7s", "Js"}, {"9s As Ts", 0, "Ts", "9s"},
      {"8s Ks As", 0, "8s", "As"}, {"Ah 8h Jc", 1, "8h", "Ah"},  // cards of other suits are ignored
  };
  for (const TrumpCase& c : cases) {
    EXPECT_EQ(lowest_trump(cards_of(c.cards), c.trump), card_of(c.lowest)) << c.cards;
    EXPECT_EQ(highest_trump(cards_of(c.cards), c.trump), card_of(c.highest)) << c.cards;
  }
}

// The partner is not an obstacle; an opponent void in the suit beats it only by ruffing.
TEST(HeuristicPlay, IsMaster) {
  struct MasterCase {
    const char* cfn;
    const char* card;
    bool master;
  };
  const MasterCase cases[] = {
      {"W:J.../9.../A.../8... - 80sNS", "Js", true},  // nothing beats the trump jack
      {"W:A.../9.../J.../8... - 80sNS", "As", false},  // opponent E holds the nine
      {"W:9.../8.../J.../7... - 80sNS", "9s", true},  // only the partner holds the jack
      {"W:.K../.A../-/- - 80sNS", "Kh", false},  // higher card of the suit
      {"W:.K../.Q../.A../- - 80sNS", "Kh", true},  // lower cards, ace with the partner
      {"W:.A../8.../-/- - 80sNS", "Ah", false},  // void opponent with a trump
      {"W:.A../..8./-/.7.. - 80sNS", "Ah", true},  // void opponent without trumps
      {"W:.A../8.7../-/- - 80sNS", "Ah", true},  // a trump is no threat to a follower
  };
  for (const MasterCase& c : cases) {
    const GameState state = test::cfn_position(c.cfn);
    EXPECT_EQ(is_master(state, 0, card_of(c.card)), c.master) << c.cfn;
  }
}

// Every chosen card is legal, across random positions of every trick and seat.
TEST(HeuristicPlay, AlwaysLegal) {
  test::play_random_deals(11, 2000,
                          [](const GameState& state, Rng&) { return heuristic_play(state); });
}

}  // namespace
}  // namespace mirtal
