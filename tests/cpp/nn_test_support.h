// Weight files written by the tests, and a plain scalar evaluation of a file's network to compare
// the fast kernel with.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/actions.h"
#include "engine/deal.h"
#include "engine/history.h"
#include "engine/rng.h"
#include "engine/setup.h"
#include "nn/dense.h"

namespace mirtal::test {

// A fresh directory removed with the fixture.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mirtal_nn_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void write_bytes(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  if (size) {
    ASSERT_EQ(std::fwrite(data, 1, size, f), size);
  }
  std::fclose(f);
}

inline void write_floats(const std::string& path, const std::vector<float>& floats) {
  write_bytes(path, floats.data(), floats.size() * sizeof(float));
}

// Uniform floats in [-scale, scale) from a seeded generator.
inline std::vector<float> random_floats(uint64_t seed, size_t count, float scale = 1.0f) {
  uint8_t bytes[32] = {static_cast<uint8_t>(seed), static_cast<uint8_t>(seed >> 8), 0x3C};
  Rng rng(bytes);
  std::vector<float> values(count);
  for (float& v : values) v = (static_cast<float>(rng.next_u32() >> 8) * 0x1p-23f - 1.0f) * scale;
  return values;
}

// A deal with the history the Env keeps beside it.
struct Position {
  GameState state;
  DealHistory history;

  void step(int action) { step_recorded(state, history, action); }
};

// The deal of `hands` with every action of `actions` taken in turn.
inline Position position(const CardSet hands[4], int dealer, std::initializer_list<int> actions) {
  Position p{deal_from_hands(hands, dealer), {}};
  for (int action : actions) p.step(action);
  return p;
}

// A seeded random deal bid and played at random (redealt when all pass) until `cards` cards
// have been played.
inline Position random_played_position(uint64_t seed, int cards) {
  uint8_t bytes[32] = {static_cast<uint8_t>(seed), static_cast<uint8_t>(seed >> 8), 0x7E};
  Rng rng(bytes);
  for (;;) {
    Position p{random_deal(rng), {}};
    while (p.state.phase == kBidding) {
      // Mostly passes, so that auctions end and contracts are varied.
      const uint64_t legal = legal_action_set(p.state);
      p.step(rng.below(3) == 0 ? random_member(rng, legal) : 0);
    }
    if (p.state.phase != kPlaying) continue;
    for (int i = 0; i < cards; ++i) p.step(random_member(rng, legal_action_set(p.state)));
    return p;
  }
}

// A rounded float product that no compiler setting can fuse with the following addition: the
// product of two floats is exact in double, so rounding it once gives the float product.
inline float product(float a, float b) {
  return static_cast<float>(static_cast<double>(a) * static_cast<double>(b));
}

// y[o] = bias[o] + Σ w[o][i] x[i] from row-major weights, one output after another.
inline std::vector<float> scalar_linear(const float*& p, const std::vector<float>& x, int outputs) {
  const float* w = p;
  const float* bias = p + static_cast<size_t>(outputs) * x.size();
  std::vector<float> y(outputs);
  for (int o = 0; o < outputs; ++o) {
    float sum = bias[o];
    for (size_t i = 0; i < x.size(); ++i) sum = sum + product(w[o * x.size() + i], x[i]);
    y[o] = sum;
  }
  p = bias + outputs;
  return y;
}

// The network of a weight file evaluated straight from the file's floats.
inline std::vector<float> scalar_forward(const std::vector<float>& file, const DenseShape& s,
                                         std::vector<float> x) {
  const float* p = file.data();
  for (int b = 0; b < s.hidden_layers; ++b) {
    std::vector<float> y = scalar_linear(p, x, s.hidden_size);
    const float* scale = p;
    const float* shift = p + s.hidden_size;
    p += 2 * s.hidden_size;
    const float h = static_cast<float>(s.hidden_size);
    float sum = 0.0f;
    for (float v : y) sum = sum + v;
    const float mean = sum / h;
    float squares = 0.0f;
    for (float v : y) squares = squares + product(v - mean, v - mean);
    const float inv = 1.0f / std::sqrt(squares / h + 0.00001f);
    for (int o = 0; o < s.hidden_size; ++o) {
      const float v = product(product(y[o] - mean, scale[o]), inv) + shift[o];
      y[o] = v < 0.0f ? 0.0f : v;
    }
    x = y;
  }
  if (!s.dueling) return scalar_linear(p, x, s.outputs);
  const float value = scalar_linear(p, x, 1)[0];
  std::vector<float> out = scalar_linear(p, x, s.outputs);
  float sum = 0.0f;
  for (float a : out) sum = sum + a;
  const float mean = sum / static_cast<float>(s.outputs);
  for (float& a : out) a = (a + value) - mean;
  return out;
}

}  // namespace mirtal::test
