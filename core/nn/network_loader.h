// Loading a network from a weight file whose size tells its layout: one loader for every kind of
// network, told by a table what sets each kind apart (the layouts it may have, in order of
// preference; the inputs its player can build; the words of its messages).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "nn/dense.h"

namespace mirtal {

// A layout a file may have, but for its input size, which the file's size then tells.
struct LayoutChoice {
  int hidden_layers;
  int outputs;
  bool dueling;
};

struct NetworkKind {
  std::span<const LayoutChoice> layouts;  // preferred first
  uint64_t largest_input;                 // no layout has a larger input
  bool (*known_input)(int);               // sizes preferred among the layouts that fit
  bool (*can_feed)(int);                  // input sizes the player builds
  const char* no_layout;                  // "cannot infer architecture", "cannot infer obs_dim"
  const char* tried;                      // what the layouts were, after the floats and width
  const char* accepted;                   // the inputs the player builds, in words
  // The shape's terms in the message of a float count that does not match it.
  std::string (*describe)(const DenseShape&);
};

// Among the layouts of `kind` that `floats` fit at width `hidden`, the first whose input size is
// known, else the first that fits.
std::optional<DenseShape> infer_layout(const NetworkKind& kind, uint64_t floats, int hidden);

// The inferred layout, refused when no layout fits or its input is not one the player builds.
Outcome<DenseShape> network_layout(const NetworkKind& kind, uint64_t floats, int hidden);

// Checks the float count of the shape, then builds the network on the process's shared copy of
// its parameters.
Outcome<DenseNet> build_network(const NetworkKind& kind, std::span<const float> floats,
                                const DenseShape& shape);

// Reads the file once, when its size has a layout at one of `widths` (the first that has one;
// the first width's failure is the one reported when none does), then builds the network. Every
// width is 1..kMaxHiddenSize.
Outcome<DenseNet> load_network(const NetworkKind& kind, const std::string& path,
                               std::span<const int> widths);

}  // namespace mirtal
