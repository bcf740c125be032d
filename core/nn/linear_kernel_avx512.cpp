// The dense kernel with AVX-512 vectors, compiled with AVX-512F and without FMA, for a build
// whose own width is narrower: chosen at run time on processors that have it.
#define MIRTAL_KERNEL_WIDTH kernel_avx512
#include "nn/linear_kernel_body.h"

#if !defined(__AVX512F__) || (defined(__FMA__) && !defined(__clang__))
#error "this file is compiled for AVX-512F without FMA (Clang's AVX-512F implies FMA)"
#endif

namespace mirtal {

extern constinit const LinearKernel kAvx512LinearKernel =
    kernel_avx512::this_width_kernel("avx512f");

}  // namespace mirtal
