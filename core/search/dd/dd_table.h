// Working tables of a double-dummy solve: transposition table and killer cards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/interrupt.h"
#include "engine/state.h"
#include "search/dd/dd_low_cards.h"

namespace mirtal {

constexpr int kDdTableBits = 18;
constexpr size_t kDdTableSlots = size_t{1} << kDdTableBits;
constexpr int kDdPlies = 32;
constexpr uint16_t kNoKillers = kNoCard << 8 | kNoCard;

// The position key from its three words: played cards, the trick word (trick count, leader and
// the four trick bytes) and NS's tricks; FNV-1a over the words, then half the MurmurHash3
// finaliser. The slot is its low bits, the check its top 24 bits and bits 18..28.
uint64_t dd_key_of_words(uint32_t played, uint64_t trick_word, uint8_t ns_tricks);
// The key of a position at the start of a trick (no card on the table).
inline uint64_t dd_trick_start_key(uint32_t played, int leader, int ns_tricks) {
  return dd_key_of_words(played, uint64_t(leader) << 32 | 0xFFFFFFFFu,
                         static_cast<uint8_t>(ns_tricks));
}

constexpr size_t dd_slot(uint64_t key) { return key & (kDdTableSlots - 1); }

// An entry holds both bounds of the value that remains to be scored by NS from its position
// (value minus NS's points there), so one entry serves every order reaching the same cards.
// Its tag is the generation of the solve that wrote it and 35 bits of the position key: the
// key's top 24 bits and, since two slots share a bucket and the slot bits check one bit less,
// key bits 18..28. An entry of an older generation reads as empty, so a new solve needs no
// wipe of the table; zeroed memory reads as empty too, generation 0 being never current.
namespace dd_entry {

struct Field {
  int shift, width;
  constexpr uint64_t mask() const { return ((uint64_t{1} << width) - 1) << shift; }
  constexpr uint64_t put(uint64_t value) const { return value << shift & mask(); }
  constexpr int get(uint64_t entry) const { return static_cast<int>((entry & mask()) >> shift); }
};

inline constexpr Field kGeneration{0, 5};
inline constexpr Field kKeyMiddle{5, 11};  // key bits 18..28
inline constexpr Field kCard{16, 5};       // best card found
inline constexpr Field kTricksLeft{21, 3};  // tricks left at the position, minus one
inline constexpr Field kLower{24, 8};
inline constexpr Field kUpper{32, 8};
inline constexpr Field kKeyTop{40, 24};  // key bits 40..63
constexpr int kKeyMiddleShift = 18;

constexpr uint64_t kTagMask = kGeneration.mask() | kKeyMiddle.mask() | kKeyTop.mask();
constexpr int kGenerations = (1 << kGeneration.width) - 1;  // 1..31; 0 is never current

static_assert((kGeneration.mask() ^ kKeyMiddle.mask() ^ kCard.mask() ^ kTricksLeft.mask() ^
               kLower.mask() ^ kUpper.mask() ^ kKeyTop.mask()) == ~uint64_t{0} &&
                  kGeneration.width + kKeyMiddle.width + kCard.width + kTricksLeft.width +
                          kLower.width + kUpper.width + kKeyTop.width ==
                      64,
              "the fields tile the 64 bits");
static_assert(kKeyTop.shift == 40 && kKeyMiddleShift >= kDdTableBits, "key bits checked once");
static_assert(kNumCards <= 1 << kCard.width && 8 <= 1 << kTricksLeft.width);
static_assert(kCapotPoints < 1 << kLower.width && kCapotPoints < 1 << kUpper.width);

// What an entry of `key` written in `generation` holds in its tag fields.
constexpr uint64_t tag(uint64_t key, int generation) {
  return (key & kKeyTop.mask()) | kKeyMiddle.put(key >> kKeyMiddleShift) |
         kGeneration.put(uint64_t(generation));
}
constexpr uint64_t make(uint64_t tag, int tricks_left, int lower, int upper, int card) {
  return tag | kUpper.put(uint64_t(upper)) | kLower.put(uint64_t(lower)) |
         kCard.put(uint64_t(card)) | kTricksLeft.put(uint64_t(tricks_left - 1));
}
constexpr bool matches(uint64_t entry, uint64_t tag) { return ((entry ^ tag) & kTagMask) == 0; }
// Tricks left at the entry's position, 0 for an entry of an older solve.
constexpr int tricks_left(uint64_t entry, int generation) {
  return kGeneration.get(entry) == generation ? kTricksLeft.get(entry) + 1 : 0;
}
constexpr int lower(uint64_t entry) { return kLower.get(entry); }
constexpr int upper(uint64_t entry) { return kUpper.get(entry); }
constexpr int card(uint64_t entry) { return kCard.get(entry); }

}  // namespace dd_entry

constexpr uint64_t kDdPollNodes = uint64_t{1} << 12;

// Thrown out of a solve whose tables' interrupt check asked it to stop; the tables stay
// usable (the next solve clears them).
struct DdInterrupted {};

// A position's place in the table: the slot holding its entry, else the one to overwrite.
struct DdSlot {
  uint64_t* entry;
  uint64_t tag;
  bool found() const { return dd_entry::matches(*entry, tag); }
};

// Owned by the caller and reused across solves; one solve of a deal needs it cleared
// first, because the position key leaves the hands out.
class DdTables {
 public:
  DdTables();
  // Makes every transposition entry read as empty and forgets the killers. The table's
  // memory is wiped once every kGenerations clears only.
  void clear();

  // The slot of `key` in its bucket of two: the one holding it, else the one to overwrite,
  // which stands for fewer tricks left (an empty one for none), so big subtrees stay.
  DdSlot find(uint64_t key) {
    const uint64_t tag = dd_entry::tag(key, generation_);
    uint64_t* bucket = bucket_of(key);
    if (dd_entry::matches(bucket[0], tag)) return DdSlot{bucket, tag};
    if (dd_entry::matches(bucket[1], tag)) return DdSlot{bucket + 1, tag};
    const bool second = dd_entry::tricks_left(bucket[1], generation_) <
                        dd_entry::tricks_left(bucket[0], generation_);
    return DdSlot{bucket + second, tag};
  }
  void prefetch(uint64_t key) const { __builtin_prefetch(bucket_of(key)); }

  // Killer bookkeeping of one cut-off: `card` becomes the newest killer of `ply` (the
  // previous newest moves back).
  void record_cutoff(int ply, int card) {
    const uint16_t slot = killers_[ply];
    if ((slot & 0xFF) != card) killers_[ply] = static_cast<uint16_t>(slot << 8 | card);
  }
  // Low byte the newest killer, high byte the one before; kNoKillers for none.
  uint16_t killers(int ply) const { return killers_[ply]; }

  // Who holds the low cards at the root of the solve under way, for the table's keys.
  DdLowCards low_cards;
  uint64_t nodes = 0;  // searched positions, for benchmarks
  // Polled every kDdPollNodes positions (a quarter of a millisecond or so, which bounds how
  // far a timed search runs past its deadline); when it answers true the
  // solve unwinds by throwing DdInterrupted. A default check never stops.
  InterruptCheck interrupt;

 private:
  uint64_t* bucket_of(uint64_t key) const {
    return transposition_.get() + (dd_slot(key) & ~size_t{1});
  }

  std::unique_ptr<uint64_t[]> transposition_;  // kDdTableSlots entries
  int generation_ = 0;                         // of the entries this solve writes
  uint16_t killers_[kDdPlies];
};

}  // namespace mirtal
