// Fully connected networks: hidden blocks (linear map, layer normalisation, ReLU) and an output
// head, evaluated one input at a time with every output summed in its own fixed order.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "nn/aligned_floats.h"
#include "nn/linear_map.h"

namespace mirtal {

// The widest hidden layer a loader accepts: larger widths are refused before any arithmetic, so
// that every layout count fits comfortably in 64 bits.
constexpr int kMaxHiddenSize = 65535;

// Empty for a positive width a loader accepts (up to kMaxHiddenSize), else the reason.
std::string hidden_size_fault(uint64_t hidden);

// L hidden blocks of width H after an input of size D, then A outputs.
struct DenseShape {
  int input_size;
  int hidden_size;
  int hidden_layers;
  int outputs;
  bool dueling;

  bool operator==(const DenseShape&) const = default;
};

// Floats a weight file of this shape holds, in 64 bits: D×H + 3H + (L−1)(H² + 3H) + A×H + A,
// plus H + 1 for a dueling head.
uint64_t dense_float_count(const DenseShape& shape);

struct HiddenBlock {
  LinearMap linear;
  AlignedFloats scale;
  AlignedFloats shift;
};

struct LinearHead {
  LinearMap linear;
};

// Advantages and value in one map: rows 0..A−1 the advantages, row A the value.
struct DuelingHead {
  LinearMap linear;
};

// The parameters of a network, never changed once built, shared by the copies that run it.
struct DenseLayers {
  DenseShape shape;
  std::vector<HiddenBlock> blocks;
  std::variant<LinearHead, DuelingHead> head;
};

// Slices exactly dense_float_count(shape) floats in file order: each block's weights (row-major
// by output), bias, norm scale and norm shift; then the head (a dueling head stores its value
// weights and bias before the advantage weights and biases).
std::shared_ptr<const DenseLayers> build_dense_layers(const float* floats, const DenseShape& shape);

// Whether `layers` hold exactly these floats (bit for bit, in the order build_dense_layers reads).
bool same_parameters(const DenseLayers& layers, const float* floats);

// A network ready to run: shared parameters and its own activation buffers, so that a forward
// pass allocates nothing. Copies share the parameters and get their own buffers.
class DenseNet {
 public:
  explicit DenseNet(std::shared_ptr<const DenseLayers> layers);

  // The A outputs for `input` (input_size floats); valid until the next call.
  const float* forward(const float* input);
  // The outputs of `rows` inputs, row r at inputs + r × input_stride, in one pass over the weights
  // per 256 rows; row r's outputs at the result + r × output_stride(), the same bit for bit as
  // forward() gives for that row. Valid until the next call; the buffers grow to the largest
  // batch seen (the only allocation, which may throw std::bad_alloc).
  const float* forward_rows(const float* inputs, size_t input_stride, int rows);
  // Makes the buffers of a batch of `rows`, so that forward_rows allocates nothing up to it.
  void reserve_rows(int rows);
  size_t output_stride() const { return static_cast<size_t>(padded_outputs(shape().outputs)); }
  const DenseShape& shape() const { return layers_->shape; }
  const DenseLayers* layers() const { return layers_.get(); }

 private:
  std::shared_ptr<const DenseLayers> layers_;
  AlignedFloats hidden_[2];
  AlignedFloats head_out_;
  AlignedFloats out_;
  int batch_capacity_ = 0;  // rows the batch buffers hold
  AlignedFloats batch_hidden_[2];
  AlignedFloats batch_head_out_;
  AlignedFloats batch_out_;
};

// A value (a layout, a loaded network), or why there is none.
template <class T>
struct Outcome {
  std::optional<T> value;
  std::string error;
};

// Legal actions with their values, and the best: the first strictly greatest in index order
// among the values that are numbers (NaN never wins), the first legal action when none is.
struct ScoredActions {
  int best = 0;
  int count = 0;
  uint8_t actions[64];
  float values[64];
};

// Walks the legal set in increasing index order, ignoring indices of `count` or more; an empty
// set gives action 0 and no entry.
ScoredActions select_best_action(const float* values, int count, uint64_t legal);

}  // namespace mirtal
