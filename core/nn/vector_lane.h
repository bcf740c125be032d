// One vector register of floats at the widest width the translation unit targets (AVX-512 16
// floats, AVX 8, SSE or NEON 4), so that a value of this type lives in one register: a wider type
// than the target's registers is split by the compiler and spills its parts through the stack.
// Each dense kernel's file is compiled for its own width, so kLane differs between them.
#pragma once

namespace mirtal {

#if defined(__AVX512F__)
constexpr int kLane = 16;
#elif defined(__AVX__)
constexpr int kLane = 8;
#else
constexpr int kLane = 4;
#endif
using Lane = float __attribute__((vector_size(kLane * sizeof(float))));

}  // namespace mirtal
