#include "search/dd/solver.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/play.h"
#include "search/dd/dd_bounds.h"
#include "search/dd/dd_endgame.h"
#include "test_support.h"

namespace mirtal {
namespace {

using test::card_of;
using test::cards_of;
using test::cfn_position;
using test::seeded_rng;

// Plain minimax over every legal card to the end of the deal.
int brute_force(const GameState& s) {
  if (s.phase == kDone) return s.points[0];
  const bool ns = team_of(s.current_player) == 0;
  int best = ns ? -1 : 1000;
  for (CardSet legal = legal_plays(s); legal; legal &= legal - 1) {
    GameState next = s;
    play_card(next, lowest_card(legal));
    const int v = brute_force(next);
    best = ns ? std::max(best, v) : std::min(best, v);
  }
  return best;
}

// Notation letters of a one-card set, e.g. "Th".
std::string notation(CardSet card) {
  return {"789JQKTA"[rank_of(lowest_card(card))], "shdc"[suit_of(lowest_card(card))]};
}

// Cards in the order a picker hands them out.
std::string picked_order(DdMovePicker picker) {
  std::string order;
  for (int card; (card = picker.next()) != kNoCard;)
    order += std::string(order.empty() ? "" : " ") + notation(card_bit(card));
  return order;
}

GameState endgame(Rng& rng) {
  GameState s = test::random_position(rng, 16 + static_cast<int>(rng.below(16)));
  return s;
}

GameState random_full_deal(Rng& rng, int trump) {
  GameState s = random_deal(rng);
  return dd_fresh_deal(s, trump);
}

// A fail-soft result may only bound the true value from the side it fails on.
void expect_window_result(int result, int truth, int alpha, int beta) {
  if (result <= alpha)
    EXPECT_LE(truth, result) << "fail low in (" << alpha << ", " << beta << ")";
  else if (result >= beta)
    EXPECT_GE(truth, result) << "fail high in (" << alpha << ", " << beta << ")";
  else
    EXPECT_EQ(result, truth) << "inside (" << alpha << ", " << beta << ")";
}

TEST(DdSolver, MatchesBruteForceOnEndgames) {
  Rng rng = seeded_rng(31);
  DdTables tables;
  int with_equivalent_cards = 0;  // whose root values are copied from an equivalent card's
  for (int n = 0; n < 1500; ++n) {
    const GameState s = endgame(rng);
    if (s.phase != kPlaying) continue;
    with_equivalent_cards += reduce_equivalent_cards(s, legal_plays(s)) != legal_plays(s);
    const std::string line = to_cfn(s);
    const int truth = brute_force(s);
    tables.clear();
    ASSERT_EQ(dd_search(s, kDdMinValue, kDdMaxValue, tables), truth) << line;

    // Windows as the null-window searches use them, on a table already holding entries.
    const int alpha = static_cast<int>(rng.below(253)) - 1;
    const int beta = rng.below(2) ? alpha + 1 : alpha + 1 + static_cast<int>(rng.below(60));
    expect_window_result(dd_search(s, alpha, beta, tables), truth, alpha, beta);

    const DdRootResult root = dd_solve_root(s, tables);
    ASSERT_EQ(root.count, card_count(legal_plays(s))) << line;
    // The root lists its cards in its static order.
    std::string root_order;
    for (int i = 0; i < root.count; ++i)
      root_order += std::string(i ? " " : "") + notation(card_bit(root.entries[i].card));
    const DdPosition position = dd_position(s);
    EXPECT_EQ(root_order, picked_order(DdMovePicker(position, legal_plays(s), kNoCard, kNoKillers,
                                                    DdOrder::kRoot)));
    const bool ns = team_of(s.current_player) == 0;
    int best = -1;
    for (int i = 0; i < root.count; ++i) {
      GameState next = s;
      play_card(next, root.entries[i].card);
      ASSERT_EQ(root.entries[i].value, brute_force(next))
          << line << " " << notation(next.played ^ s.played);
      if (best < 0 || (ns ? root.entries[i].value > root.entries[best].value
                          : root.entries[i].value < root.entries[best].value))
        best = i;
    }
    EXPECT_EQ(root.best_card, root.entries[best].card) << line;
    EXPECT_EQ(dd_best_card(s, tables), root.best_card) << line;
  }
  EXPECT_GT(with_equivalent_cards, 50);
}

// The bare-hands search of the last two tricks, from every card of them (capot bonus and
// mid-trick starts included), in full and in the narrow windows the table searches pass it.
TEST(DdSolver, LastTwoTricksMatchBruteForce) {
  Rng rng = seeded_rng(37);
  int capots = 0;
  for (int n = 0; n < 2000; ++n) {
    const GameState s = test::random_position(rng, 24 + static_cast<int>(rng.below(8)));
    if (s.phase != kPlaying) continue;
    const int truth = brute_force(s);
    capots += s.tricks_won[1] == 0 && truth > kDealPoints;
    const DdPosition position = dd_position(s);
    ASSERT_EQ(dd_endgame_value(position, kDdMinValue - 1, kDdMaxValue + 1), truth) << to_cfn(s);
    const int alpha = static_cast<int>(rng.below(253)) - 1;
    const int beta = rng.below(2) ? alpha + 1 : alpha + 1 + static_cast<int>(rng.below(60));
    expect_window_result(dd_endgame_value(position, alpha, beta), truth, alpha, beta);
  }
  EXPECT_GT(capots, 10);
}

// Values of seeded full deals, checked once against the brute force with its values at trick
// starts remembered: that needs minutes per deal, too long to run with every build.
TEST(DdSolver, FullDealValues) {
  const std::pair<const char*, int> deals[] = {
      {"N:K.87.Q7.KQ7/QJ.TJ9.K8.8/T.AKQ.9.TJ9/A987..ATJ.A - 80sNS", 0},
      {"N:ATJ9..J9.J7/.AQJ8.K.TQ8/.7.ATQ7.AK9/KQ87.TK9.8. - 80hNS", 17},
      {"W:TJ98.7.AJ.T/Q7.AQ..AJ97/.TJ9.Q987.K/AK.K8.TK.Q8 - 80dNS", 120},
      {"N:AJ87.TQ7.T./KQ9.KJ9.K.J/.A.QJ8.TKQ8/T.8.A97.A97 - 80cNS", 77},
  };
  DdTables tables;
  for (auto [line, value] : deals) {
    tables.clear();
    EXPECT_EQ(dd_search(cfn_position(line), kDdMinValue, kDdMaxValue, tables), value) << line;
  }
}

// Down a random line of full deals every value is the best of its children's, until the
// brute force can take over with four tricks left.
TEST(DdSolver, FullDealLinesAgreeWithTheirChildren) {
  Rng rng = seeded_rng(11);
  DdTables tables;
  for (int n = 0; n < 12; ++n) {
    GameState s = random_full_deal(rng, n % 4);
    while (card_count(s.played) < 16) {
      const std::string line = to_cfn(s);
      tables.clear();
      const int value = dd_search(s, kDdMinValue, kDdMaxValue, tables);
      const DdRootResult root = dd_solve_root(s, tables);
      const bool ns = team_of(s.current_player) == 0;
      int best = root.entries[0].value;
      for (int i = 1; i < root.count; ++i)
        best = ns ? std::max<int>(best, root.entries[i].value)
                  : std::min<int>(best, root.entries[i].value);
      ASSERT_EQ(value, best) << line;
      play_card(s, root.entries[rng.below(root.count)].card);
    }
    tables.clear();
    EXPECT_EQ(dd_search(s, kDdMinValue, kDdMaxValue, tables), brute_force(s)) << to_cfn(s);
  }
}

TEST(DdSolver, MendedPositions) {
  // Trump spades, S to lead; W can ruff the second heart, so the top hearts are not sure.
  const GameState hearts = cfn_position(
      "S:.J97../.K8.7./.AT.8./98.Q.. JsJc7sAd/TsTdAsQc/KdQd9dKc/QsAcKs9c/7c8cJdTc 80sNS");
  ASSERT_EQ(hearts.points[0], 12);
  ASSERT_EQ(hearts.current_player, 2);
  // The 8 of spades in the trick separates the 7 and the 9 that S may duck with.
  const GameState spades = cfn_position(
      "S:.7.KJ./.KJ.7./Q97.../KJ8... 7cAc8cQc/KcJcTc9c/Ah8hQhTh/As8dQdTd/9dTsAd9h 80cNS");
  ASSERT_EQ(spades.points[0], 14);
  ASSERT_EQ(spades.current_player, 3);
  DdTables tables;
  for (auto [s, value] : {std::pair{hearts, 28}, std::pair{spades, 23}}) {
    ASSERT_EQ(brute_force(s), value);
    tables.clear();
    EXPECT_EQ(dd_search(s, kDdMinValue, kDdMaxValue, tables), value) << to_cfn(s);
  }
  const DdRootResult root = dd_solve_root(hearts, tables);
  for (int i = 0; i < root.count; ++i) {
    const int card = root.entries[i].card;
    EXPECT_EQ(root.entries[i].value, card == card_of("Th") ? 27 : 28) << card_name(card);
  }
  EXPECT_EQ(dd_best_card(hearts, tables), card_of("Ah"));
}

TEST(DdSolver, EndsAndForcedCards) {
  DdTables tables;
  Rng rng = seeded_rng(5);
  GameState s = test::random_position(rng, 31);
  ASSERT_EQ(s.phase, kPlaying);
  GameState done = s;
  play_card(done, lowest_card(legal_plays(done)));
  ASSERT_EQ(done.phase, kDone);
  EXPECT_EQ(dd_search(done, kDdMinValue, kDdMaxValue, tables), done.points[0]);
  EXPECT_EQ(dd_search(s, kDdMinValue, kDdMaxValue, tables), done.points[0]);
  EXPECT_EQ(dd_best_card(s, tables), lowest_card(legal_plays(s)));
}

// N holds every spade, E every heart, S every diamond, W every club; N leads.
TEST(DdSolver, SolveAllSuitsReportsBothTeams) {
  GameState deal = cfn_position("W:AKQJT987.../.AKQJT987../..AKQJT987./...AKQJT987 - bid:0/p0/N");
  DdTables tables;
  const auto capots = dd_solve_all_suits(deal, tables);
  const std::array<std::array<int, 2>, 4> expected = {
      {{kCapotPoints, 0}, {0, kCapotPoints}, {kCapotPoints, 0}, {0, kCapotPoints}}};
  EXPECT_EQ(capots, expected);

  // Under spades NS score nothing but can force a trick of no points: EW get 162, not 252.
  deal = cfn_position("W:KQ.9.J.Q987/AJ9.KJ8.A.T/87..KQ987.J/T.ATQ7.T.AK - 80sNS");
  EXPECT_EQ(dd_solve_all_suits(deal, tables)[0], (std::array<int, 2>{0, kDealPoints}));

  Rng rng = seeded_rng(3);
  deal = random_deal(rng);
  const auto scores = dd_solve_all_suits(deal, tables);
  for (int trump = 0; trump < 4; ++trump) {
    const GameState fresh = dd_fresh_deal(deal, trump);
    EXPECT_EQ(fresh.current_player, next_seat(deal.dealer));
    EXPECT_EQ(fresh.contract.trump, trump);
    tables.clear();
    const int ns = dd_search(fresh, kDdMinValue, kDdMaxValue, tables);
    EXPECT_EQ(scores[trump][0], ns);
    if (ns != kDdMaxValue) {
      const bool capot = ns == 0 && !dd_ns_can_win_a_trick(fresh, tables);
      EXPECT_EQ(scores[trump][1], capot ? kDdMaxValue : kDealPoints - ns);
    }
  }
}

// Whether NS can force a trick, by plain recursion over every legal card.
bool brute_force_ns_trick(const GameState& s) {
  if (s.tricks_won[0] != 0) return true;
  if (s.phase == kDone) return false;
  const bool ns = team_of(s.current_player) == 0;
  for (CardSet legal = legal_plays(s); legal; legal &= legal - 1) {
    GameState next = s;
    play_card(next, lowest_card(legal));
    if (brute_force_ns_trick(next) == ns) return ns;
  }
  return !ns;
}

// Endgames where EW have won every trick so far; NS's value alone cannot tell a capot
// from a trick of no points.
TEST(DdSolver, NsCanWinATrickMatchesBruteForce) {
  Rng rng = seeded_rng(11);
  DdTables tables;
  int answers[2] = {0, 0};
  for (int n = 0; n < 20000 && answers[0] + answers[1] < 400; ++n) {
    const GameState s = endgame(rng);
    if (s.phase != kPlaying || s.tricks_won[0] != 0) continue;
    const bool truth = brute_force_ns_trick(s);
    ASSERT_EQ(dd_ns_can_win_a_trick(s, tables), truth) << to_cfn(s);
    ++answers[truth];
  }
  EXPECT_GT(answers[0], 20);
  EXPECT_GT(answers[1], 20);
}

TEST(DdSolver, AnInterruptUnwindsTheSolveAndLeavesTheTablesUsable) {
  Rng rng = seeded_rng(77);
  DdTables tables, fresh;
  int stopped = 0;
  for (int deal = 0; deal < 8; ++deal) {
    const GameState s = dd_fresh_deal(random_deal(rng), deal % 4);
    tables.interrupt = {[](void*) { return true; }, nullptr};
    try {
      dd_solve_root(s, tables);
    } catch (const DdInterrupted&) {
      ++stopped;
    }
    tables.interrupt = {};
    const DdRootResult after = dd_solve_root(s, tables), expected = dd_solve_root(s, fresh);
    ASSERT_EQ(after.count, expected.count);
    EXPECT_EQ(after.best_card, expected.best_card);
    for (int i = 0; i < expected.count; ++i) {
      EXPECT_EQ(after.entries[i].card, expected.entries[i].card);
      EXPECT_EQ(after.entries[i].value, expected.entries[i].value);
    }
  }
  EXPECT_GT(stopped, 4);  // most full deals take many polls to solve
}

TEST(DdMoves, EquivalentCardsCollapse) {
  const std::pair<const char*, const char*> cases[] = {
      // N leads: 7s 9s kept while E holds the 8; 7h 8h and trump 7c 8c collapse; Q and K differ.
      {"W:97.87.KQ.87/KQJ8.KQJ9../AT.AT.J987./..AT.ATKQJ9 - 80cNS", "7s 9s 8h Qd Kd 8c"},
      // The 8 of spades went in an earlier trick.
      {"N:97.87.KQ.7/J.QJ9..J98/.TK.J987./.A.AT.ATK 8sAsKsQs/TsQc 80cNS", "9s"},
      // The 8 of spades lies in the current trick.
      {"N:Q97.87.KQ.7/J.QJ9..J98/A.TK.J987./.A.AT.ATKQ 8sTsKs 80cNS", "7s 9s Qs"},
  };
  for (auto [line, reduced] : cases) {
    const GameState s = cfn_position(line);
    EXPECT_EQ(reduce_equivalent_cards(s, legal_plays(s)), cards_of(reduced)) << line;
  }
}

// The table card and the killers come first, each once and only when it is a move; the rest
// keep the order they have without them.
TEST(DdMoves, NextStrongerCard) {
  const int spades = 0, clubs = 3;
  struct Case {
    const char* cards;
    const char* card;
    int trump;
    int expected;
  };
  const Case cases[] = {
      {"7s 9s As", "7s", clubs, card_of("9s")},
      {"7s 9s As", "As", clubs, kNoCard},
      {"7s 8h", "7s", clubs, kNoCard},  // its own suit only
      // Trump order J 9 A T K Q 8 7.
      {"7c 8c Jc", "7c", clubs, card_of("8c")},
      {"8c 9c Qc", "8c", clubs, card_of("Qc")},
      {"9c Jc Ac", "Ac", clubs, card_of("9c")},
      {"9c Jc Ac", "Ac", spades, kNoCard},
  };
  for (const Case& c : cases)
    EXPECT_EQ(next_stronger_card(cards_of(c.cards), card_of(c.card), c.trump), c.expected)
        << c.cards << " " << c.card;
}

TEST(DdMoves, PickerPutsTableCardAndKillersFirst) {
  const GameState lead = cfn_position("W:97.87.KQ.87/KQJ8.KQJ9../AT.AT.J987./..AT.ATKQJ9 - 80cNS");
  const GameState follow =
      cfn_position("N:Q97.87.KQ.7/J.QJ9..J98/A.TK.J987./.A.AT.ATKQ 8sTsKs 80cNS");
  const auto killers = [](const char* newest, const char* older) {
    return static_cast<uint16_t>((older ? card_of(older) : 0xFF) << 8 | card_of(newest));
  };
  struct Case {
    const GameState& state;
    int table_card;
    uint16_t killers;
    const char* first;
  };
  const Case cases[] = {
      {lead, card_of("Qd"), killers("7h", "9s"), "Qd 7h 9s"},
      {lead, kNoCard, killers("Kd", nullptr), "Kd"},
      {lead, card_of("7h"), killers("7h", "9s"), "7h 9s"},
      // Cards the moves lack are not placed.
      {follow, card_of("Ah"), killers("7c", "9s"), "9s"},
      {follow, kNoCard, kNoKillers, ""},
  };
  for (const Case& c : cases) {
    const CardSet moves = legal_plays(c.state);
    const CardSet placed = c.first[0] ? cards_of(c.first) : 0;
    std::string expected = c.first;
    const DdPosition position = dd_position(c.state);
    DdMovePicker plain(position, moves, kNoCard, kNoKillers);
    for (int card; (card = plain.next()) != kNoCard;)
      if (!contains(placed, card))
        expected += std::string(expected.empty() ? "" : " ") + notation(card_bit(card));
    EXPECT_EQ(picked_order(DdMovePicker(position, moves, c.table_card, c.killers)), expected)
        << to_cfn(c.state);
  }
}

// Which of a seat's zero-point low cards are gone leaves the table's key as it is; whose are
// left, in rank order, changes it; the trump 9 is no low card.
TEST(DdLowCards, PlayedSetsOfOneClassShareTheirRepresentative) {
  DdPosition root{};
  root.trump = 1;  // hearts
  root.hands[0] = cards_of("7s 9s 7h 8h 8d 9d");
  root.hands[1] = cards_of("8s 9h");
  DdLowCards low;
  low.index(root);
  const struct {
    const char *gone, *other;
    bool same;
  } cases[] = {
      {"7h", "8h", true},          // North's two low trumps
      {"8d", "9d", true},          // North's two low diamonds
      {"7s", "9s", false},         // East's 8 between: East then North, against North then East
      {"7s 8s", "8s 9s", true},    // with East's 8 gone too, North keeps one spade either way
      {"8h", "9h", false},         // the trump 9 counts 14 points
      {"8d Ah", "9d Ah", true},    // other cards gone alike
      {"8d Ah", "9d Kh", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(low.canonical(cards_of(c.gone)) == low.canonical(cards_of(c.other)), c.same)
        << c.gone << " / " << c.other;

  // A low card already gone at the root stays in every key below it: those keys then never
  // meet the keys of positions above it, where the card was still held, and one table can
  // serve a deal's successive roots.
  root.hands[0] = cards_of("7d 9d");
  root.played = cards_of("8d");
  low.index(root);
  EXPECT_EQ(low.canonical(cards_of("8d 9d")), low.canonical(cards_of("8d 7d")));
  EXPECT_TRUE(contains(low.canonical(cards_of("8d 9d")), card_of("8d")));
}

// The hash as written: FNV-1a over played cards, trick word and NS's tricks, then half the
// MurmurHash3 finaliser (value worked out apart from this code). The trick-start form agrees.
TEST(DdTables, PositionKey) {
  GameState s = cfn_position("N:AKQJT98.../7.AKQJT98../..AKQJT987./...AKQJT987 - 80sNS");
  play_card(s, card_of("7s"));
  EXPECT_EQ(dd_position_key(s), 0x4eec2e20810cf60au);
  for (int i = 0; i < 3; ++i) play_card(s, lowest_card(legal_plays(s)));
  ASSERT_EQ(s.trick_count, 0);
  EXPECT_EQ(dd_trick_start_key(s.played, s.trick_leader, s.tricks_won[0]), dd_position_key(s));
}

TEST(DdTables, CutoffsUpdateKillers) {
  DdTables tables;
  EXPECT_EQ(tables.killers(5), kNoKillers);
  tables.record_cutoff(5, 12);
  EXPECT_EQ(tables.killers(5), 0xFF00 | 12);
  tables.record_cutoff(5, 20);
  EXPECT_EQ(tables.killers(5), 12 << 8 | 20);
  // The newest killer again: the slot stays as it is.
  tables.record_cutoff(5, 20);
  EXPECT_EQ(tables.killers(5), 12 << 8 | 20);
  EXPECT_EQ(tables.killers(4), kNoKillers);
  tables.clear();
  EXPECT_EQ(tables.killers(5), kNoKillers);
}

// Every field reads back at its extremes; an entry is its key's in its own generation only,
// and zeroed memory is no entry.
TEST(DdTables, EntryFieldsAndTags) {
  const uint64_t key = 0x9e3779b97f4a7c15u;
  struct Fields {
    int tricks_left, lower, upper, card;
  };
  const Fields cases[] = {
      {8, 0, kDdMaxValue, 31}, {1, kDdMaxValue, kDdMaxValue, 0}, {3, 17, 140, 9}};
  for (int generation : {1, dd_entry::kGenerations}) {
    const int other = generation % dd_entry::kGenerations + 1;
    const uint64_t tag = dd_entry::tag(key, generation);
    EXPECT_FALSE(dd_entry::matches(0, tag));
    for (const Fields& f : cases) {
      const uint64_t entry = dd_entry::make(tag, f.tricks_left, f.lower, f.upper, f.card);
      EXPECT_EQ(dd_entry::tricks_left(entry, generation), f.tricks_left);
      EXPECT_EQ(dd_entry::lower(entry), f.lower);
      EXPECT_EQ(dd_entry::upper(entry), f.upper);
      EXPECT_EQ(dd_entry::card(entry), f.card);
      EXPECT_TRUE(dd_entry::matches(entry, tag));
      EXPECT_FALSE(dd_entry::matches(entry, dd_entry::tag(key, other)));
      EXPECT_EQ(dd_entry::tricks_left(entry, other), 0);
      // The bucket's two slots differ in key bit 0; bits 18..28 and 40..63 are checked.
      EXPECT_TRUE(dd_entry::matches(entry, dd_entry::tag(key ^ 1, generation)));
      for (int bit : {18, 28, 40, 63})
        EXPECT_FALSE(dd_entry::matches(entry, dd_entry::tag(key ^ uint64_t{1} << bit, generation)))
            << bit;
    }
  }
}

// The same position with its unplayed cards dealt anew among the seats, each keeping its count.
GameState redealt(const GameState& s, Rng& rng) {
  GameState world = s;
  CardSet left = s.hands[0] | s.hands[1] | s.hands[2] | s.hands[3];
  for (int seat = 0; seat < kNumSeats; ++seat) {
    world.hands[seat] = 0;
    for (int n = 0; n < card_count(s.hands[seat]); ++n) {
      const int card = random_member(rng, left);
      world.hands[seat] |= card_bit(card);
      left &= ~card_bit(card);
    }
  }
  return world;
}

// One table serves a whole deal without clears: each solve indexes the low cards from its own
// root, and entries written under an earlier root's index still hold for the later positions.
TEST(DdTables, OneTableServesEveryPositionOfADeal) {
  Rng rng = seeded_rng(29);
  for (int deal = 0; deal < 8; ++deal) {
    GameState s = dd_fresh_deal(random_deal(rng), deal % 4);
    DdTables kept;
    while (s.phase == kPlaying) {
      DdTables fresh;
      ASSERT_EQ(dd_search(s, kDdMinValue, kDdMaxValue, kept),
                dd_search(s, kDdMinValue, kDdMaxValue, fresh))
          << to_cfn(s);
      play_card(s, random_member(rng, legal_plays(s)));
    }
  }
}

// Worlds of one position share every key, as a sampling search's worlds do: on a table reused
// through many clears, and past the wrap of the generations, each solve goes exactly as on a
// new table, so an older world's entry is never read and never kept in place of a new one.
TEST(DdTables, ReusedTableSolvesLikeANewOne) {
  Rng rng = seeded_rng(17);
  const GameState position = test::random_position(rng, 12);
  ASSERT_EQ(position.phase, kPlaying);
  DdTables reused;
  for (int n = 0; n < 2 * dd_entry::kGenerations + 5; ++n) {
    const GameState world = redealt(position, rng);
    DdTables fresh;
    const int value = dd_search(world, kDdMinValue, kDdMaxValue, fresh);
    reused.clear();
    reused.nodes = 0;
    ASSERT_EQ(dd_search(world, kDdMinValue, kDdMaxValue, reused), value) << to_cfn(world);
    ASSERT_EQ(reused.nodes, fresh.nodes) << to_cfn(world);
    const DdRootResult expected = dd_solve_root(world, fresh);
    const DdRootResult root = dd_solve_root(world, reused);
    ASSERT_EQ(root.count, expected.count);
    for (int i = 0; i < root.count; ++i) {
      EXPECT_EQ(root.entries[i].card, expected.entries[i].card);
      EXPECT_EQ(root.entries[i].value, expected.entries[i].value);
    }
  }
}

}  // namespace
}  // namespace mirtal
