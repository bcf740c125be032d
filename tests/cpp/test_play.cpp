// Legal plays under the trump obligations, the trick winner and card play bookkeeping.
#include "engine/play.h"

#include "engine/trick.h"
#include "search/dd/dd_position.h"
#include "test_support.h"

namespace mirtal {
namespace {

using test::card_of;
using test::cards_of;

// Seat to act holds `hand`; the trick so far was played from `leader` on.
GameState mid_trick(char trump, int leader, std::vector<std::string> trick, const char* hand) {
  CardSet none[4] = {};
  GameState s = deal_from_hands(none, 3);
  s.contract = Contract{static_cast<uint8_t>(std::string("shdc").find(trump)), 8, 0, 0};
  s.phase = kPlaying;
  s.trick_leader = static_cast<uint8_t>(leader);
  for (const std::string& card : trick) {
    s.trick[(leader + s.trick_count) & 3] = static_cast<uint8_t>(card_of(card));
    ++s.trick_count;
  }
  s.current_player = static_cast<uint8_t>((leader + s.trick_count) & 3);
  s.hands[s.current_player] = cards_of(hand);
  return s;
}

// The branch-free form of the rule, as the whole-trick play-out loop calls it.
CardSet legal_following_in(const GameState& s) {
  const int trump = s.contract.trump;
  const int led = suit_of(s.trick[s.trick_leader]);
  const int winning = winning_card(trick_cards(s), led, trump);
  const bool partner_winning = s.trick[partner_of(s.current_player)] == winning;
  const CardSet beating = kCardsBeating[trump][winning];
  return legal_following(s.hands[s.current_player], trump, led, beating, partner_winning);
}

struct LegalCase {
  const char* name;
  std::vector<std::string> trick;  // from the leader, seat 0
  const char* hand;
  const char* legal;
};

TEST(LegalPlays, TrumpObligations) {
  // Trump is hearts; seat 0 leads, so the seat to act is seat trick.size().
  const LegalCase cases[] = {
      {"leads anything", {}, "As 7h Kd", "As 7h Kd"},
      {"trump led, none beats: any trump", {"Jh"}, "9h 7h As", "9h 7h"},
      {"trump led: must over-trump", {"9h"}, "Jh Ah 7h Ks", "Jh"},
      {"trump led: over-trump the partner too", {"Ah", "8h"}, "9h 7h", "9h"},
      {"trump led, no trump: anything", {"9h"}, "As Ks", "As Ks"},
      {"follow suit, no need to go higher", {"Ks"}, "Qs 7s Ah", "Qs 7s"},
      {"second seat void: must trump", {"As"}, "8h Kd", "8h"},
      {"second seat void, no trump: anything", {"As"}, "Kd Qc", "Kd Qc"},
      {"opponent ruffed the partner: over-trump", {"As", "7h"}, "8h 9h Kd", "8h 9h"},
      {"opponent ruffed, cannot over-trump: anything", {"As", "9h"}, "8h Kd", "8h Kd"},
      {"partner master in plain suit: free", {"As", "7s"}, "8h Kd Qc", "8h Kd Qc"},
      {"partner master, only trumps: any trump", {"As", "7s"}, "8h 9h", "8h 9h"},
      {"partner ruffed, only trumps: over-trump", {"As", "9h", "7s"}, "Jh 8h", "Jh"},
      {"partner ruffed, only low trumps: any", {"As", "9h", "7s"}, "Ah 8h", "Ah 8h"},
      {"partner ruffed, other cards: free", {"As", "9h", "7s"}, "Jh Kd", "Jh Kd"},
      {"opponent master, no trump yet: any trump", {"As", "7s", "Ks"}, "8h 9h Qc", "8h 9h"},
      {"cannot over-trump the opponent: anything", {"As", "Kd", "8h"}, "Qc 7h", "Qc 7h"},
  };
  for (const LegalCase& c : cases) {
    const GameState s = mid_trick('h', 0, c.trick, c.hand);
    EXPECT_EQ(legal_plays(s), cards_of(c.legal)) << c.name;
    if (!c.trick.empty()) {
      EXPECT_EQ(legal_following_in(s), cards_of(c.legal)) << c.name;
    }
    EXPECT_EQ(dd_legal(dd_position(s)), cards_of(c.legal)) << c.name;
  }
}

TEST(LegalPlays, BranchFreeFormAgreesThroughRandomDeals) {
  test::play_random_deals(17, 500, [](const GameState& s, Rng& rng) {
    const CardSet legal = legal_plays(s);
    if (s.trick_count > 0) {
      EXPECT_EQ(legal_following_in(s), legal) << to_cfn(s);
    }
    EXPECT_EQ(dd_legal(dd_position(s)), legal) << to_cfn(s);
    return random_member(rng, legal);
  });
}

TEST(TrickWinner, TrumpsThenLedSuit) {
  struct Case {
    const char* cards;  // seats 0..3
    int leader, trump, winner;
  } cases[] = {
      {"As Ks Qs Js", 1, 1, 0},  // the ace of the led suit, whoever led
      {"7h As Ts 8h", 1, 1, 3},  // the 8 of trumps beats the 7
      {"Jh 9h Ah Th", 0, 1, 0},  // trump jack is master
      {"7d As Ad 8c", 1, 1, 1},  // other suits never win
  };
  for (const Case& c : cases) {
    uint8_t cards[4];
    for (int i = 0; i < 4; ++i)
      cards[i] = static_cast<uint8_t>(card_of(std::string(c.cards + 3 * i, 2)));
    EXPECT_EQ(trick_winner(cards, c.leader, c.trump), c.winner) << c.cards;
  }
}

TEST(PlayCard, VoidsBeloteAndTrickEnd) {
  // Seat 1 holds the trump queen and king: belote then rebelote.
  GameState s = mid_trick('h', 0, {"As"}, "Qh Kh 7c");
  play_card(s, card_of("Qh"));
  EXPECT_EQ(s.voids[1], 1u << 0);  // failed to follow spades
  EXPECT_EQ(s.belote[1], 1);
  EXPECT_EQ(s.belote_player[1], 1);
  s.trick_count = 0, s.trick_leader = s.current_player = 1;
  for (uint8_t& slot : s.trick) slot = kNoCard;
  play_card(s, card_of("Kh"));
  EXPECT_EQ(s.belote[1], 2);

  // The two honours from two partners: nobody held both, nothing is recorded.
  GameState t = mid_trick('h', 0, {}, "Qh");
  t.hands[1] = cards_of("7s");
  t.hands[2] = cards_of("Kh");
  for (const char* card : {"Qh", "7s", "Kh"}) play_card(t, card_of(card));
  EXPECT_EQ(t.belote[0], 0);
}

TEST(PlayCard, CompletedTrickAndLastTrickBonus) {
  GameState s = mid_trick('h', 0, {"As", "Ts", "7s"}, "Ks");
  const PlayResult result = play_card(s, card_of("Ks"));
  EXPECT_EQ(result.first, 0);  // the ace wins
  EXPECT_EQ(result.second, 0);
  EXPECT_EQ(s.points[0], 11 + 10 + 4);
  EXPECT_EQ(s.tricks_won[0], 1);
  EXPECT_EQ(s.trick_leader, 0);
  EXPECT_EQ(s.trick_history[0][3], card_of("Ks"));

  // Eighth trick: +100 for a clean sweep, the trick stays visible, the seat is not advanced.
  GameState last = mid_trick('h', 0, {"Ad", "7d", "8d"}, "9d");
  last.tricks_won[0] = 7;
  last.points[0] = kCardPoints - 11;
  const PlayResult end = play_card(last, card_of("9d"));
  EXPECT_EQ(end.first, kDealOver);
  EXPECT_EQ(last.points[0], kCapotPoints);
  EXPECT_EQ(last.phase, kDone);
  EXPECT_EQ(last.trick_count, 4);
  EXPECT_EQ(last.current_player, 3);
  EXPECT_EQ(last.trick[3], card_of("9d"));
}

// Number of legal card sequences to the end of the deal.
uint64_t perft(const GameState& s) {
  if (s.phase == kDone) return 1;
  uint64_t leaves = 0;
  for (CardSet legal = legal_plays(s); legal; legal &= legal - 1) {
    GameState child = s;
    play_card(child, lowest_card(legal));
    leaves += perft(child);
  }
  return leaves;
}

TEST(Perft, PinnedEndgameCounts) {
  // Fixed endgames: any change to the play rules moves these counts.
  const std::pair<const char*, uint64_t> cases[] = {
      {"N:K.8..Q/..T.J7/Q...T9/7...AK 8dJdAdQd/As9sTs8s/9hTh7hQh/AhKh9dJh/7dKdJs8c 250sEWxx", 64},
      {"N:9.K.Q./.J..K7/..AT.Q/Q.A..T 9h8hQhTh/7dJd8d9d/TsAs8sJs/AcJc9c8c/7sKs7hKd 250hEWxx", 28},
      {"N:.A.8.Q/K8..A./.7.T.7/..7.AK JdQd9dKd/Jh8hThAs/8cTcJc9c/Js9s7s9h/QhTsKhQs 250hEW", 80},
      {"N:...Q98/J.9..J7/8.TKQ../Q7...A KsTsAs9s/Kd9dQdAd/8dJdTd7d/Jh8hAh7h/KcTc 250sEWxx", 528},
  };
  for (auto [line, count] : cases) EXPECT_EQ(perft(test::cfn_position(line)), count) << line;
}

}  // namespace
}  // namespace mirtal
