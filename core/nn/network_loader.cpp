#include "nn/network_loader.h"

#include <utility>

#include "nn/shared_layers.h"
#include "nn/weight_file.h"

namespace mirtal {

std::optional<DenseShape> infer_layout(const NetworkKind& kind, uint64_t n, int hidden) {
  const uint64_t h = static_cast<uint64_t>(hidden);
  if (h == 0) return std::nullopt;
  std::optional<DenseShape> first;
  for (const LayoutChoice& choice : kind.layouts) {
    DenseShape shape{0, hidden, choice.hidden_layers, choice.outputs, choice.dueling};
    const uint64_t fixed = dense_float_count(shape);  // the floats the input size does not change
    if (n <= fixed || (n - fixed) % h != 0 || (n - fixed) / h > kind.largest_input) continue;
    shape.input_size = static_cast<int>((n - fixed) / h);
    if (kind.known_input(shape.input_size)) return shape;
    if (!first) first = shape;
  }
  return first;
}

Outcome<DenseShape> network_layout(const NetworkKind& kind, uint64_t n, int hidden) {
  const std::optional<DenseShape> shape = infer_layout(kind, n, hidden);
  if (!shape)
    return {std::nullopt, std::string(kind.no_layout) + ": " + std::to_string(n) +
                              " floats, hidden=" + std::to_string(hidden) + " " + kind.tried};
  if (!kind.can_feed(shape->input_size))
    return {std::nullopt, "obs_dim=" + std::to_string(shape->input_size) +
                              " cannot be fed (accepted: " + kind.accepted + ")"};
  return {shape, ""};
}

Outcome<DenseNet> build_network(const NetworkKind& kind, std::span<const float> floats,
                                const DenseShape& shape) {
  const uint64_t expected = dense_float_count(shape);
  if (floats.size() != expected)
    return {std::nullopt, "weight file has " + std::to_string(floats.size()) +
                              " floats, expected " + std::to_string(expected) + " for " +
                              kind.describe(shape)};
  return {DenseNet(shared_dense_layers(floats.data(), shape)), ""};
}

Outcome<DenseNet> load_network(const NetworkKind& kind, const std::string& path,
                               std::span<const int> widths) {
  for (int width : widths)
    if (std::string fault = hidden_size_fault(width); !fault.empty()) return {std::nullopt, fault};
  Outcome<DenseShape> layout;
  const WeightFile file = read_weight_file(path, [&](uint64_t n) {
    for (int width : widths) {
      Outcome<DenseShape> tried = network_layout(kind, n, width);
      if (tried.value) {
        layout = std::move(tried);
        return std::string();
      }
      if (width == widths[0]) layout = std::move(tried);
    }
    return layout.error;
  });
  if (!file.error.empty()) return {std::nullopt, file.error};
  return build_network(kind, file.floats, *layout.value);
}

}  // namespace mirtal
