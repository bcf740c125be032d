// The dense kernel at the vector width of the file that includes this header (nn/vector_lane.h):
// each kernel's file includes it once, compiled with its own target flags. Everything here has
// internal linkage, and the header includes nothing with inline functions of its own, so that no
// code of one width is merged by the linker into the callers of another.
#pragma once

#include <cstddef>
#include <utility>
#if defined(__SSE__)
#include <immintrin.h>  // only always-inlined functions: nothing of this width left for the linker
#endif

#include "nn/linear_kernels.h"
#include "nn/vector_lane.h"

namespace mirtal {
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

// For a batch: `Rows` inputs times `Lanes` lanes of a tile's outputs, each weight vector loaded
// once for all the rows. The sums of Rows × Lanes vectors fill most of the registers; more lanes
// than rows, since each row's input is broadcast to a whole vector (a shuffle without AVX), and
// the widest registers are those of AVX-512, which has twice as many. Measured on an AMD EPYC:
// 2 × 6 against 6 × 2 with AVX2, 3 × 4 against 6 × 2 with SSE, 5 to 15% faster.
#if defined(__AVX512F__)
constexpr int kBatchRows = 4, kBatchLanes = 6;
#elif defined(__AVX__)
constexpr int kBatchRows = 2, kBatchLanes = 6;
#else
constexpr int kBatchRows = 3, kBatchLanes = 4;
#endif

// Inputs taken in blocks whose weights (for kBatchLanes lanes) fill 16 KiB, so that they stay in
// the first-level cache while every group of rows passes over them.
constexpr int kBlockInputs = 16384 / (kBatchLanes * kLane * static_cast<int>(sizeof(float)));

// Sums continue from `start` (the bias for the first block, row r's partial sums at
// start + r × start_stride for the others) over `inputs` inputs, so that blocking the inputs
// keeps every output's order of additions.
template <int Rows, int Lanes>
void rows_tile(const float* weights, int tile_width, const float* start, size_t start_stride,
               const float* x, size_t x_stride, int inputs, float* y, size_t y_stride) {
  Lane sum[Rows][Lanes];
  for (int r = 0; r < Rows; ++r)
    for (int v = 0; v < Lanes; ++v) sum[r][v] = load(start + r * start_stride + v * kLane);
  for (int i = 0; i < inputs; ++i) {
    const float* row = weights + static_cast<size_t>(i) * tile_width;
    Lane w[Lanes];
    for (int v = 0; v < Lanes; ++v) w[v] = load(row + v * kLane);
    for (int r = 0; r < Rows; ++r) {
      const float xi = x[r * x_stride + i];
      for (int v = 0; v < Lanes; ++v) {
        const Lane product = w[v] * xi;
        sum[r][v] = sum[r][v] + product;
      }
    }
  }
  for (int r = 0; r < Rows; ++r)
    for (int v = 0; v < Lanes; ++v) store(y + r * y_stride + v * kLane, sum[r][v]);
}

using RowsKernel = void (*)(const float*, int, const float*, size_t, const float*, size_t, int,
                            float*, size_t);

struct RowsKernels {
  RowsKernel by_lanes[kBatchLanes][kBatchRows];
};

template <int Lanes, int... R>
constexpr void fill_rows_kernels(RowsKernels& table, std::integer_sequence<int, R...>) {
  ((table.by_lanes[Lanes - 1][R] = rows_tile<R + 1, Lanes>), ...);
}

template <int... L>
constexpr RowsKernels rows_kernels(std::integer_sequence<int, L...>) {
  RowsKernels table{};
  (fill_rows_kernels<L + 1>(table, std::make_integer_sequence<int, kBatchRows>()), ...);
  return table;
}
constexpr RowsKernels kRowsKernels = rows_kernels(std::make_integer_sequence<int, kBatchLanes>());

// For a batch whose zero inputs add nothing (nn/linear_map.h): one row at a time over a block of
// inputs, those that are zero in that row skipped. The block's weights for a whole tile stay in
// the first-level cache while every row passes over them, so a row costs only its nonzero inputs
// (the half or more that a ReLU zeroes, most of an observation's), and the remaining sums keep
// their order.
constexpr int kSparseBlock = smaller(64, 16384 / (kTile * static_cast<int>(sizeof(float))));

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
void sparse_tile(const float* weights, int tile_width, const float* start, const float* x,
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

using SparseKernel = void (*)(const float*, int, const float*, const float*, unsigned long long, float*);
constexpr SparseKernel kSparseKernels[kTileLanes + 1] = {
    nullptr,         sparse_tile<1>, sparse_tile<2>, sparse_tile<3>, sparse_tile<4>,
    sparse_tile<5>,  sparse_tile<6>, sparse_tile<7>, sparse_tile<8>};

// Rows whose nonzero inputs one block of the zero-skipping pass notes at a time.
constexpr int kSparseRows = 256;

void apply_tiles_sparse_rows(const float* weights, const float* bias, int inputs, int width,
                             const float* x, size_t x_stride, int rows, float* y, size_t y_stride) {
  unsigned long long nonzero[kSparseRows];
  for (int first_row = 0; first_row < rows; first_row += kSparseRows) {
    const int count = smaller(kSparseRows, rows - first_row);
    const float* rows_x = x + first_row * x_stride;
    float* rows_y = y + first_row * y_stride;
    for (int first = 0; first < inputs; first += kSparseBlock) {
      const int block = smaller(kSparseBlock, inputs - first);
      for (int row = 0; row < count; ++row)
        nonzero[row] = nonzero_inputs(rows_x + row * x_stride + first, block);
      for (int start = 0; start < width; start += kTile) {
        const int tile_width = smaller(kTile, width - start);
        const SparseKernel kernel = kSparseKernels[tile_width / kLane];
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

void apply_tiles_dense_rows(const float* weights, const float* bias, int inputs, int width,
                            const float* x, size_t x_stride, int rows, float* y, size_t y_stride) {
  for (int start = 0; start < width; start += kTile) {
    const int tile_width = smaller(kTile, width - start);
    const float* tile = weights + static_cast<size_t>(inputs) * start;
    // A few lanes at a time, and their weights a block of inputs at a time, each block serving
    // every group of rows while it sits in the cache.
    for (int lane = 0; lane < tile_width / kLane; lane += kBatchLanes) {
      const int lanes = smaller(kBatchLanes, tile_width / kLane - lane);
      const int offset = start + lane * kLane;
      for (int first = 0; first < inputs; first += kBlockInputs) {
        const int block = smaller(kBlockInputs, inputs - first);
        const float* block_weights = tile + static_cast<size_t>(first) * tile_width + lane * kLane;
        for (int row = 0; row < rows; row += kBatchRows) {
          const int group = smaller(kBatchRows, rows - row);
          float* out = y + row * y_stride + offset;
          const bool first_block = first == 0;
          kRowsKernels.by_lanes[lanes - 1][group - 1](
              block_weights, tile_width, first_block ? bias + offset : out,
              first_block ? 0 : y_stride, x + row * x_stride + first, x_stride, block, out,
              y_stride);
        }
      }
    }
  }
}

void apply_tiles_rows(const float* weights, const float* bias, int inputs, int width,
                      const float* x, size_t x_stride, int rows, float* y, size_t y_stride,
                      bool skip_zero_inputs) {
  (skip_zero_inputs ? apply_tiles_sparse_rows : apply_tiles_dense_rows)(weights, bias, inputs, width,
                                                                       x, x_stride, rows, y, y_stride);
}

// This width's kernel, for the one definition its file makes.
constexpr LinearKernel this_width_kernel(const char* name) {
  return {name, kLane, apply_tiles, apply_tiles_rows};
}

}  // namespace
}  // namespace mirtal
