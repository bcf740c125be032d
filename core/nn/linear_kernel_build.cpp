// The dense kernel at the width the whole build targets: the one every processor the build runs
// on can run.
#define MIRTAL_KERNEL_WIDTH kernel_build
#include "nn/linear_kernel_body.h"

namespace mirtal {

#if defined(__AVX512F__)
#define MIRTAL_BUILD_WIDTH "avx512f"
#elif defined(__AVX2__)
#define MIRTAL_BUILD_WIDTH "avx2"
#elif defined(__AVX__)
#define MIRTAL_BUILD_WIDTH "avx"
#elif defined(__SSE2__)
#define MIRTAL_BUILD_WIDTH "sse"
#else
#define MIRTAL_BUILD_WIDTH "generic"
#endif

extern constinit const LinearKernel kBuildLinearKernel =
    kernel_build::this_width_kernel(MIRTAL_BUILD_WIDTH);

}  // namespace mirtal
