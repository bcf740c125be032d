// Writes the seed corpora of the fuzz targets from positions of real deals: images and
// notation lines from every stage of seeded random deals (auction, play, finished, voided,
// analysis set-ups with short hands), and operation streams that deal, bid, play and
// restore.  Usage: fuzz_seed_corpus <directory>  (makes cfn/, state_image/, engine_ops/).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/actions.h"
#include "engine/cfn.h"
#include "engine/deal.h"
#include "engine/setup.h"

using namespace mirtal;

namespace {

void write(const std::filesystem::path& file, const void* data, size_t size) {
  std::ofstream out(file, std::ios::binary);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

Rng seeded(uint8_t seed) {
  uint8_t bytes[32] = {seed, 0x5A};
  return Rng(bytes);
}

// Positions of one deal, every few actions, ending with the finished (or voided) deal.
std::vector<GameState> positions_of_a_deal(Rng& rng, int every) {
  std::vector<GameState> positions;
  GameState state = random_deal(rng);
  for (int action = 0; state.phase != kDone; ++action) {
    if (action % every == 0) positions.push_back(state);
    apply_action(state, random_member(rng, legal_action_set(state)));
  }
  positions.push_back(state);
  return positions;
}

// A short-handed analysis position in play: each seat keeps the first `cards` of its hand.
GameState analysis_position(Rng& rng, int cards) {
  CardSet hands[4];
  shuffle_deck(rng, hands);
  for (CardSet& hand : hands)
    for (int i = card_count(hand); i > cards; --i) hand &= ~card_bit(highest_card(hand));
  GameState state = deal_from_hands(hands, static_cast<int>(rng.below(4)));
  set_contract(state, static_cast<int>(rng.below(4)), 80 + 10 * static_cast<int>(rng.below(9)),
               static_cast<int>(rng.below(2)), static_cast<int>(rng.below(3)));
  set_phase_playing(state);
  return state;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path root = argv[1];
  for (const char* target : {"cfn", "state_image", "engine_ops"})
    std::filesystem::create_directories(root / target);

  Rng rng = seeded(1);
  std::vector<GameState> positions;
  for (int deal = 0; deal < 12; ++deal) {
    const auto some = positions_of_a_deal(rng, 5);
    positions.insert(positions.end(), some.begin(), some.end());
  }
  for (int cards = 0; cards <= 8; ++cards) positions.push_back(analysis_position(rng, cards));

  int n = 0;
  for (const GameState& state : positions) {
    const std::string name = "seed" + std::to_string(n++);
    const std::string line = to_cfn(state);
    write(root / "cfn" / name, line.data(), line.size());
    // The image, then bytes that choose the play-out's actions.
    uint8_t image[kStateBytes + 48];
    std::memcpy(image, &state, kStateBytes);
    for (size_t i = kStateBytes; i < sizeof image; ++i)
      image[i] = static_cast<uint8_t>(rng.next_u32());
    write(root / "state_image" / name, image, sizeof image);
  }

  // Operation streams: a generator seed, then operation codes with their argument bytes
  // (0 deal, 1 hands, 2 contract, 3 start play, 4 save, 5 restore, 6 notation, 7+ step).
  const std::vector<std::vector<uint8_t>> streams = {
      std::vector<uint8_t>(80, 9),                                    // bid and play on
      {1, 2, 3, 4, 5, 6, 7, 8, 2, 1, 12, 3, 1, 1, 3, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9},
      {1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 4, 9, 9, 5, 9, 9, 5, 9, 9, 5, 9, 9, 6, 9, 9},
      {1, 2, 3, 4, 5,   6, 7, 8, 1, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255,
       0, 0, 0, 0, 255, 0, 2, 3, 3, 2,   1, 9, 9, 9, 9,   9, 9, 9, 9},  // one suit each, played
      {1, 2, 3, 4, 5, 6, 7,  8, 1, 7, 1, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0,
       0, 0, 0, 0, 2, 1, 10, 0, 0, 0, 3, 9, 9, 9, 9, 9, 6, 4, 9, 5, 9},  // short, overlapping hands
  };
  for (size_t i = 0; i < streams.size(); ++i)
    write(root / "engine_ops" / ("seed" + std::to_string(i)), streams[i].data(), streams[i].size());
  return 0;
}
