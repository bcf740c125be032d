// The dense kernel compiled for each vector width the build can run on, and the choice among them
// by the processor's features, made once per process.
#pragma once

#include <cstddef>
#include <span>

namespace mirtal {

// Outputs summed together in one pass over the inputs: enough independent sums to hide the
// latency of the additions, few enough to stay in registers. A map's weights lie in tiles of
// kTileLanes × lane outputs (for each tile, all inputs one after another, each a run of the
// tile's outputs), so that one pass reads them in memory order and each vector lane carries one
// output's sum.
constexpr int kTileLanes = 8;

// The widest vector of any kernel: outputs are padded to whole multiples of it, so that one
// array serves every kernel.
constexpr int kWidestLane = 16;

// Every kernel sums each output from its bias in input order, every product rounded before its
// addition, so that all kernels give the same bits.
struct LinearKernel {
  const char* name;
  int lane;  // floats per vector
  // y[0..width) from the weights tiled for this kernel, the bias and x[0..inputs); width is a
  // multiple of kWidestLane.
  void (*apply)(const float* weights, const float* bias, int inputs, int width, const float* x,
                float* y);
  // The same for `rows` inputs, row r read at x + r × x_stride and written at y + r × y_stride,
  // in one pass over the weights for up to 256 rows; zero inputs skipped where they add nothing
  // (nn/linear_map.h says when).
  void (*apply_rows)(const float* weights, const float* bias, int inputs, int width, const float* x,
                     size_t x_stride, int rows, float* y, size_t y_stride, bool skip_zero_inputs);
};

// What a processor and its operating system offer the kernels.
struct VectorSupport {
  bool avx2 = false;     // the processor's features (__builtin_cpu_supports)
  bool avx512f = false;
  bool osxsave = false;  // the operating system uses XSAVE, so XCR0 can be read
  unsigned xcr0 = 0;     // the register state the operating system saves and restores
};

// This processor's.
VectorSupport this_processor();

// The kernels of this build that run with `support` (a feature counts only where the operating
// system saves its registers), widest first, into `kernels`; their count. The build's own width
// is always the last of them.
int kernels_for(const VectorSupport& support, const LinearKernel* kernels[3]);

// The kernels this processor runs, widest first, found at the first call.
std::span<const LinearKernel* const> runnable_linear_kernels();

// The widest of them, chosen at the first call.
const LinearKernel& best_linear_kernel();

}  // namespace mirtal
