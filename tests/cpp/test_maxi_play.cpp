#include "play/maxi_play.h"

#include <gtest/gtest.h>

#include "engine/play.h"
#include "play/heuristic_play.h"
#include "test_support.h"

namespace mirtal {
namespace {

using test::card_of;
using test::cfn_position;

struct LeadCase {
  const char* what;
  const char* cfn;  // spades trump unless the contract says otherwise
  const char* card;
};

void expect_leads(const LeadCase& c) {
  const GameState state = cfn_position(c.cfn);
  EXPECT_EQ(card_name(maxi_play(state)), card_name(card_of(c.card))) << c.what << "\n  " << c.cfn;
}

// Dealer W: N, of the declaring side NS, leads.
TEST(MaxiPlay, DeclarerLeads) {
  const LeadCase cases[] = {
      {"trump K Q with an odd trump length: the queen", "W:KQ7.A../9.../-/- - 80sNS", "Qs"},
      {"trump K Q with an even trump length: the king", "W:KQ87.../9.../-/- - 80sNS", "Ks"},
      {"trump K Q signalled even when the opponents have no trumps", "W:KQ7.A../.8../-/- - 80sNS",
       "Qs"},
      {"100, jack with another trump: the lowest trump", "W:J8.A../9.../-/- - 100sNS", "8s"},
      {"100, the jack alone", "W:J.A../9.../-/- - 100sNS", "Js"},
      {"110, top trump not master: the lowest trump", "W:97.A../J.../-/- - 110sNS", "7s"},
      {"110, top trump master: it is led", "W:97.A../A.../-/- - 110sNS", "9s"},
      {"90, no jack: the weakest of 7, 8 and queen", "W:AQ.KQ.8./9.../-/- - 90sNS", "Qs"},
      {"90, only the ace and the ten: shortest plain suit", "W:AT.KQ.8./9.../-/- - 90sNS", "8d"},
      {"opponents without trumps: long suit, queen from A Q without K",
       "W:J8.AQ7.9./.K../-/- - 80sNS", "Qh"},
      {"no trump, 120: master pass first", "W:A..987./K.7../-/8... - 120hNS", "As"},
      {"no trump, 110: long suit, its cheapest card", "W:A..987./K.7../-/8... - 110hNS", "7d"},
      {"long suit: A K Q is no queen lead, the longest suit decides", "W:AKQ..T987./-/-/- - 80hNS",
       "7d"},
      {"long suit with trumps only: the cheapest trump", "W:Q9.../.8../-/- - 80sNS", "Qs"},
  };
  for (const LeadCase& c : cases) expect_leads(c);
}

// Dealer N: E, defending against NS, leads.
TEST(MaxiPlay, DefenderLeads) {
  const LeadCase cases[] = {
      {"two trumps: first singleton that is neither ten nor ace", "N:-/98.KQ7.T.8/-/- - 80sNS",
       "8c"},
      {"three or more trumps: longest suit, the ace-holding suit on equal length",
       "N:-/J987.A7..K9/-/- - 80sNS", "Ah"},
      {"equal length, the later suit holds the ace", "N:-/J987.K9..A7/-/- - 80sNS", "Ac"},
      {"longer suit without the ace: its highest card", "N:-/J987.A7..K98/-/- - 80sNS", "Kc"},
      {"one trump, up to 100, no plain suit of two cards: the trump", "N:-/9.A.T./-/- - 100sNS",
       "9s"},
      {"one trump, 110: the master pass instead", "N:-/9.A.T./-/- - 110sNS", "Ah"},
      {"no trump: a master card first", "N:.J.8./.KQ.7./-/- - 80sNS", "Kh"},
      {"no trump, no master: shortest suit", "N:.A.8./.KQ.7./-/- - 80sNS", "7d"},
  };
  for (const LeadCase& c : cases) expect_leads(c);
}

// Following, the convention adds nothing to the heuristic player.
TEST(MaxiPlay, FollowsLikeHeuristicPlay) {
  test::play_random_deals(23, 1000, [](const GameState& state, Rng&) {
    const int card = maxi_play(state);
    if (state.trick_count) {
      EXPECT_EQ(card, heuristic_play(state)) << to_cfn(state);
    }
    return card;
  });
}

}  // namespace
}  // namespace mirtal
