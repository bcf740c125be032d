#include "search/dd/dd_table.h"

#include <cstring>

namespace mirtal {

DdTables::DdTables() : transposition_(new uint64_t[kDdTableSlots]) { clear(); }

void DdTables::clear() {
  if (generation_ == 0 || generation_ == dd_entry::kGenerations) {
    std::memset(transposition_.get(), 0, kDdTableSlots * sizeof(uint64_t));
    generation_ = 0;
  }
  ++generation_;
  std::memset(killers_, kNoCard, sizeof killers_);
}

uint64_t dd_key_of_words(uint32_t played, uint64_t trick_word, uint8_t ns_tricks) {
  constexpr uint64_t kFnvPrime = 0x100000001b3;
  uint64_t h = 0xcbf29ce484222325;
  for (uint64_t w : {uint64_t{played}, trick_word, uint64_t{ns_tricks}}) h = (h ^ w) * kFnvPrime;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccd;
  return h ^ (h >> 33);
}

}  // namespace mirtal
