// Working tables of a double-dummy solve: transposition table, killer cards, history.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/game.h"

namespace mirtal {

constexpr int kDdTableBits = 18;
constexpr size_t kDdTableSlots = size_t{1} << kDdTableBits;
constexpr int kDdPlies = 32;
constexpr uint16_t kNoKillers = 0xFFFF;

// Owned by the caller and reused across solves; one solve of a deal needs it cleared
// first, because the position key leaves the hands out.
struct DdTables {
  DdTables();
  // Empties the transposition table, the killers and the history.
  void clear();

  std::unique_ptr<uint64_t[]> transposition;  // kDdTableSlots entries, 0 = empty
  int32_t history[2][kNumCards];              // [team to move][card]
  uint16_t killers[kDdPlies];                 // low byte newest killer, high byte the one before
  uint64_t nodes = 0;                         // searched positions, for benchmarks
};

// 64-bit hash of the played cards, the current trick and NS's tricks (FNV-1a over three
// words, then half the MurmurHash3 finaliser). The slot is its low bits, the check its top 24.
uint64_t dd_position_key(const GameState& state);
// The same hash from its three words: played cards, the trick word and NS's tricks.
uint64_t dd_key_of_words(uint32_t played, uint64_t trick_word, uint8_t ns_tricks);
// The key of a position at the start of a trick (no card on the table).
inline uint64_t dd_trick_start_key(uint32_t played, int leader, int ns_tricks) {
  return dd_key_of_words(played, uint64_t(leader) << 32 | 0xFFFFFFFFu,
                         static_cast<uint8_t>(ns_tricks));
}

constexpr size_t dd_slot(uint64_t key) { return key & (kDdTableSlots - 1); }

// An entry holds both bounds of the value that remains to be scored by NS from its position
// (value minus NS's points there), so one entry serves every order reaching the same cards.
//   bit 0 occupied, bits 16..20 best card, bits 24..31 lower bound, bits 32..39 upper bound,
//   bits 40..63 the top 24 bits of the key.
namespace dd_entry {

constexpr uint64_t kCheckMask = ~uint64_t{0} << 40;

constexpr uint64_t make(uint64_t key, int lower, int upper, int card) {
  return (key & kCheckMask) | uint64_t(upper) << 32 | uint64_t(lower) << 24 |
         uint64_t(card) << 16 | 1;
}
constexpr bool matches(uint64_t entry, uint64_t key) {
  return entry != 0 && ((entry ^ key) & kCheckMask) == 0;
}
constexpr int lower(uint64_t entry) { return (entry >> 24) & 0xFF; }
constexpr int upper(uint64_t entry) { return (entry >> 32) & 0xFF; }
constexpr int card(uint64_t entry) { return (entry >> 16) & 0x1F; }

}  // namespace dd_entry

// Killer bookkeeping of one cut-off: `card` becomes the newest killer of `ply` (the previous
// newest moves back), and its history counter for `team` grows by (8 - completed tricks)^2.
void record_cutoff(DdTables& tables, int ply, int team, int completed_tricks, int card);

}  // namespace mirtal
