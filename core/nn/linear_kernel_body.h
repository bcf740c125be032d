// The dense kernel at the vector width of the file that includes this header (nn/vector_lane.h):
// each kernel's file includes it once, compiled with its own target flags. Everything here has
// internal linkage and calls no inline function of another header (the intrinsics are always
// inlined), so that no code of one width is merged by the linker into the callers of another.
// Each file names its width's namespace first (MIRTAL_KERNEL_WIDTH), so that the code of every
// width can be told apart in the object code: the portable build's check allows instructions
// beyond its target there only.
#pragma once

#include <cstddef>
#if defined(__SSE__)
#include <immintrin.h>  // only always-inlined functions: nothing of this width left for the linker
#endif

#include "nn/linear_kernels.h"
#include "nn/vector_lane.h"

#ifndef MIRTAL_KERNEL_WIDTH
#error "name the kernel's width namespace (MIRTAL_KERNEL_WIDTH) before including this header"
#endif

namespace mirtal {
namespace MIRTAL_KERNEL_WIDTH {
namespace {

constexpr int kTile = kTileLanes * kLane;

constexpr int smaller(int a, int b) { return a < b ? a : b; }

// Whole vectors at aligned addresses (the arrays are cache-line aligned, rows and lanes whole
// vectors apart): said so, so that the compiler never splits them into halves.
Lane load(const float* p) {
  return *static_cast<const Lane*>(__builtin_assume_aligned(p, sizeof(Lane)));
}
void store(float* p, Lane v) { *static_cast<Lane*>(__builtin_assume_aligned(p, sizeof(Lane))) = v; }

template <int Lanes>
void linear_tile(const float* weights, const float* bias, const float* x, int inputs, float* y) {
  Lane sum[Lanes];
  for (int v = 0; v < Lanes; ++v) sum[v] = load(bias + v * kLane);
  for (int i = 0; i < inputs; ++i) {
    const float xi = x[i];
    const float* row = weights + static_cast<size_t>(i) * Lanes * kLane;
    for (int v = 0; v < Lanes; ++v) {
      // Rounded product, then rounded sum: the order and rounding a scalar loop would give.
      const Lane product = load(row + v * kLane) * xi;
      sum[v] = sum[v] + product;
    }
  }
  for (int v = 0; v < Lanes; ++v) store(y + v * kLane, sum[v]);
}

using TileKernel = void (*)(const float*, const float*, const float*, int, float*);
constexpr TileKernel kTileKernels[kTileLanes + 1] = {
    nullptr,        linear_tile<1>, linear_tile<2>, linear_tile<3>, linear_tile<4>,
    linear_tile<5>, linear_tile<6>, linear_tile<7>, linear_tile<8>};

void apply_tiles(const float* weights, const float* bias, int inputs, int width, const float* x,
                 float* y) {
  for (int start = 0; start < width; start += kTile) {
    const int lanes = smaller(kTile, width - start) / kLane;
    kTileKernels[lanes](weights + static_cast<size_t>(inputs) * start, bias + start, x, inputs,
                        y + start);
  }
}

// For a batch: one row at a time over a block of inputs, whose weights for a whole tile stay in
// the first-level cache while every row passes over them. Where zero inputs add nothing
// (nn/linear_map.h), those of each row are skipped, so that a row costs only its nonzero inputs
// (the half or more that a ReLU zeroes, most of an observation's); the remaining sums keep their
// order. Measured on an AMD EPYC with AVX2 against two rows at a time sharing each weight load
// (without skipping): 1.5 × as fast with half the inputs zero, 0.9 × with none.
constexpr int kRowsBlock = smaller(64, 16384 / (kTile * static_cast<int>(sizeof(float))));

// Bit i set for each x[i] of x[0..count) that is not zero (NaN included), count ≤ 64.
unsigned long long nonzero_inputs(const float* x, int count) {
  unsigned long long nonzero = 0;
  int i = 0;
#if defined(__AVX512F__)
  for (; i + 16 <= count; i += 16)
    nonzero |= static_cast<unsigned long long>(
                   _mm512_cmp_ps_mask(_mm512_loadu_ps(x + i), _mm512_setzero_ps(), _CMP_NEQ_UQ))
               << i;
#elif defined(__AVX__)
  for (; i + 8 <= count; i += 8)
    nonzero |= static_cast<unsigned long long>(_mm256_movemask_ps(
                   _mm256_cmp_ps(_mm256_loadu_ps(x + i), _mm256_setzero_ps(), _CMP_NEQ_UQ)))
               << i;
#elif defined(__SSE__)
  for (; i + 4 <= count; i += 4)
    nonzero |= static_cast<unsigned long long>(
                   _mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(x + i), _mm_setzero_ps())))
               << i;
#endif
  for (; i < count; ++i) nonzero |= static_cast<unsigned long long>(x[i] != 0.0f) << i;
  return nonzero;
}

// The sums of one row over the inputs of `nonzero` (not empty).
template <int Lanes>
void row_tile(const float* weights, int tile_width, const float* start, const float* x,
              unsigned long long nonzero, float* y) {
  Lane sum[Lanes];
  for (int v = 0; v < Lanes; ++v) sum[v] = load(start + v * kLane);
  do {  // at least one: a row with none in the block is no call
    const int i = __builtin_ctzll(nonzero);
    const float xi = x[i];
    const float* row = weights + static_cast<size_t>(i) * tile_width;
    for (int v = 0; v < Lanes; ++v) {
      const Lane product = load(row + v * kLane) * xi;
      sum[v] = sum[v] + product;
    }
    nonzero &= nonzero - 1;
  } while (nonzero);
  for (int v = 0; v < Lanes; ++v) store(y + v * kLane, sum[v]);
}

using RowKernel = void (*)(const float*, int, const float*, const float*, unsigned long long,
                           float*);
constexpr RowKernel kRowKernels[kTileLanes + 1] = {nullptr,     row_tile<1>, row_tile<2>,
                                                   row_tile<3>, row_tile<4>, row_tile<5>,
                                                   row_tile<6>, row_tile<7>, row_tile<8>};

// Rows whose inputs one block notes at a time.
constexpr int kRowsAtOnce = 256;

void apply_tiles_rows(const float* weights, const float* bias, int inputs, int width,
                      const float* x, size_t x_stride, int rows, float* y, size_t y_stride,
                      bool skip_zero_inputs) {
  unsigned long long nonzero[kRowsAtOnce];
  for (int first_row = 0; first_row < rows; first_row += kRowsAtOnce) {
    const int count = smaller(kRowsAtOnce, rows - first_row);
    const float* rows_x = x + first_row * x_stride;
    float* rows_y = y + first_row * y_stride;
    for (int first = 0; first < inputs; first += kRowsBlock) {
      const int block = smaller(kRowsBlock, inputs - first);
      const unsigned long long all = ~0ull >> (64 - block);
      for (int row = 0; row < count; ++row)
        nonzero[row] =
            skip_zero_inputs ? nonzero_inputs(rows_x + row * x_stride + first, block) : all;
      for (int start = 0; start < width; start += kTile) {
        const int tile_width = smaller(kTile, width - start);
        const RowKernel kernel = kRowKernels[tile_width / kLane];
        const float* block_weights =
            weights + static_cast<size_t>(inputs) * start + static_cast<size_t>(first) * tile_width;
        for (int row = 0; row < count; ++row) {
          float* out = rows_y + row * y_stride + start;
          if (nonzero[row])
            kernel(block_weights, tile_width, first == 0 ? bias + start : out,
                   rows_x + row * x_stride + first, nonzero[row], out);
          else if (first == 0)  // no input of the block adds to the bias
            for (int k = 0; k < tile_width; ++k) out[k] = bias[start + k];
        }
      }
    }
  }
}

// This width's kernel, for the one definition its file makes.
constexpr LinearKernel this_width_kernel(const char* name) {
  return {name, kLane, apply_tiles, apply_tiles_rows};
}

}  // namespace
}  // namespace MIRTAL_KERNEL_WIDTH
}  // namespace mirtal
