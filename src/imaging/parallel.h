#pragma once
// Splitting pixel work over the machine's cores.
//
// The imaging routines cut a picture into bands of whole rows and hand each band to its own
// thread; every output byte is computed by the same code whichever band it falls in, so the
// result does not depend on the number of threads.
#include <cstdint>
#include <functional>

// Whether the x86 vector code is compiled in (chosen at run time by SimdAllowed/Avx2Allowed).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KADRIO_X86_SIMD 1
#include <immintrin.h>
#else
#define KADRIO_X86_SIMD 0
#endif

namespace kadrio::imaging {

// Knobs for tests and benchmarks. threads: 0 = automatic (all cores for large jobs, one
// thread for small ones), n >= 1 = exactly n bands whatever the size. simd: false forces
// the plain C++ loops so they can be compared with the vector ones.
struct Tuning {
  int threads = 0;
  bool simd = true;
};
Tuning& tuning();

// True when the vector code paths may be used (tuning().simd and the processor has SSE2,
// which every x86-64 processor has).
bool SimdAllowed();
// True when the AVX2 code paths may be used (checked once at run time).
bool Avx2Allowed();

// Runs body(begin, end) over [0, count) in contiguous bands. `workPerItem` is a rough cost of
// one item (bytes touched, or multiply-adds) used to decide whether threads pay off.
void ParallelFor(int32_t count, int64_t workPerItem, const std::function<void(int32_t, int32_t)>& body);

}  // namespace kadrio::imaging
