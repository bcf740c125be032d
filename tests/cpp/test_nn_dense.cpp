// The dense kernel against a scalar loop, bit for bit; the float counts; the best-action rule;
// reading weight files.
#include <sys/stat.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include <thread>

#include "nn/dense.h"
#include "nn/linear_kernels.h"
#include "nn/shared_layers.h"
#include "nn/weight_file.h"
#include "nn_test_support.h"

namespace mirtal {
namespace {

using test::random_floats;

TEST(Dense, ForwardPassIsTheScalarLoopBitForBit) {
  // Widths below, at and across the kernel's lane and tile sizes, both heads, 1 to 4 blocks; and a
  // small dueling net run on many inputs, since its one mean per pass rounds differently (a
  // division by 43 against a product with 1/43) only now and then.
  const struct {
    DenseShape shape;
    int inputs;
  } cases[] = {
      {{37, 40, 2, 43, true}, 3},   {{415, 300, 3, 32, false}, 3}, {{5, 16, 4, 43, false}, 3},
      {{130, 129, 3, 32, true}, 3}, {{1, 1, 1, 1, true}, 3},       {{108, 256, 2, 43, false}, 3},
      {{6, 16, 1, 43, true}, 400},
  };
  uint64_t seed = 1;
  for (const auto& [shape, inputs] : cases) {
    SCOPED_TRACE(testing::Message() << "D=" << shape.input_size << " H=" << shape.hidden_size);
    std::vector<float> file = random_floats(seed++, dense_float_count(shape));
    DenseNet net(build_dense_layers(file.data(), shape));
    for (int trial = 0; trial < inputs; ++trial) {
      // Inputs of mixed magnitudes, so that the order of the additions shows in the roundings.
      std::vector<float> x =
          random_floats(seed++, shape.input_size, trial % 3 == 2 ? 1000.0f : 1.0f);
      const std::vector<float> expected = test::scalar_forward(file, shape, x);
      const float* out = net.forward(x.data());
      for (int a = 0; a < shape.outputs; ++a)
        ASSERT_EQ(std::bit_cast<uint32_t>(out[a]), std::bit_cast<uint32_t>(expected[a]))
            << "output " << a << ": " << out[a] << " vs " << expected[a];
    }
  }
}

TEST(Dense, BatchedPassIsTheSingleOneBitForBit) {
  // Batches of one row to many, rows padded apart in the input.
  const DenseShape shapes[] = {{37, 40, 2, 43, true},
                               {415, 300, 3, 32, false},
                               {5, 16, 4, 43, false},
                               {130, 129, 3, 32, true},
                               {1, 1, 1, 1, true}};
  uint64_t seed = 100;
  for (const DenseShape& shape : shapes) {
    std::vector<float> file = random_floats(seed++, dense_float_count(shape));
    DenseNet net(build_dense_layers(file.data(), shape));
    for (int rows : {1, 5, 13, 64, 3}) {  // the buffers grow, then serve a smaller batch
      SCOPED_TRACE(testing::Message()
                   << "D=" << shape.input_size << " H=" << shape.hidden_size << " rows=" << rows);
      const size_t stride = shape.input_size + 3;
      std::vector<float> inputs = random_floats(seed++, stride * rows, 10.0f);
      const float* batch = net.forward_rows(inputs.data(), stride, rows);
      const std::vector<float> outputs(batch, batch + net.output_stride() * rows);
      for (int r = 0; r < rows; ++r) {
        const float* single = net.forward(inputs.data() + r * stride);
        for (int a = 0; a < shape.outputs; ++a)
          ASSERT_EQ(std::bit_cast<uint32_t>(outputs[r * net.output_stride() + a]),
                    std::bit_cast<uint32_t>(single[a]))
              << "row " << r << " output " << a;
      }
    }
  }
}

// Every kernel this processor runs on one map and a batch of inputs, one row at a time and all
// together: the same bits as an output-by-output scalar loop.
void expect_scalar_sums(const std::vector<float>& w, const std::vector<float>& bias,
                        const std::vector<float>& x, int inputs, int outputs, int rows,
                        size_t stride) {
  std::vector<float> expected(static_cast<size_t>(rows) * outputs);
  for (int r = 0; r < rows; ++r)
    for (int o = 0; o < outputs; ++o) {
      float sum = bias[o];
      for (int i = 0; i < inputs; ++i) {
        const float product = w[static_cast<size_t>(o) * inputs + i] * x[r * stride + i];
        sum += product;
      }
      expected[static_cast<size_t>(r) * outputs + o] = sum;
    }
  for (const LinearKernel* kernel : runnable_linear_kernels()) {
    SCOPED_TRACE(testing::Message() << kernel->name << " I=" << inputs << " O=" << outputs);
    LinearMap map = make_linear_map(inputs, outputs, *kernel);
    for (int o = 0; o < outputs; ++o) {
      map.bias[o] = bias[o];
      for (int i = 0; i < inputs; ++i)
        map.weights[weight_index(map, o, i)] = w[static_cast<size_t>(o) * inputs + i];
    }
    map.skip_zero_inputs = zero_inputs_add_nothing(map);
    const size_t y_stride = padded_outputs(outputs) + 16;
    AlignedFloats single(padded_outputs(outputs)), batch(y_stride * rows);
    apply_linear_rows(map, x.data(), stride, rows, batch.data(), y_stride);
    for (int r = 0; r < rows; ++r) {
      apply_linear(map, x.data() + r * stride, single.data());
      for (int o = 0; o < outputs; ++o) {
        const uint32_t want =
            std::bit_cast<uint32_t>(expected[static_cast<size_t>(r) * outputs + o]);
        ASSERT_EQ(std::bit_cast<uint32_t>(single[o]), want) << "row " << r << " output " << o;
        ASSERT_EQ(std::bit_cast<uint32_t>(batch[r * y_stride + o]), want)
            << "batch row " << r << " output " << o;
      }
    }
  }
}

TEST(Dense, EveryKernelThisProcessorRunsGivesTheScalarSumsBitForBit) {
  ASSERT_FALSE(runnable_linear_kernels().empty());
  EXPECT_EQ(runnable_linear_kernels().front(), &best_linear_kernel());
  // Widths below, at and across every kernel's vector and tile; inputs with zeros of both signs,
  // which a batch skips.
  const struct {
    int inputs, outputs;
  } sizes[] = {{1, 1}, {37, 43}, {130, 129}, {7, 200}, {415, 300}, {90, 1024}};
  uint64_t seed = 300;
  for (const auto& [inputs, outputs] : sizes) {
    constexpr int kRows = 13;
    const size_t stride = inputs + 5;
    std::vector<float> x = random_floats(seed++, stride * kRows, 100.0f);
    for (size_t k = 0; k < x.size(); k += 3) x[k] = k % 2 ? -0.0f : 0.0f;
    const std::vector<float> w = random_floats(seed++, static_cast<size_t>(inputs) * outputs);
    const std::vector<float> bias = random_floats(seed++, outputs);
    expect_scalar_sums(w, bias, x, inputs, outputs, kRows, stride);
  }
}

TEST(Dense, AKernelIsChosenOnlyWhereTheProcessorAndTheSystemSupportIt) {
  // Features the processor reports count only where the operating system saves their registers;
  // the build's own kernel is always there, last.
  const struct {
    VectorSupport support;
    int widest;  // the widest lane allowed beside the build's own
  } cases[] = {
      {{true, true, true, 0xe7}, 16}, {{true, true, true, 0x7}, 8},    {{true, true, true, 0x3}, 4},
      {{true, true, false, 0xe7}, 4}, {{false, false, true, 0xe7}, 4},
  };
  for (const auto& [support, widest] : cases) {
    SCOPED_TRACE(testing::Message() << "xcr0=" << support.xcr0 << " osxsave=" << support.osxsave);
    const LinearKernel* kernels[3];
    const int count = kernels_for(support, kernels);
    ASSERT_GE(count, 1);
    EXPECT_STREQ(kernels[count - 1]->name, runnable_linear_kernels().back()->name);
    for (int k = 0; k + 1 < count; ++k) {
      EXPECT_LE(kernels[k]->lane, widest) << kernels[k]->name;
      EXPECT_GT(kernels[k]->lane, kernels[k + 1]->lane);
    }
  }
  const LinearKernel* kernels[3];
  EXPECT_EQ(kernels_for(this_processor(), kernels),
            static_cast<int>(runnable_linear_kernels().size()));
}

TEST(Dense, ZeroInputsAreSkippedOnlyWhereTheyAddNothing) {
  // An infinite weight times a zero input is NaN; a bias of −0 plus +0 is +0: neither map may skip
  // its zero inputs, and their sums stay those of the scalar loop.
  constexpr int kInputs = 3, kOutputs = 20;
  const std::vector<float> x = {0.0f, 0.0f, 0.0f, 2.0f, 0.0f, -0.0f};
  std::vector<float> w(kInputs * kOutputs, 0.5f), bias(kOutputs, 1.0f);
  LinearMap plain = make_linear_map(kInputs, kOutputs);
  EXPECT_TRUE(zero_inputs_add_nothing(plain));
  std::vector<float> infinite = w;
  infinite[5 * kInputs + 1] = std::numeric_limits<float>::infinity();
  std::vector<float> negative_zero = bias;
  negative_zero[7] = -0.0f;
  LinearMap map = make_linear_map(kInputs, kOutputs);
  map.weights[weight_index(map, 5, 1)] = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(zero_inputs_add_nothing(map));
  map = make_linear_map(kInputs, kOutputs);
  map.bias[7] = -0.0f;
  EXPECT_FALSE(zero_inputs_add_nothing(map));
  expect_scalar_sums(infinite, bias, x, kInputs, kOutputs, 2, kInputs);
  expect_scalar_sums(w, negative_zero, x, kInputs, kOutputs, 2, kInputs);
}

TEST(Dense, CopiesShareParametersAndRunOnTheirOwnBuffers) {
  const DenseShape shape{20, 24, 2, 8, false};
  const std::vector<float> file = random_floats(9, dense_float_count(shape));
  DenseNet first(build_dense_layers(file.data(), shape));
  DenseNet second = first;
  const std::vector<float> x = random_floats(10, 20), y = random_floats(11, 20);
  const float* a = first.forward(x.data());
  const std::vector<float> from_x(a, a + 8);
  second.forward(y.data());
  EXPECT_EQ(std::vector<float>(a, a + 8), from_x);
}

TEST(Dense, LayersOfTheSameContentAreSharedUntilTheLastHolderGoes) {
  const DenseShape shape{20, 24, 2, 8, true};
  std::vector<float> floats = random_floats(12, dense_float_count(shape));
  std::shared_ptr<const DenseLayers> first = shared_dense_layers(floats.data(), shape);
  EXPECT_EQ(shared_dense_layers(floats.data(), shape), first);
  EXPECT_TRUE(same_parameters(*first, floats.data()));
  // One float's bits differ (0 against -0): other content, other layers.
  std::vector<float> other = floats;
  other[floats.size() - 40] = 0.0f;
  floats[floats.size() - 40] = -0.0f;
  EXPECT_NE(shared_dense_layers(other.data(), shape), shared_dense_layers(floats.data(), shape));
  EXPECT_FALSE(same_parameters(*first, floats.data()));

  // Threads loading the same content at once all get one copy.
  std::vector<std::shared_ptr<const DenseLayers>> got(8);
  std::vector<std::thread> threads;
  for (auto& layers : got)
    threads.emplace_back([&] { layers = shared_dense_layers(other.data(), shape); });
  for (std::thread& t : threads) t.join();
  for (const auto& layers : got) EXPECT_EQ(layers, got[0]);
  // Freed with the last holder: a later load builds them anew.
  const std::weak_ptr<const DenseLayers> watch = got[0];
  got.clear();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(shared_dense_layers(other.data(), shape).use_count(), 1);
}

TEST(Dense, AMovedFromArrayIsEmpty) {
  AlignedFloats first(5);
  first[4] = 2.0f;
  AlignedFloats second = std::move(first);
  EXPECT_EQ(second[4], 2.0f);
  EXPECT_EQ(first.size(), 0u);  // NOLINT(bugprone-use-after-move): the state a move leaves
  EXPECT_EQ(AlignedFloats(first).size(), 0u);
}

TEST(Dense, ConstantPreActivationsNormaliseToTheShift) {
  // Zero weights and equal biases leave no deviation; an identity head shows the block output.
  const int h = 20;
  const DenseShape shape{3, h, 1, h, false};
  std::vector<float> file(dense_float_count(shape), 0.0f);
  float* bias = file.data() + 3 * h;
  for (int o = 0; o < h; ++o) {
    bias[o] = 2.5f;
    bias[h + o] = 1.0f + o;             // scale
    bias[2 * h + o] = 0.25f * (o - 5);  // shift
  }
  float* head = bias + 3 * h;
  for (int o = 0; o < h; ++o) head[o * h + o] = 1.0f;
  DenseNet net(build_dense_layers(file.data(), shape));
  const float x[3] = {1, 2, 3};
  const float* out = net.forward(x);
  for (int o = 0; o < h; ++o) EXPECT_EQ(out[o], std::max(0.0f, 0.25f * (o - 5))) << o;
}

TEST(Dense, FloatCounts) {
  struct Case {
    DenseShape shape;
    uint64_t floats;
  };
  const Case cases[] = {
      {{415, 1024, 3, 32, false}, 2'564'128},  // the card player's usual size
      {{415, 1024, 3, 32, true}, 2'564'128 + 1025},
      {{330, 512, 2, 96, false}, 483'424},  // a belief network with three classes
      {{108, 256, 2, 43, false}, 256 * 111 + 256 * 259 + 43 * 256 + 43},
      // The largest hidden size: the count needs more than 32 bits.
      {{415, 65535, 3, 32, true}, 415ull * 65535 + 2ull * 65535 * 65535 + 42ull * 65535 + 33},
  };
  for (const Case& c : cases) EXPECT_EQ(dense_float_count(c.shape), c.floats);
}

TEST(Dense, BestActionIsTheFirstStrictlyGreatestLegalValue) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float values[6] = {1.0f, 5.0f, 5.0f, -2.0f, nan, 9.0f};
  // What a pass that overflowed gives: infinities of both signs and NaN.
  const float overflowed[6] = {nan, -inf, nan, inf, inf, -inf};
  struct Case {
    const float* values;
    uint64_t legal;
    int best;
    int listed;
  };
  const Case cases[] = {
      {values, 0b111111, 5, 6},         // all legal
      {values, 0b011111, 1, 5},         // a tie goes to the lower index; NaN never wins
      {values, 0b001000, 3, 1},         // a single negative value still wins
      {values, 0b010000, 4, 1},         // NaN alone: still the one legal action
      {values, 0, 0, 0},                // no legal action
      {values, 0b1100000001ull, 0, 1},  // indices past the outputs are ignored
      {overflowed, 0b000101, 0, 2},     // nothing but NaN: the first legal action
      {overflowed, 0b100110, 1, 3},     // minus infinity beats NaN
      {overflowed, 0b111111, 3, 6},     // the first plus infinity wins
  };
  for (const Case& c : cases) {
    const ScoredActions scored = select_best_action(c.values, 6, c.legal);
    EXPECT_EQ(scored.best, c.best) << c.legal;
    ASSERT_EQ(scored.count, c.listed) << c.legal;
    for (int k = 1; k < scored.count; ++k) EXPECT_LT(scored.actions[k - 1], scored.actions[k]);
  }
}

TEST(WeightFile, ReadsRegularFilesInFileOrderAndRefusesTheRest) {
  test::TempDir dir;
  const std::vector<float> values = {1.5f, -0.0f, 3e-38f, -3.4e38f};
  test::write_floats(dir.file("four"), values);
  const unsigned char bytes[9] = {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 7};  // 1.0, 2.0, one more
  test::write_bytes(dir.file("nine"), bytes, 9);
  test::write_bytes(dir.file("empty"), bytes, 0);
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);

