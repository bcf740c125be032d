// Working tables of a double-dummy solve: transposition table, killer cards, history.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/state.h"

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
//   bit 0 occupied, bits 1..4 tricks left, bits 5..15 key bits 18..28, bits 16..20 best card,
//   bits 24..31 lower bound, bits 32..39 upper bound, bits 40..63 the top 24 bits of the key.
// Two slots share a bucket, so the key's slot bits check one bit less; the key bits kept in
// bits 5..15 more than make up for it.
namespace dd_entry {

constexpr uint64_t kCheckMask = ~uint64_t{0} << 40;
constexpr uint64_t kExtraCheck = 0x7FF;

constexpr uint64_t extra_check(uint64_t key) { return (key >> 18) & kExtraCheck; }

constexpr uint64_t make(uint64_t key, int tricks_left, int lower, int upper, int card) {
  return (key & kCheckMask) | uint64_t(upper) << 32 | uint64_t(lower) << 24 |
         uint64_t(card) << 16 | extra_check(key) << 5 | uint64_t(tricks_left) << 1 | 1;
}
constexpr bool matches(uint64_t entry, uint64_t key) {
  return entry != 0 && ((entry ^ key) & kCheckMask) == 0 &&
         ((entry >> 5) & kExtraCheck) == extra_check(key);
}
constexpr int tricks_left(uint64_t entry) { return (entry >> 1) & 0xF; }
constexpr int lower(uint64_t entry) { return (entry >> 24) & 0xFF; }
constexpr int upper(uint64_t entry) { return (entry >> 32) & 0xFF; }
constexpr int card(uint64_t entry) { return (entry >> 16) & 0x1F; }

}  // namespace dd_entry

// The slot of `key` in its bucket of two: the one holding it, else the one to overwrite,
// which stands for fewer tricks left (an empty one for none), so big subtrees stay.
inline uint64_t* dd_find_slot(uint64_t* table, uint64_t key) {
  uint64_t* bucket = table + (dd_slot(key) & ~size_t{1});
  if (dd_entry::matches(bucket[0], key)) return bucket;
  if (dd_entry::matches(bucket[1], key)) return bucket + 1;
  return dd_entry::tricks_left(bucket[1]) < dd_entry::tricks_left(bucket[0]) ? bucket + 1
                                                                               : bucket;
}

// Killer bookkeeping of one cut-off: `card` becomes the newest killer of `ply` (the previous
// newest moves back), and its history counter for `team` grows by (8 - completed tricks)^2.
void record_cutoff(DdTables& tables, int ply, int team, int completed_tricks, int card);

}  // namespace mirtal
