#include "nn/shared_layers.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "nn/linear_kernels.h"

namespace mirtal {

namespace {

// Picks the candidates; a match is then confirmed float by float, so a collision costs only a
// comparison and no file can pass for another.
uint64_t content_hash(const float* floats, uint64_t count) {
  uint64_t hash = 0xcbf29ce484222325ull ^ count;
  for (uint64_t i = 0; i < count; ++i) {
    hash ^= std::bit_cast<uint32_t>(floats[i]);
    hash *= 0x100000001b3ull;
  }
  return hash ^ (hash >> 32);
}

struct Entry {
  DenseShape shape;
  uint64_t hash;
  std::weak_ptr<const DenseLayers> layers;
};

class Registry {
 public:
  // The live layers of this content, or null.
  std::shared_ptr<const DenseLayers> find(const float* floats, const DenseShape& shape,
                                          uint64_t hash) {
    std::lock_guard lock(mutex_);
    return find_locked(floats, shape, hash);
  }

  // `built`, or the layers of the same content another thread registered meanwhile.
  std::shared_ptr<const DenseLayers> add(std::shared_ptr<const DenseLayers> built,
                                         const float* floats, uint64_t hash) {
    std::lock_guard lock(mutex_);
    if (std::shared_ptr<const DenseLayers> earlier = find_locked(floats, built->shape, hash))
      return earlier;
    entries_.push_back({built->shape, hash, built});
    return built;
  }

 private:
  std::shared_ptr<const DenseLayers> find_locked(const float* floats, const DenseShape& shape,
                                                 uint64_t hash) {
    std::erase_if(entries_, [](const Entry& e) { return e.layers.expired(); });
    for (const Entry& entry : entries_)
      if (entry.hash == hash && entry.shape == shape)
        if (std::shared_ptr<const DenseLayers> layers = entry.layers.lock();
            layers && same_parameters(*layers, floats))
          return layers;
    return nullptr;
  }

  std::mutex mutex_;
  std::vector<Entry> entries_;
};

std::atomic<LayerSource> other_source{nullptr};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

std::shared_ptr<const DenseLayers> shared_dense_layers(const float* floats,
                                                       const DenseShape& shape) {
  if (const LayerSource source = other_source.load()) return source(floats, shape);
  const uint64_t hash = content_hash(floats, dense_float_count(shape));
  if (std::shared_ptr<const DenseLayers> layers = registry().find(floats, shape, hash))
    return layers;
  // Built outside the lock, so that loads of other networks from other threads go on meanwhile.
  return registry().add(build_dense_layers(floats, shape), floats, hash);
}

void share_layers_through(LayerSource source) { other_source.store(source); }

const char* layer_source_name() {
  static const std::string name = std::string("mirtal layers, kernel ") +
                                  best_linear_kernel().name + ", record " +
                                  std::to_string(sizeof(DenseLayers));
  return name.c_str();
}

}  // namespace mirtal
