// One copy per process of each network's parameters, however many objects load it.
#pragma once

#include <memory>

#include "nn/dense.h"

namespace mirtal {

// The layers built from these floats (dense_float_count(shape) of them): the ones some holder
// already has when it was built from the same shape and the same floats bit for bit, else new
// ones that later calls with the same content share. The parameters are freed with their last
// holder. Safe to call from any thread; may throw std::bad_alloc, leaving nothing changed.
std::shared_ptr<const DenseLayers> shared_dense_layers(const float* floats,
                                                       const DenseShape& shape);

// Each extension module links its own copy of this library, with a registry of its own: a second
// module hands its loads to the first's shared_dense_layers through this, before it loads any
// network, so that the process keeps one copy of each network's weights.
using LayerSource = std::shared_ptr<const DenseLayers> (*)(const float*, const DenseShape&);
void share_layers_through(LayerSource source);

// The name under which a module lends its shared_dense_layers: it tells the layers' layout (the
// dense kernel they are tiled for and the record's size), so that a module of another build,
// whose layers would be laid out otherwise, finds none to share and keeps its own registry.
const char* layer_source_name();

}  // namespace mirtal
