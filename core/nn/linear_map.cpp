#include "nn/linear_map.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace mirtal {

int padded_outputs(int outputs) { return (outputs + kWidestLane - 1) / kWidestLane * kWidestLane; }

LinearMap make_linear_map(int inputs, int outputs, const LinearKernel& kernel) {
  LinearMap map;
  map.inputs = inputs;
  map.outputs = outputs;
  map.kernel = &kernel;
  map.weights = AlignedFloats(static_cast<size_t>(inputs) * padded_outputs(outputs));
  map.bias = AlignedFloats(padded_outputs(outputs));
  return map;
}

size_t weight_index(const LinearMap& map, int output, int input) {
  const int tile = kTileLanes * map.kernel->lane;
  const int tile_start = output / tile * tile;
  const int tile_width = std::min(tile, padded_outputs(map.outputs) - tile_start);
  return static_cast<size_t>(map.inputs) * tile_start + static_cast<size_t>(input) * tile_width +
         (output - tile_start);
}

bool zero_inputs_add_nothing(const LinearMap& map) {
  const float* weights = map.weights.data();
  if (!std::all_of(weights, weights + map.weights.size(), [](float w) { return std::isfinite(w); }))
    return false;
  const float* bias = map.bias.data();
  return std::none_of(bias, bias + map.bias.size(),
                      [](float b) { return std::bit_cast<uint32_t>(b) == 0x80000000u; });
}

void apply_linear(const LinearMap& map, const float* x, float* y) {
  map.kernel->apply(map.weights.data(), map.bias.data(), map.inputs, padded_outputs(map.outputs), x,
                    y);
}

void apply_linear_rows(const LinearMap& map, const float* x, size_t x_stride, int rows, float* y,
                       size_t y_stride) {
  map.kernel->apply_rows(map.weights.data(), map.bias.data(), map.inputs,
                         padded_outputs(map.outputs), x, x_stride, rows, y, y_stride,
                         map.skip_zero_inputs);
}

}  // namespace mirtal
