// What every fuzz target shares: fuzzer bytes read as a stream of choices, the checks that
// end a run with the offending record, and every agent run on a record as the Python
// methods run them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/history.h"
#include "engine/rng.h"
#include "engine/state.h"

namespace mirtal::fuzz {

// Fuzzer bytes read front to back; zeros once they run out.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return size_ == 0; }
  uint8_t byte();
  uint32_t u32();
  // A member of a non-empty set, chosen by the next byte.
  int member(uint64_t set);
  // A generator seeded from the next eight bytes.
  Rng rng();

 private:
  const uint8_t* data_;
  size_t size_;
};

// Ends the run (a crash libFuzzer records) with the record's notation and image when a
// property does not hold.
void require(bool holds, const char* property, const GameState& state);

// Every record that the engine reaches from an accepted one is accepted too.
void require_accepted(const GameState& state, const char* after);

// Runs every bidder, player, search, play-out, world draw, observation and notation on the
// record, each behind the guard its Python method has (phase, a legal card, a deal that plays
// out), and checks what each answers. The searches run small: a few simulations, and the
// solver only once few cards remain.
void exercise_agents(const GameState& state, const DealHistory& history, FuzzInput& input);

// The cheap part of exercise_agents: bidders, card players, observation and notation.
void exercise_rules(const GameState& state, const DealHistory& history);

}  // namespace mirtal::fuzz
