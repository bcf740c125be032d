#include "nn/linear_kernels.h"

#if defined(MIRTAL_LINEAR_DISPATCH)
#include <cpuid.h>
#endif

namespace mirtal {

extern const LinearKernel kBuildLinearKernel;
#if defined(MIRTAL_LINEAR_DISPATCH)
extern const LinearKernel kAvx2LinearKernel;
extern const LinearKernel kAvx512LinearKernel;
#endif

namespace {

struct Runnable {
  const LinearKernel* kernels[3];
  int count = 0;
};

const Runnable& runnable() {
  static const Runnable found = [] {
    Runnable kernels;
    kernels.count = kernels_for(this_processor(), kernels.kernels);
    return kernels;
  }();
  return found;
}

}  // namespace

VectorSupport this_processor() {
  VectorSupport support;
#if defined(MIRTAL_LINEAR_DISPATCH)
  __builtin_cpu_init();
  support.avx2 = __builtin_cpu_supports("avx2");
  support.avx512f = __builtin_cpu_supports("avx512f");
  unsigned eax, ebx, ecx, edx;
  support.osxsave = __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_OSXSAVE);
  if (support.osxsave) {
    unsigned high;
    asm volatile("xgetbv" : "=a"(support.xcr0), "=d"(high) : "c"(0));
  }
#endif
  return support;
}

int kernels_for(const VectorSupport& support, const LinearKernel* kernels[3]) {
  int count = 0;
#if defined(MIRTAL_LINEAR_DISPATCH)
  // Where the operating system does not save a register file, its instructions fault even on a
  // processor that has them. XCR0 bits: 0x6 the SSE and AVX registers, 0xe0 AVX-512's mask
  // registers and the upper halves of its 32 registers.
  constexpr unsigned kAvxState = 0x6, kAvx512State = 0xe0;
  const auto saved = [&](unsigned state) {
    return support.osxsave && (support.xcr0 & state) == state;
  };
  if (support.avx512f && saved(kAvxState | kAvx512State)) kernels[count++] = &kAvx512LinearKernel;
  if (support.avx2 && saved(kAvxState)) kernels[count++] = &kAvx2LinearKernel;
#else
  (void)support;
#endif
  kernels[count++] = &kBuildLinearKernel;
  return count;
}

std::span<const LinearKernel* const> runnable_linear_kernels() {
  const Runnable& found = runnable();
  return {found.kernels, static_cast<size_t>(found.count)};
}

const LinearKernel& best_linear_kernel() { return *runnable().kernels[0]; }

}  // namespace mirtal
