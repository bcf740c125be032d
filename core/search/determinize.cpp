#include "search/determinize.h"

namespace mirtal {

namespace {

constexpr int kWeightedAttempts = 50;

CardSet known_cards(const GameState& state, int observer) {
  return state.hands[observer] | state.played;
}

bool void_in(const GameState& state, int seat, int suit) { return state.voids[seat] >> suit & 1; }

// Room to fill in each hand: the true sizes of the other seats' hands, none for the observer.
struct Room {
  int need[4];

  Room(const GameState& state, int observer) {
    for (int seat = 0; seat < 4; ++seat)
      need[seat] = seat == observer ? 0 : card_count(state.hands[seat]);
  }

  bool filled() const { return (need[0] | need[1] | need[2] | need[3]) == 0; }
};

GameState world_of(const GameState& state, const CardSet hands[4]) {
  GameState world = state;
  for (int seat = 0; seat < 4; ++seat) world.hands[seat] = hands[seat];
  return world;
}

}  // namespace

std::optional<GameState> determinize_uniform(const GameState& state, int observer,
                                             Rng& shared_rng) {
  const CardSet hidden = ~known_cards(state, observer);
  if (hidden == 0) return state;
  // A local generator stays in registers: the lists' byte stores could alias a referenced one.
  Rng rng = shared_rng;
  uint8_t suit_cards[4][8];
  uint32_t suit_sizes[4];
  for (int suit = 0; suit < 4; ++suit) {
    uint32_t size = 0;
    for (CardSet rest = hidden & suit_mask(suit); rest; rest &= rest - 1)
      suit_cards[suit][size++] = static_cast<uint8_t>(lowest_card(rest));
    suit_sizes[suit] = size;
    shuffle(rng, suit_cards[suit], size);
  }

  Room room(state, observer);
  CardSet hands[4] = {};
  hands[observer] = state.hands[observer];
  bool leftover = false;
  for (int suit = 0; suit < 4; ++suit) {
    int eligible[3];
    int eligible_count = 0;
    for (int seat = 0; seat < 4; ++seat)
      if (room.need[seat] > 0 && !void_in(state, seat, suit)) eligible[eligible_count++] = seat;
    for (uint32_t i = 0; i < suit_sizes[suit]; ++i) {
      if (eligible_count == 0) {
        leftover = true;
        continue;
      }
      uint32_t total = 0;
      for (int e = 0; e < eligible_count; ++e) total += room.need[eligible[e]];
      uint32_t r = rng.below(total);
      int e = 0;
      while (r >= static_cast<uint32_t>(room.need[eligible[e]])) r -= room.need[eligible[e++]];
      const int seat = eligible[e];
      hands[seat] |= card_bit(suit_cards[suit][i]);
      if (--room.need[seat] == 0) {
        for (int k = e + 1; k < eligible_count; ++k) eligible[k - 1] = eligible[k];
        --eligible_count;
      }
    }
  }
  shared_rng = rng;
  if (leftover || !room.filled()) return std::nullopt;
  return world_of(state, hands);
}

std::optional<GameState> determinize_weighted(const GameState& state, int observer,
                                              const WorldWeights& weights, Rng& shared_rng) {
  const CardSet hidden = ~known_cards(state, observer);
  if (hidden == 0) return state;

  // Each hidden card's weights where the seat may hold it, 0 elsewhere, in placing order: the
  // most constrained cards first, equal counts in ascending card order.
  struct Placing {
    uint8_t card;
    float weight[4];
  };
  Placing by_candidates[4][kNumCards];
  int counts[4] = {};
  for (CardSet rest = hidden; rest; rest &= rest - 1) {
    const int card = lowest_card(rest);
    Placing placing{static_cast<uint8_t>(card), {}};
    int candidates = 0;
    for (int seat = 0; seat < 4; ++seat)
      if (seat != observer && !void_in(state, seat, suit_of(card)) && weights[seat][card] > 0.0f) {
        placing.weight[seat] = weights[seat][card];
        ++candidates;
      }
    // Every attempt would stop at this card, the first in the order, before drawing anything.
    if (candidates == 0) return std::nullopt;
    by_candidates[candidates][counts[candidates]++] = placing;
  }
  Placing order[kNumCards];
  int order_size = 0;
  for (int candidates = 1; candidates <= 3; ++candidates)
    for (int i = 0; i < counts[candidates]; ++i) order[order_size++] = by_candidates[candidates][i];

  Rng rng = shared_rng;
  for (int attempt = 0; attempt < kWeightedAttempts; ++attempt) {
    Room room(state, observer);
    CardSet hands[4] = {};
    hands[observer] = state.hands[observer];
    bool placed = true;
    for (int i = 0; i < order_size; ++i) {
      const Placing& placing = order[i];
      float chance[4];
      float sum = 0.0f;
      int last = -1;
      for (int seat = 0; seat < 4; ++seat) {
        chance[seat] =
            room.need[seat] > 0 ? static_cast<float>(room.need[seat]) * placing.weight[seat] : 0.0f;
        if (chance[seat] > 0.0f) last = seat;
        sum += chance[seat];
      }
      if (!(sum > 0.0f)) {
        placed = false;
        break;
      }
      float x = sum * rng.uniform_float();
      // Rounding can leave x above 0 after the last candidate: that seat takes the card.
      int receiver = last;
      for (int seat = 0; seat < 4; ++seat) {
        if (!(chance[seat] > 0.0f)) continue;
        x -= chance[seat];
        if (x <= 0.0f) {
          receiver = seat;
          break;
        }
      }
      hands[receiver] |= card_bit(placing.card);
      --room.need[receiver];
    }
    if (placed && room.filled()) {
      shared_rng = rng;
      return world_of(state, hands);
    }
  }
  shared_rng = rng;
  return std::nullopt;
}

void marginals_to_draw_weights(const GameState& state, int observer, WorldWeights& weights) {
  for (int seat = 0; seat < 4; ++seat) {
    if (seat == observer) continue;
    const int size = card_count(state.hands[seat]);
    const float scale = size > 0 ? 1.0f / static_cast<float>(size) : 0.0f;
    for (float& weight : weights[seat]) weight *= scale;
  }
}

std::optional<GameState> sampled_world(const GameState& state, const WorldWeights* weights,
                                       Rng& rng) {
  const int observer = state.current_player;
  if (weights)
    if (auto world = determinize_weighted(state, observer, *weights, rng)) return world;
  return determinize_uniform(state, observer, rng);
}

}  // namespace mirtal
