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

#if defined(MIRTAL_LINEAR_DISPATCH)
// Whether the operating system saves the registers of `state` (bits of XCR0: 0x6 the SSE and AVX
// registers, 0xe0 AVX-512's masks and wider registers) across context switches: where it does
// not, their instructions fault even on a processor that has them.
bool os_saves(unsigned state) {
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & bit_OSXSAVE)) return false;
  unsigned low, high;
  asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (low & state) == state;
}
#endif

struct Runnable {
  const LinearKernel* kernels[3];
  size_t count = 0;
};

Runnable find_runnable() {
  Runnable found;
#if defined(MIRTAL_LINEAR_DISPATCH)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && os_saves(0xe6))
    found.kernels[found.count++] = &kAvx512LinearKernel;
  if (__builtin_cpu_supports("avx2") && os_saves(0x6)) found.kernels[found.count++] = &kAvx2LinearKernel;
#endif
  found.kernels[found.count++] = &kBuildLinearKernel;
  return found;
}

const Runnable& runnable() {
  static const Runnable kernels = find_runnable();
  return kernels;
}

}  // namespace

std::span<const LinearKernel* const> runnable_linear_kernels() {
  const Runnable& found = runnable();
  return {found.kernels, found.count};
}

const LinearKernel& best_linear_kernel() { return *runnable().kernels[0]; }

}  // namespace mirtal
