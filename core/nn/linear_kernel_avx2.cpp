// The dense kernel with AVX2 vectors, compiled with AVX2 and without FMA, for a build whose own
// width is narrower: chosen at run time on processors that have it.
#define MIRTAL_KERNEL_WIDTH kernel_avx2
#include "nn/linear_kernel_body.h"

#if !defined(__AVX2__) || defined(__FMA__) || defined(__AVX512F__)
#error "this file is compiled for AVX2 without FMA"
#endif

namespace mirtal {

extern constinit const LinearKernel kAvx2LinearKernel = kernel_avx2::this_width_kernel("avx2");

}  // namespace mirtal
