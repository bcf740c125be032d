#include "search/dd/dd_low_cards.h"

namespace mirtal {

void DdLowCards::index(const DdPosition& root) {
  for (int suit = 0; suit < 4; ++suit) {
    // The trump 9 counts 14 points: of the trump suit's three lowest ranks, only two are low.
    const int lows = suit == root.trump ? 2 : 3;
    int owner[3] = {-1, -1, -1};
    for (int rank = 0; rank < lows; ++rank)
      for (int seat = 0; seat < kNumSeats; ++seat)
        if (contains(root.hands[seat], make_card(suit, rank))) owner[rank] = seat;
    // The owners of the low cards left, weakest first, as one number (base 5, 0 for none).
    const auto owners_left = [&](unsigned gone) {
      int sequence = 0;
      for (int rank = 0; rank < lows; ++rank)
        if (!(gone >> rank & 1) && owner[rank] >= 0) sequence = sequence * 5 + owner[rank] + 1;
      return sequence;
    };
    // Below the root a low card held by nobody there is gone, or absent, for good.
    unsigned always_gone = 0;
    for (int rank = 0; rank < lows; ++rank)
      if (owner[rank] < 0 && contains(root.played, make_card(suit, rank)))
        always_gone |= 1u << rank;
    const unsigned low_bits = (1u << lows) - 1;
    for (unsigned gone = 0; gone < 8; ++gone) {
      const unsigned low = gone & low_bits;
      unsigned representative = low;
      for (unsigned other = 0; other < low; ++other)
        if ((other & always_gone) == always_gone && owners_left(other) == owners_left(low)) {
          representative = other;
          break;
        }
      by_gone_[suit][gone] = static_cast<uint8_t>(representative | (gone & ~low_bits));
    }
  }
}

}  // namespace mirtal
