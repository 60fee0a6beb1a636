#pragma once
// Splitting pixel work over the processors the process may use.
//
// The imaging routines cut a picture into bands of whole rows; the bands run on one pool of
// threads shared by the whole process (so a batch making several photos at once shares it
// too), sized from the processors the process may run on (its affinity, as taskset or a
// container's cpuset sets it), never from the machine's core count. Every output byte is
// computed by the same code whichever band it falls in, so the result does not depend on the
// number of threads.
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

// Knobs for tests and benchmarks. threads: 0 = automatic (as many bands as processors allowed
// for large jobs, one for small ones), n >= 1 = exactly n bands whatever the size (the pool
// runs them on as many threads as it has). simd: false forces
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
// one item (bytes touched, or multiply-adds) used to decide whether threads pay off. The
// calling thread runs bands too, so a call from inside a band, or while the pool is busy with
// another photo's bands, still finishes. An exception from a band reaches the caller after
// every band has finished.
void ParallelFor(int32_t count, int64_t workPerItem, const std::function<void(int32_t, int32_t)>& body);

}  // namespace kadrio::imaging