  // Reads what the check accepts; the check sees the float count before a byte is read.
  const auto at_most = [](uint64_t max) {
    return
        [max](uint64_t n) { return n <= max ? std::string() : "too many: " + std::to_string(n); };
  };
  const WeightFile four = read_weight_file(dir.file("four"), at_most(4));
  EXPECT_EQ(four.error, "");
  ASSERT_EQ(four.floats.size(), 4u);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(std::bit_cast<uint32_t>(four.floats[i]), std::bit_cast<uint32_t>(values[i]));
  test::write_bytes(dir.file("eight"), bytes, 8);
  const WeightFile eight = read_weight_file(dir.file("eight"), at_most(2));
  EXPECT_EQ(std::vector<float>(eight.floats.begin(), eight.floats.end()),
            (std::vector<float>{1.0f, 2.0f}));
  const WeightFile empty = read_weight_file(dir.file("empty"), at_most(10));
  EXPECT_EQ(empty.error, "");
  EXPECT_TRUE(empty.floats.empty());

  struct Refused {
    std::string name;
    uint64_t max_floats;
    std::string error;
  };
  const Refused refused[] = {
      {"missing", 10, std::strerror(ENOENT)},
      {"nine", 1, "weight file size not a multiple of 4"},  // before the check
      {"four", 3, "too many: 4"},
      {"fifo", 10, "not a regular file"},  // returns at once although no one writes
      {"", 10, std::strerror(ENOENT)},
  };
  for (const Refused& r : refused) {
    const WeightFile file =
        read_weight_file(r.name.empty() ? "" : dir.file(r.name), at_most(r.max_floats));
    EXPECT_EQ(file.error, r.error) << r.name;
    EXPECT_TRUE(file.floats.empty());
  }
  EXPECT_EQ(read_weight_file(dir.file(""), at_most(10)).error,
            "not a regular file");  // a directory

  // A NaN or an infinity anywhere refuses the file, naming the first.
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> non_finite[] = {{1.0f, 2.0f, nan, inf}, {-inf}, {0.0f, inf}};
  const std::string messages[] = {
      "float 2 of the weight file is NaN; every weight must be finite",
      "float 0 of the weight file is infinite; every weight must be finite",
      "float 1 of the weight file is infinite; every weight must be finite"};
  for (int k = 0; k < 3; ++k) {
    test::write_floats(dir.file("bad"), non_finite[k]);
    const WeightFile file = read_weight_file(dir.file("bad"), at_most(10));
    EXPECT_EQ(file.error, messages[k]);
    EXPECT_TRUE(file.floats.empty());
  }
}

}  // namespace
}  // namespace mirtal
