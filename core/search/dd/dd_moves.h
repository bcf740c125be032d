// Move lists of the double-dummy search: equivalent-card reduction and move ordering.
#pragma once

#include <cstdint>

#include "engine/state.h"
#include "search/dd/dd_position.h"

namespace mirtal {

// The legal set without every card that is equivalent to a higher legal card of the seat to
// move: same points and no card between them in the suit's order other than the mover's own
// or cards gone in earlier tricks. Cards of the current trick separate like unplayed ones,
// since the trick's winner still depends on them.
CardSet reduce_equivalent_cards(const DdPosition& position, CardSet legal);
CardSet reduce_equivalent_cards(const GameState& state, CardSet legal);

// The weakest card of `cards` in the suit of `card` that is stronger than it (trump order in the
// trump suit), kNoCard for none. A card the reduction removes is equivalent to this card of the
// legal set, which is kept or removed in its turn.
int next_stronger_card(CardSet cards, int card, int trump);

// How the cards after the table card and the killers are ranked. Inside the search, by how
// they are likely to fare in the trick (fewest nodes). The root's order is what callers see
// (which of two equal cards is the answer, the order of the listed values), so it keeps a
// plain static rank: following, a trump or a card of the led suit by its points plus 50 and a
// discard by minus its points; leading, a trump by its strength plus 100, a plain card by its
// points. Equal scores keep ascending card order in both.
enum class DdOrder : uint8_t { kSearch, kRoot };

// Hands out a position's moves best first, in the search and at its root alike: the table
// card (kNoCard for none), the newest and the older killer (kNoKillers for none), then the
// rest as `order` ranks them, scored only once the first ones are spent.
class DdMovePicker {
 public:
  DdMovePicker(const DdPosition& position, CardSet moves, int table_card, uint16_t killers,
               DdOrder order = DdOrder::kSearch);
  // The picker reads the position when it scores, after construction.
  DdMovePicker(const DdPosition&& position, CardSet, int, uint16_t,
               DdOrder = DdOrder::kSearch) = delete;
  // The next card, kNoCard when all are out.
  int next();

 private:
  void score_rest();

  const DdPosition& position_;
  CardSet moves_;
  DdOrder order_;
  CardSet placed_ = 0;
  uint8_t first_[3];
  int placed_count_ = 0, next_placed_ = 0;
  bool scored_ = false;
  int rest_count_ = 0;
  // Score in the high bits, then the card's complement: the largest is the card to hand out
  // next, the lower card among equal scores, whatever the order the array is left in.
  int32_t ranked_[8];
};

}  // namespace mirtal
