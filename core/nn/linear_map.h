// A linear map laid out for a dense kernel, and its application: every output summed from its
// bias in input order, for one input or for a batch of inputs.
#pragma once

#include <cstddef>

#include "nn/aligned_floats.h"
#include "nn/linear_kernels.h"

namespace mirtal {

// y[o] = bias[o] + Σ_i w[o][i] × x[i], the weights tiled for `kernel` (nn/linear_kernels.h).
struct LinearMap {
  int inputs = 0;
  int outputs =
      0;  // padded to whole vectors of kWidestLane floats in the arrays; the padding stays 0
  const LinearKernel* kernel = nullptr;
  AlignedFloats weights;
  AlignedFloats bias;
  // Set once the parameters are in place, from zero_inputs_add_nothing: lets a batch skip the
  // zero inputs of each row.
  bool skip_zero_inputs = false;
};

// Whether adding the product of any weight with a zero input leaves every sum as it is, bit for
// bit: with all weights finite the product is ±0, and a sum unchanged by adding ±0 is any but −0,
// which a sum that starts from a bias other than −0 never is (a rounded sum is −0 only when both
// terms are). A trained network always qualifies.
bool zero_inputs_add_nothing(const LinearMap& map);

// Outputs rounded up to whole vectors of kWidestLane: the floats a map's arrays and outputs span.
int padded_outputs(int outputs);

// A map of zero weights and biases, laid out for `kernel`.
LinearMap make_linear_map(int inputs, int outputs,
                          const LinearKernel& kernel = best_linear_kernel());

// Where w[output][input] lies in `map.weights`.
size_t weight_index(const LinearMap& map, int output, int input);

// y = the map applied to x, padded outputs included.
void apply_linear(const LinearMap& map, const float* x, float* y);

// The map applied to `rows` inputs, row r read at x + r × x_stride and written at y + r × y_stride,
// in one pass over the weights for up to 256 rows. Each output is summed in the order apply_linear
// sums it, so the results are the same bit for bit.
void apply_linear_rows(const LinearMap& map, const float* x, size_t x_stride, int rows, float* y,
                       size_t y_stride);

}  // namespace mirtal
