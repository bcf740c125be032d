// Positions that differ only in which zero-point low cards are gone play alike, and the
// transposition table files them under one key.
#pragma once

#include <cstdint>

#include "search/dd/dd_position.h"

namespace mirtal {

// The low cards are the plain 7, 8 and 9 and the trump 7 and 8: no points, and below every
// other card of their suit. Two positions of one deal whose other cards gone are the same
// and whose remaining low cards of each suit have the same owners in rank order (which of a
// seat's low cards is left does not matter) are the same game up to renaming those cards:
// same values, same bounds. `canonical` maps the played set to one representative of its
// class, suit by suit.
class DdLowCards {
 public:
  // Learns who holds each low card at `root`; a card gone by then stays gone below it.
  void index(const DdPosition& root);

  uint32_t canonical(uint32_t played) const {
    uint32_t key = played & ~kLowRanksOfEverySuit;
    for (int suit = 0; suit < 4; ++suit)
      key |= uint32_t{by_gone_[suit][played >> (8 * suit) & 7]} << (8 * suit);
    return key;
  }

 private:
  static constexpr uint32_t kLowRanksOfEverySuit = 0x07070707;
  // By suit and by the set of its rank positions 0..2 gone: that set's representative.
  uint8_t by_gone_[4][8] = {};
};

}  // namespace mirtal
