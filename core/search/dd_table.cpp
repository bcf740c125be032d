#include "search/dd_table.h"

#include <cstring>

namespace mirtal {

DdTables::DdTables() : transposition(new uint64_t[kDdTableSlots]) { clear(); }

void DdTables::clear() {
  std::memset(transposition.get(), 0, kDdTableSlots * sizeof(uint64_t));
  clear_move_stats();
}

void DdTables::clear_move_stats() {
  std::memset(history, 0, sizeof history);
  std::memset(killers, 0xFF, sizeof killers);
}

uint64_t dd_position_key(const GameState& s) {
  constexpr uint64_t kFnvPrime = 0x100000001b3;
  uint32_t trick_word;
  std::memcpy(&trick_word, s.trick, sizeof trick_word);
  const uint64_t words[3] = {
      s.played,
      uint64_t{s.trick_count} << 40 | uint64_t{s.trick_leader} << 32 | trick_word,
      s.tricks_won[0],
  };
  uint64_t h = 0xcbf29ce484222325;
  for (uint64_t w : words) h = (h ^ w) * kFnvPrime;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccd;
  return h ^ (h >> 33);
}

void record_cutoff(DdTables& t, int ply, int team, int completed_tricks, int card) {
  const uint16_t slot = t.killers[ply];
  if ((slot & 0xFF) != card) t.killers[ply] = static_cast<uint16_t>(slot << 8 | card);
  const int remaining = 8 - completed_tricks;
  t.history[team][card] += remaining * remaining;
}

}  // namespace mirtal
