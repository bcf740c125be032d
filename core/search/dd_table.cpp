#include "search/dd_table.h"

#include <cstring>

namespace mirtal {

DdTables::DdTables() : transposition(new uint64_t[kDdTableSlots]) { clear(); }

void DdTables::clear() {
  std::memset(transposition.get(), 0, kDdTableSlots * sizeof(uint64_t));
  std::memset(history, 0, sizeof history);
  std::memset(killers, 0xFF, sizeof killers);
}

uint64_t dd_key_of_words(uint32_t played, uint64_t trick_word, uint8_t ns_tricks) {
  constexpr uint64_t kFnvPrime = 0x100000001b3;
  uint64_t h = 0xcbf29ce484222325;
  for (uint64_t w : {uint64_t{played}, trick_word, uint64_t{ns_tricks}}) h = (h ^ w) * kFnvPrime;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccd;
  return h ^ (h >> 33);
}

uint64_t dd_position_key(const GameState& s) {
  uint32_t trick_bytes;
  std::memcpy(&trick_bytes, s.trick, sizeof trick_bytes);
  return dd_key_of_words(
      s.played, uint64_t{s.trick_count} << 40 | uint64_t{s.trick_leader} << 32 | trick_bytes,
      s.tricks_won[0]);
}

void record_cutoff(DdTables& t, int ply, int team, int completed_tricks, int card) {
  const uint16_t slot = t.killers[ply];
  if ((slot & 0xFF) != card) t.killers[ply] = static_cast<uint16_t>(slot << 8 | card);
  const int remaining = 8 - completed_tricks;
  t.history[team][card] += remaining * remaining;
}

}  // namespace mirtal
