// Raw weight files: little-endian float32 parameters with no header.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace mirtal {

// Memory mapped straight from the system and unmapped when freed: a weight file's floats are
// dropped once the network is built (or found already loaded), and freed heap memory of that size
// would stay resident in the process.
template <class T>
struct PageAllocator {
  using value_type = T;
  PageAllocator() = default;
  template <class U>
  PageAllocator(const PageAllocator<U>&) {}
  T* allocate(size_t count) {
    void* pages = mmap(nullptr, count * sizeof(T), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    return static_cast<T*>(pages);
  }
  void deallocate(T* pages, size_t count) { munmap(pages, count * sizeof(T)); }
  template <class U>
  bool operator==(const PageAllocator<U>&) const {
    return true;
  }
};

struct WeightFile {
  std::vector<float, PageAllocator<float>> floats;
  std::string error;  // empty on success
};

// Whether a file of this many floats is worth reading: empty to read it, else why not.
using FloatCountCheck = std::function<std::string(uint64_t floats)>;

// Reads the whole file at `path` when it is a regular file whose size `check` accepts. Anything
// else is refused before a byte is read: a pipe or a device would block or never end, and a
// file too large for any layout would only fill memory. A file holding a NaN or an infinity is
// refused, naming the first such float's index.
WeightFile read_weight_file(const std::string& path, const FloatCountCheck& check);

}  // namespace mirtal
