#include "bid/eval/razez_aruv.h"

#include "bid/eval/eval_helpers.h"
#include "bid/eval/trick_scoring.h"
#include "engine/actions.h"
#include "engine/bidding.h"

namespace mirtal {

int razez_aruv_bid(const GameState& s) {
  if (s.bid_coinche != 0) return kPass;
  const uint64_t legal = legal_action_set(s);
  if (s.bid_value != 0) return answer_bid(s, legal);

  const SuitChoice best = opening_choice(s);
  if (!holds_jack_or_nine(s.hands[s.current_player], best.suit)) return kPass;
  // The last seat only reopens a passed-out deal with a game worth 100.
  if (s.pass_count == 3 && best.score < 100) return kPass;
  const int level = score_level(best.score);
  return level ? if_legal(legal, bid_code(level, best.suit)) : kPass;
}

}  // namespace mirtal
