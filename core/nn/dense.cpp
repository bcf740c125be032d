#include "nn/dense.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace mirtal {

namespace {

// Pairs every parameter of `layers` with its float in the file, in file order, as
// visit(parameter, file float); `layers` already has its maps and arrays at their sizes.
template <class Layers, class Visit>
void for_each_parameter(Layers& layers, const float* floats, Visit visit) {
  const float* cursor = floats;
  const auto rows = [&](auto& map, int first, int count) {
    for (int o = first; o < first + count; ++o)
      for (int i = 0; i < map.inputs; ++i) visit(map.weights[weight_index(map, o, i)], *cursor++);
  };
  const auto values = [&](auto& array, int first, int count) {
    for (int k = first; k < first + count; ++k) visit(array[k], *cursor++);
  };
  const int h = layers.shape.hidden_size, a = layers.shape.outputs;
  for (auto& block : layers.blocks) {
    rows(block.linear, 0, h);
    values(block.linear.bias, 0, h);
    values(block.scale, 0, h);
    values(block.shift, 0, h);
  }
  if (auto* head = std::get_if<LinearHead>(&layers.head)) {
    rows(head->linear, 0, a);
    values(head->linear.bias, 0, a);
    return;
  }
  auto& map = std::get<DuelingHead>(layers.head).linear;
  rows(map, a, 1);
  values(map.bias, a, 1);
  rows(map, 0, a);
  values(map.bias, 0, a);
}

// Layer normalisation over the H values (population variance), then ReLU, of `Rows` rows at
// y + r × stride: each row's sums taken in output order, the rows' additions interleaved so that
// they overlap instead of waiting on one another.
template <int Rows>
void normalise_rows(const HiddenBlock& block, float* y, size_t stride) {
  const int count = block.linear.outputs;
  const float size = static_cast<float>(count);
  float total[Rows] = {}, mean[Rows], squares[Rows] = {};
  for (int o = 0; o < count; ++o)
    for (int r = 0; r < Rows; ++r) total[r] += y[r * stride + o];
  for (int r = 0; r < Rows; ++r) mean[r] = total[r] / size;
  for (int o = 0; o < count; ++o)
    for (int r = 0; r < Rows; ++r) {
      const float deviation = y[r * stride + o] - mean[r];
      squares[r] += deviation * deviation;
    }
  const float* scale = block.scale.data();
  const float* shift = block.shift.data();
  for (int r = 0; r < Rows; ++r) {
    const float inverse_deviation = 1.0f / std::sqrt(squares[r] / size + 0.00001f);
    float* row = y + r * stride;
    for (int o = 0; o < count; ++o) {
      const float value = (row[o] - mean[r]) * scale[o] * inverse_deviation + shift[o];
      row[o] = value < 0.0f ? 0.0f : value;
    }
  }
}

// Q = advantage + value − the advantages' mean, from the head's A advantages and value (row A).
void dueling_outputs(const float* advantage, int actions, float* out) {
  const float value = advantage[actions];
  float total = 0.0f;
  for (int a = 0; a < actions; ++a) total += advantage[a];
  const float mean = total / static_cast<float>(actions);
  for (int a = 0; a < actions; ++a) out[a] = (advantage[a] + value) - mean;
}

}  // namespace

std::string hidden_size_fault(uint64_t hidden) {
  if (hidden <= kMaxHiddenSize) return "";
  return "hidden=" + std::to_string(hidden) + " is above the largest hidden size, " +
         std::to_string(kMaxHiddenSize);
}

uint64_t dense_float_count(const DenseShape& s) {
  const uint64_t d = static_cast<uint64_t>(s.input_size), h = static_cast<uint64_t>(s.hidden_size),
                 l = static_cast<uint64_t>(s.hidden_layers), a = static_cast<uint64_t>(s.outputs);
  return d * h + 3 * h + (l - 1) * (h * h + 3 * h) + a * h + a + (s.dueling ? h + 1 : 0);
}

std::shared_ptr<const DenseLayers> build_dense_layers(const float* floats,
                                                      const DenseShape& shape) {
  auto layers = std::make_shared<DenseLayers>();
  layers->shape = shape;
  const int h = shape.hidden_size;
  for (int b = 0; b < shape.hidden_layers; ++b)
    layers->blocks.push_back({make_linear_map(b == 0 ? shape.input_size : h, h),
                              AlignedFloats(padded_outputs(h)), AlignedFloats(padded_outputs(h))});
  if (shape.dueling)
    layers->head = DuelingHead{make_linear_map(h, shape.outputs + 1)};
  else
    layers->head = LinearHead{make_linear_map(h, shape.outputs)};
  for_each_parameter(*layers, floats, [](float& parameter, float value) { parameter = value; });
  for (HiddenBlock& block : layers->blocks)
    block.linear.skip_zero_inputs = zero_inputs_add_nothing(block.linear);
  LinearMap& head = std::visit([](auto& h) -> LinearMap& { return h.linear; }, layers->head);
  head.skip_zero_inputs = zero_inputs_add_nothing(head);
  return layers;
}

