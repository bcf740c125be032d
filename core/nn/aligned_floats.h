// A float array on cache-line boundaries, so that whole vector lanes load from aligned memory.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace mirtal {

constexpr size_t kCacheLine = 64;

class AlignedFloats {
 public:
  AlignedFloats() = default;
  // `count` zeroed floats.
  explicit AlignedFloats(size_t count)
      : data_(static_cast<float*>(
            ::operator new[](count * sizeof(float) + kCacheLine, std::align_val_t{kCacheLine}))),
        count_(count) {
    std::memset(data_.get(), 0, count * sizeof(float));
  }
  AlignedFloats(const AlignedFloats& other) : AlignedFloats(other.count_) {
    if (count_) std::memcpy(data_.get(), other.data_.get(), count_ * sizeof(float));
  }
  // Leaves `other` empty, so that its size never outlives its storage (a copy would read null).
  AlignedFloats(AlignedFloats&& other) noexcept
      : data_(std::move(other.data_)), count_(std::exchange(other.count_, 0)) {}
  AlignedFloats& operator=(AlignedFloats other) noexcept {
    data_.swap(other.data_);
    std::swap(count_, other.count_);
    return *this;
  }

  float* data() { return data_.get(); }
  const float* data() const { return data_.get(); }
  size_t size() const { return count_; }
  float& operator[](size_t i) { return data_[i]; }
  float operator[](size_t i) const { return data_[i]; }

 private:
  struct Release {
    void operator()(float* p) const { ::operator delete[](p, std::align_val_t{kCacheLine}); }
  };
  std::unique_ptr<float[], Release> data_;
  size_t count_ = 0;
};

}  // namespace mirtal