bool same_parameters(const DenseLayers& layers, const float* floats) {
  bool same = true;
  for_each_parameter(layers, floats, [&](float parameter, float value) {
    same = same && std::bit_cast<uint32_t>(parameter) == std::bit_cast<uint32_t>(value);
  });
  return same;
}

DenseNet::DenseNet(std::shared_ptr<const DenseLayers> layers)
    : layers_(std::move(layers)),
      hidden_{AlignedFloats(padded_outputs(layers_->shape.hidden_size)),
              AlignedFloats(padded_outputs(layers_->shape.hidden_size))},
      head_out_(padded_outputs(layers_->shape.outputs + 1)),
      out_(padded_outputs(layers_->shape.outputs)) {}

const float* DenseNet::forward(const float* input) {
  const float* x = input;
  int next = 0;
  for (const HiddenBlock& block : layers_->blocks) {
    float* y = hidden_[next].data();
    apply_linear(block.linear, x, y);
    normalise_rows<1>(block, y, 0);
    x = y;
    next ^= 1;
  }
  if (const auto* head = std::get_if<LinearHead>(&layers_->head)) {
    apply_linear(head->linear, x, out_.data());
    return out_.data();
  }
  const LinearMap& map = std::get<DuelingHead>(layers_->head).linear;
  apply_linear(map, x, head_out_.data());
  dueling_outputs(head_out_.data(), layers_->shape.outputs, out_.data());
  return out_.data();
}

namespace {

// Rows a cache line further apart than their width, so that rows of 1024 floats do not all fall
// in the same cache sets.
size_t hidden_row_stride(const DenseShape& shape) {
  return static_cast<size_t>(padded_outputs(shape.hidden_size)) + kCacheLine / sizeof(float);
}

}  // namespace

void DenseNet::reserve_rows(int rows) {
  if (rows <= batch_capacity_) return;
  const size_t count = static_cast<size_t>(rows), hidden_stride = hidden_row_stride(shape());
  AlignedFloats hidden[2] = {AlignedFloats(count * hidden_stride),
                             AlignedFloats(count * hidden_stride)};
  AlignedFloats head_out(count * padded_outputs(shape().outputs + 1)), out(count * output_stride());
  std::swap(batch_hidden_, hidden);
  batch_head_out_ = std::move(head_out);
  batch_out_ = std::move(out);
  batch_capacity_ = rows;
}

const float* DenseNet::forward_rows(const float* inputs, size_t input_stride, int rows) {
  const DenseShape& shape = layers_->shape;
  const size_t hidden_stride = hidden_row_stride(shape);
  const size_t head_stride = static_cast<size_t>(padded_outputs(shape.outputs + 1));
  reserve_rows(rows);
  const float* x = inputs;
  size_t x_stride = input_stride;
  int next = 0;
  for (const HiddenBlock& block : layers_->blocks) {
    float* y = batch_hidden_[next].data();
    apply_linear_rows(block.linear, x, x_stride, rows, y, hidden_stride);
    constexpr int kGroup = 4;
    int r = 0;
    for (; r + kGroup <= rows; r += kGroup)
      normalise_rows<kGroup>(block, y + r * hidden_stride, hidden_stride);
    for (; r < rows; ++r) normalise_rows<1>(block, y + r * hidden_stride, hidden_stride);
    x = y;
    x_stride = hidden_stride;
    next ^= 1;
  }
  if (const auto* head = std::get_if<LinearHead>(&layers_->head)) {
    apply_linear_rows(head->linear, x, x_stride, rows, batch_out_.data(), output_stride());
    return batch_out_.data();
  }
  const LinearMap& map = std::get<DuelingHead>(layers_->head).linear;
  apply_linear_rows(map, x, x_stride, rows, batch_head_out_.data(), head_stride);
  for (int r = 0; r < rows; ++r)
    dueling_outputs(batch_head_out_.data() + r * head_stride, shape.outputs,
                    batch_out_.data() + r * output_stride());
  return batch_out_.data();
}

ScoredActions select_best_action(const float* values, int count, uint64_t legal) {
  if (count < 64) legal &= (uint64_t{1} << count) - 1;
  ScoredActions result;
  if (legal) result.best = std::countr_zero(legal);
  bool found = false;  // whether a legal value that is a number has been seen
  float best = 0.0f;
  for (; legal; legal &= legal - 1) {
    const int action = std::countr_zero(legal);
    const float value = values[action];
    result.actions[result.count] = static_cast<uint8_t>(action);
    result.values[result.count++] = value;
    if (!std::isnan(value) && (!found || value > best)) {
      best = value;
      result.best = action;
      found = true;
    }
  }
  return result;
}

}  // namespace mirtal
