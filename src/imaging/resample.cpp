// The separable filtered resampler.
//
// Geometry. Output sample i of an axis is centred on source position
//   c = (i + 0.5) * src / dst - 0.5,
// so the first and last output samples sit symmetrically inside the picture. When the axis
// is enlarged the kernel is used as it is; when it is reduced by a factor s = dst / src the
// kernel is stretched to k(x * s), so it covers radius / s source pixels and averages
// everything it passes over.
//
// Edges. Taps that fall outside the picture read the nearest edge pixel (clamp to edge):
// their weight is added to the weight of the first or last pixel. The full kernel is always
// used, so no renormalisation over a truncated kernel is needed, and a flat colour stays flat
// at the edges too.
//
// Arithmetic. Weights are computed in double, then quantised to 14-bit fixed point so that
// each output's weights add up to exactly 1 << 14 (the rounding remainder goes to the largest
// weight). Pixel sums are exact 32-bit integer sums, rounded by adding 1 << 13 before the
// arithmetic shift and clamped to 0..255. Every code path (plain C++, SSE2, SSSE3, AVX2) forms
// the same exact sums, so the bytes do not depend on the path or on the number of threads.
//
// Order. A horizontal pass resamples every source row into an intermediate picture of new
// width x source height, then a vertical pass resamples its columns into the target. A pass
// whose weights copy every sample unchanged (one tap of weight 1 on the same position, as
// box, triangle, Hermite and Lanczos3 give for an unchanged size) is skipped; the blurring
// kernels (Bell, B-spline, Mitchell) filter an axis even when its size does not change.
#include "imaging/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "imaging/bitmapstuff.h"
#include "imaging/parallel.h"
#include "platform/picturememory.h"
#include "platform/errors.h"

namespace kadrio {

namespace {

double Sinc(double x) {
  if (x == 0.0) return 1.0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

double BoxKernel(double x) { return (x > -0.5 && x <= 0.5) ? 1.0 : 0.0; }

double TriangleKernel(double x) {
  x = std::fabs(x);
  return x < 1.0 ? 1.0 - x : 0.0;
}

double HermiteKernel(double x) {
  const double a = std::fabs(x);
  return a < 1.0 ? (2.0 * a - 3.0) * a * a + 1.0 : 0.0;
}

double BellKernel(double x) {
  const double a = std::fabs(x);
  if (a < 0.5) return 0.75 - a * a;
  if (a < 1.5) return 0.5 * (a - 1.5) * (a - 1.5);
  return 0.0;
}

double BSplineKernel(double x) {
  const double a = std::fabs(x);
  if (a < 1.0) return 0.5 * a * a * a - a * a + 2.0 / 3.0;
  if (a < 2.0) {
    const double t = 2.0 - a;
    return t * t * t / 6.0;
  }
  return 0.0;
}

double Lanczos3Kernel(double x) {
  const double a = std::fabs(x);
  return a < 3.0 ? Sinc(a) * Sinc(a / 3.0) : 0.0;
}

double MitchellKernel(double x) {
  const double a = std::fabs(x);
  const double a2 = a * a;
  if (a < 1.0) return (7.0 * a * a2 - 12.0 * a2 + 16.0 / 3.0) / 6.0;
  if (a < 2.0) return (-7.0 / 3.0 * a * a2 + 12.0 * a2 - 20.0 * a + 32.0 / 3.0) / 6.0;
  return 0.0;
}

struct KernelDef {
  double radius;
  double (*fn)(double);
};

constexpr KernelDef kKernels[kKernelCount] = {
    {0.5, BoxKernel},     {1.0, TriangleKernel}, {1.0, HermiteKernel},  {1.5, BellKernel},
    {2.0, BSplineKernel}, {3.0, Lanczos3Kernel}, {2.0, MitchellKernel},
};

void CheckFilter(int filter) {
  if (filter < 0 || filter >= kKernelCount) throw AssertionError("Filter index must be 0..6");
}

constexpr int32_t kRound = 1 << (imaging::kWeightBits - 1);

inline uint8_t Finish(int32_t acc) {
  const int32_t v = (acc + kRound) >> imaging::kWeightBits;
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Makes `target` a 24-bit picture of exactly w x h.
void PrepareTarget(int32_t w, int32_t h, QImage& target) {
  const int32_t tw = std::max(w, 0), th = std::max(h, 0);
  if (target.width() == tw && target.height() == th && (target.isNull() || target.format() == kWorkingFormat))
    return;
  target = NewBitmap24(w, h, -1);
}

// ---------------------------------------------------------------------------------------
// Horizontal pass

// Weights laid out for the vector loops. Taps go in octets of eight; for each octet four
// vectors of eight 16-bit values: taps (0,1), (4,5), (2,3), (6,7), each pair repeated for
// blue, green and red and followed by two zeros. pmaddwd of such a vector with the matching
// pixels [b0 b1 g0 g1 r0 r1 0 0] gives [b, g, r, 0] partial sums.
struct HorizontalPlan {
  const imaging::AxisWeights* axis = nullptr;
  int32_t octetStride = 0;          // octets stored per output sample
  std::vector<int32_t> octets;      // octets used per output sample
  std::vector<int16_t> expanded;    // dstSize * octetStride * 32 values
  int64_t readEnd = 0;              // bytes a row read may reach past the row start
};

HorizontalPlan MakeHorizontalPlan(const imaging::AxisWeights& a) {
  HorizontalPlan p;
  p.axis = &a;
  p.octetStride = a.stride / 8;
  p.octets.resize(static_cast<size_t>(a.dstSize));
  p.expanded.assign(static_cast<size_t>(a.dstSize) * p.octetStride * 32, 0);
  for (int32_t i = 0; i < a.dstSize; ++i) {
    const int32_t oct = (a.count[i] + 7) / 8;
    p.octets[i] = oct;
    const int16_t* w = &a.weights[static_cast<size_t>(i) * a.stride];
    int16_t* e = &p.expanded[static_cast<size_t>(i) * p.octetStride * 32];
    for (int32_t o = 0; o < oct; ++o, w += 8, e += 32) {
      static constexpr int kPairs[4] = {0, 4, 2, 6};
      for (int v = 0; v < 4; ++v) {
        const int t = kPairs[v];
        for (int c = 0; c < 3; ++c) {
          e[v * 8 + c * 2] = w[t];
          e[v * 8 + c * 2 + 1] = w[t + 1];
        }
      }
    }
    // Octet o reads 16 bytes at pixel first + 8o and 16 bytes at pixel first + 8o + 4.
    p.readEnd = std::max<int64_t>(p.readEnd, 3 * int64_t{a.first[i]} + 24 * int64_t{oct} + 4);
  }
  return p;
}

void HorizontalRowScalar(const uint8_t* src, uint8_t* dst, const imaging::AxisWeights& a) {
  for (int32_t i = 0; i < a.dstSize; ++i) {
    const int16_t* w = &a.weights[static_cast<size_t>(i) * a.stride];
    const uint8_t* s = src + 3 * static_cast<ptrdiff_t>(a.first[i]);
    int32_t b = 0, g = 0, r = 0;
    for (int32_t t = 0; t < a.count[i]; ++t, s += 3) {
      b += w[t] * s[0];
      g += w[t] * s[1];
      r += w[t] * s[2];
    }
    dst[3 * i] = Finish(b);
    dst[3 * i + 1] = Finish(g);
    dst[3 * i + 2] = Finish(r);
  }
}

#if KADRIO_X86_SIMD
__attribute__((target("ssse3"))) void HorizontalRowSsse3(const uint8_t* src, uint8_t* dst,
                                                        const HorizontalPlan& p) {
  const __m128i shufLo = _mm_setr_epi8(0, -128, 3, -128, 1, -128, 4, -128, 2, -128, 5, -128, -128, -128, -128, -128);
  const __m128i shufHi = _mm_setr_epi8(6, -128, 9, -128, 7, -128, 10, -128, 8, -128, 11, -128, -128, -128, -128, -128);
  const __m128i round = _mm_set1_epi32(kRound);
  const imaging::AxisWeights& a = *p.axis;
  for (int32_t i = 0; i < a.dstSize; ++i) {
    const uint8_t* s = src + 3 * static_cast<ptrdiff_t>(a.first[i]);
    const __m128i* w = reinterpret_cast<const __m128i*>(&p.expanded[static_cast<size_t>(i) * p.octetStride * 32]);
    __m128i acc = _mm_setzero_si128();
    for (int32_t o = 0; o < p.octets[i]; ++o, s += 24, w += 4) {
      const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
      const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 12));
      acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_shuffle_epi8(v0, shufLo), _mm_loadu_si128(w)));
      acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_shuffle_epi8(v0, shufHi), _mm_loadu_si128(w + 2)));
      acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_shuffle_epi8(v1, shufLo), _mm_loadu_si128(w + 1)));
      acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_shuffle_epi8(v1, shufHi), _mm_loadu_si128(w + 3)));
    }
    acc = _mm_srai_epi32(_mm_add_epi32(acc, round), imaging::kWeightBits);
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(acc, acc), acc);
    const uint32_t bgr = static_cast<uint32_t>(_mm_cvtsi128_si32(packed));
    std::memcpy(dst + 3 * static_cast<ptrdiff_t>(i), &bgr, 3);
  }
}

__attribute__((target("avx2"))) void HorizontalRowAvx2(const uint8_t* src, uint8_t* dst, const HorizontalPlan& p) {
  const __m256i shufLo = _mm256_setr_epi8(0, -128, 3, -128, 1, -128, 4, -128, 2, -128, 5, -128, -128, -128, -128, -128,
                                          0, -128, 3, -128, 1, -128, 4, -128, 2, -128, 5, -128, -128, -128, -128, -128);
  const __m256i shufHi = _mm256_setr_epi8(6, -128, 9, -128, 7, -128, 10, -128, 8, -128, 11, -128, -128, -128, -128, -128,
                                          6, -128, 9, -128, 7, -128, 10, -128, 8, -128, 11, -128, -128, -128, -128, -128);
  const __m128i round = _mm_set1_epi32(kRound);
  const imaging::AxisWeights& a = *p.axis;
  for (int32_t i = 0; i < a.dstSize; ++i) {
    const uint8_t* s = src + 3 * static_cast<ptrdiff_t>(a.first[i]);
    const __m256i* w = reinterpret_cast<const __m256i*>(&p.expanded[static_cast<size_t>(i) * p.octetStride * 32]);
    __m256i acc0 = _mm256_setzero_si256();
    __m256i acc1 = _mm256_setzero_si256();
    for (int32_t o = 0; o < p.octets[i]; ++o, s += 24, w += 2) {
      // Lane 0: pixels 0..3 of the octet, lane 1: pixels 4..7.
      const __m256i v = _mm256_inserti128_si256(
          _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 12)), 1);
      acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_shuffle_epi8(v, shufLo), _mm256_loadu_si256(w)));
      acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_shuffle_epi8(v, shufHi), _mm256_loadu_si256(w + 1)));
    }
    const __m256i sum = _mm256_add_epi32(acc0, acc1);
    __m128i acc = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    acc = _mm_srai_epi32(_mm_add_epi32(acc, round), imaging::kWeightBits);
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(acc, acc), acc);
    const uint32_t bgr = static_cast<uint32_t>(_mm_cvtsi128_si32(packed));
    std::memcpy(dst + 3 * static_cast<ptrdiff_t>(i), &bgr, 3);
  }
}

bool Ssse3Supported() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

// Resamples rows [0, rows) of `src` horizontally into `dst`.
void HorizontalPass(const uint8_t* src, ptrdiff_t srcStride, int64_t srcBytes, int32_t rows,
                    const imaging::AxisWeights& a, uint8_t* dst, ptrdiff_t dstStride) {
  enum class Path { Scalar, Ssse3, Avx2 } path = Path::Scalar;
#if KADRIO_X86_SIMD
  if (imaging::Avx2Allowed())
    path = Path::Avx2;
  else if (imaging::SimdAllowed() && Ssse3Supported())
    path = Path::Ssse3;
#endif
  HorizontalPlan plan;
  if (path != Path::Scalar) plan = MakeHorizontalPlan(a);
  const int64_t taps = std::max<int64_t>(1, a.stride);
  imaging::ParallelFor(rows, int64_t{a.dstSize} * taps * 3, [&](int32_t begin, int32_t end) {
    // The vector loops read whole octets, a few bytes past the last tap. A row too close to
    // the end of the source buffer for that is copied into a padded scratch row first.
    std::vector<uint8_t> scratch;
    for (int32_t y = begin; y < end; ++y) {
      const uint8_t* s = src + y * srcStride;
      uint8_t* d = dst + y * dstStride;
#if KADRIO_X86_SIMD
      if (path != Path::Scalar) {
        if (y * srcStride + plan.readEnd > srcBytes) {
          if (scratch.empty()) scratch.assign(static_cast<size_t>(std::max<int64_t>(plan.readEnd, 3 * a.srcSize)), 0);
          std::memcpy(scratch.data(), s, 3 * static_cast<size_t>(a.srcSize));
          s = scratch.data();
        }
        if (path == Path::Avx2)
          HorizontalRowAvx2(s, d, plan);
        else
          HorizontalRowSsse3(s, d, plan);
        continue;
      }
#else
      (void)srcBytes;
#endif
      HorizontalRowScalar(s, d, a);
    }
  });
}

// ---------------------------------------------------------------------------------------
// Vertical pass

// Plain C++ for bytes [from, bytes) of one output row.
void VerticalBytesScalar(const uint8_t* const* rows, const int16_t* w, int32_t count, int32_t from, int32_t bytes,
                         uint8_t* dst, std::vector<int32_t>& acc) {
  if (from >= bytes) return;
  acc.assign(static_cast<size_t>(bytes - from), 0);
  for (int32_t t = 0; t < count; ++t) {
    const int32_t wt = w[t];
    const uint8_t* r = rows[t] + from;
    for (int32_t x = 0; x < bytes - from; ++x) acc[static_cast<size_t>(x)] += wt * r[x];
  }
  for (int32_t x = from; x < bytes; ++x) dst[x] = Finish(acc[static_cast<size_t>(x - from)]);
}

#if KADRIO_X86_SIMD
// `rows` holds an even number of row pointers, `pairs` one packed (w[2k], w[2k+1]) per pair.
// Does bytes from `from` on in steps of 16 while they fit below `bytes`; returns the first
// byte not done.
int32_t VerticalBytesSse2(const uint8_t* const* rows, const int32_t* pairs, int32_t npairs, int32_t from,
                          int32_t bytes, uint8_t* dst) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi32(kRound);
  int32_t x = from;
  for (; x + 16 <= bytes; x += 16) {
    __m128i a0 = zero, a1 = zero, a2 = zero, a3 = zero;
    for (int32_t k = 0; k < npairs; ++k) {
      const __m128i ra = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * k] + x));
      const __m128i rb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * k + 1] + x));
      const __m128i wv = _mm_set1_epi32(pairs[k]);
      const __m128i lo = _mm_unpacklo_epi8(ra, rb);
      const __m128i hi = _mm_unpackhi_epi8(ra, rb);
      a0 = _mm_add_epi32(a0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), wv));
      a1 = _mm_add_epi32(a1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), wv));
      a2 = _mm_add_epi32(a2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), wv));
      a3 = _mm_add_epi32(a3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), wv));
    }
    a0 = _mm_srai_epi32(_mm_add_epi32(a0, round), imaging::kWeightBits);
    a1 = _mm_srai_epi32(_mm_add_epi32(a1, round), imaging::kWeightBits);
    a2 = _mm_srai_epi32(_mm_add_epi32(a2, round), imaging::kWeightBits);
    a3 = _mm_srai_epi32(_mm_add_epi32(a3, round), imaging::kWeightBits);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x),
                     _mm_packus_epi16(_mm_packs_epi32(a0, a1), _mm_packs_epi32(a2, a3)));
  }
  return x;
}

// As VerticalBytesSse2, 32 bytes at a time. The unpacks and packs work within 128-bit lanes,
// and the packs undo the unpacks' order, so the bytes come out in place.
__attribute__((target("avx2"))) int32_t VerticalBytesAvx2(const uint8_t* const* rows, const int32_t* pairs,
                                                         int32_t npairs, int32_t from, int32_t bytes,
                                                         uint8_t* dst) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i round = _mm256_set1_epi32(kRound);
  int32_t x = from;
  for (; x + 32 <= bytes; x += 32) {
    __m256i a0 = zero, a1 = zero, a2 = zero, a3 = zero;
    for (int32_t k = 0; k < npairs; ++k) {
      const __m256i ra = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2 * k] + x));
      const __m256i rb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2 * k + 1] + x));
      const __m256i wv = _mm256_set1_epi32(pairs[k]);
      const __m256i lo = _mm256_unpacklo_epi8(ra, rb);
      const __m256i hi = _mm256_unpackhi_epi8(ra, rb);
      a0 = _mm256_add_epi32(a0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), wv));
      a1 = _mm256_add_epi32(a1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), wv));
      a2 = _mm256_add_epi32(a2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), wv));
      a3 = _mm256_add_epi32(a3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), wv));
    }
    a0 = _mm256_srai_epi32(_mm256_add_epi32(a0, round), imaging::kWeightBits);
    a1 = _mm256_srai_epi32(_mm256_add_epi32(a1, round), imaging::kWeightBits);
    a2 = _mm256_srai_epi32(_mm256_add_epi32(a2, round), imaging::kWeightBits);
    a3 = _mm256_srai_epi32(_mm256_add_epi32(a3, round), imaging::kWeightBits);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x),
                        _mm256_packus_epi16(_mm256_packs_epi32(a0, a1), _mm256_packs_epi32(a2, a3)));
  }
  return x;
}
#endif

void VerticalPass(const uint8_t* src, ptrdiff_t srcStride, int32_t rowBytes, const imaging::AxisWeights& a,
                  uint8_t* dst, ptrdiff_t dstStride) {
  const bool simd = imaging::SimdAllowed();
  const bool avx2 = imaging::Avx2Allowed();
  imaging::ParallelFor(a.dstSize, int64_t{rowBytes} * std::max(1, a.stride), [&](int32_t begin, int32_t end) {
    std::vector<const uint8_t*> rows(static_cast<size_t>(a.stride) + 2);
    std::vector<int32_t> pairs(static_cast<size_t>(a.stride) / 2 + 1);
    std::vector<int32_t> acc;
    for (int32_t y = begin; y < end; ++y) {
      const int32_t count = a.count[y];
      const int16_t* w = &a.weights[static_cast<size_t>(y) * a.stride];
      for (int32_t t = 0; t < count; ++t) rows[static_cast<size_t>(t)] = src + (a.first[y] + t) * srcStride;
      // An odd tap count gets a partner with weight 0 that reads a row already in use.
      rows[static_cast<size_t>(count)] = rows[static_cast<size_t>(count - 1)];
      uint8_t* d = dst + y * dstStride;
      int32_t done = 0;
#if KADRIO_X86_SIMD
      if (simd) {
        const int32_t npairs = (count + 1) / 2;
        for (int32_t k = 0; k < npairs; ++k) {
          const int32_t w0 = w[2 * k];
          const int32_t w1 = (2 * k + 1 < count) ? w[2 * k + 1] : 0;
          pairs[static_cast<size_t>(k)] =
              static_cast<int32_t>((static_cast<uint32_t>(w0) & 0xFFFFu) | (static_cast<uint32_t>(w1) << 16));
        }
        if (avx2) done = VerticalBytesAvx2(rows.data(), pairs.data(), npairs, done, rowBytes, d);
        done = VerticalBytesSse2(rows.data(), pairs.data(), npairs, done, rowBytes, d);
        VerticalBytesScalar(rows.data(), w, count, done, rowBytes, d, acc);
        continue;
      }
#else
      (void)simd;
      (void)avx2;
#endif
      VerticalBytesScalar(rows.data(), w, count, done, rowBytes, d, acc);
    }
  });
}

}  // namespace

double KernelRadius(int filter) {
  CheckFilter(filter);
  return kKernels[filter].radius;
}

double KernelValue(int filter, double x) {
  CheckFilter(filter);
  return kKernels[filter].fn(x);
}

namespace imaging {

double SampleCentre(int32_t i, int32_t srcSize, int32_t dstSize) {
  return (static_cast<double>(i) + 0.5) * static_cast<double>(srcSize) / static_cast<double>(dstSize) - 0.5;
}

AxisWeights ComputeAxisWeights(int32_t srcSize, int32_t dstSize, int filter, double radius) {
  CheckFilter(filter);
  if (srcSize < 1 || dstSize < 1) throw AssertionError("Resampling needs sizes of at least 1");
  if (!(radius > 0.0)) radius = kKernels[filter].radius;
  const auto kernel = kKernels[filter].fn;
  const double scale = static_cast<double>(dstSize) / static_cast<double>(srcSize);
  const double kscale = scale < 1.0 ? scale : 1.0;  // kernel widened by 1 / scale when reducing
  const double support = radius / kscale;

  AxisWeights a;
  a.srcSize = srcSize;
  a.dstSize = dstSize;
  a.first.resize(static_cast<size_t>(dstSize));
  a.count.resize(static_cast<size_t>(dstSize));

  std::vector<std::vector<double>> raw(static_cast<size_t>(dstSize));
  int32_t maxCount = 1;
  for (int32_t i = 0; i < dstSize; ++i) {
    const double centre = SampleCentre(i, srcSize, dstSize);
    const int64_t lo = static_cast<int64_t>(std::floor(centre - support));
    const int64_t hi = static_cast<int64_t>(std::ceil(centre + support));
    // Taps beyond the edges land on the edge pixels.
    const int32_t first = static_cast<int32_t>(std::clamp<int64_t>(lo, 0, srcSize - 1));
    const int32_t last = static_cast<int32_t>(std::clamp<int64_t>(hi, 0, srcSize - 1));
    std::vector<double> w(static_cast<size_t>(last - first + 1), 0.0);
    for (int64_t j = lo; j <= hi; ++j) {
      const double v = kernel((centre - static_cast<double>(j)) * kscale);
      if (v == 0.0) continue;
      w[static_cast<size_t>(std::clamp<int64_t>(j, first, last) - first)] += v;
    }
    double sum = 0.0;
    for (double v : w) sum += v;
    int32_t b = 0, e = static_cast<int32_t>(w.size());
    if (!(sum > 0.0)) {
      // Cannot happen with the kernels above; fall back on the nearest pixel.
      const int32_t n = static_cast<int32_t>(std::clamp<int64_t>(std::llround(centre), first, last));
      std::fill(w.begin(), w.end(), 0.0);
      w[static_cast<size_t>(n - first)] = 1.0;
      sum = 1.0;
    }
    for (double& v : w) v /= sum;
    // Quantise; taps that quantise to 0 at either end are dropped.
    std::vector<double> q(w.size());
    for (size_t t = 0; t < w.size(); ++t) q[t] = static_cast<double>(std::lround(w[t] * kWeightOne));
    while (b < e - 1 && q[static_cast<size_t>(b)] == 0.0) ++b;
    while (e - 1 > b && q[static_cast<size_t>(e - 1)] == 0.0) --e;
    a.first[i] = first + b;
    a.count[i] = e - b;
    raw[static_cast<size_t>(i)].assign(q.begin() + b, q.begin() + e);
    // Keep the unquantised weights' order to place the remainder on the largest one.
    double total = 0.0;
    size_t largest = 0;
    for (size_t t = 0; t < raw[static_cast<size_t>(i)].size(); ++t) {
      total += raw[static_cast<size_t>(i)][t];
      if (w[t + static_cast<size_t>(b)] > w[largest + static_cast<size_t>(b)]) largest = t;
    }
    raw[static_cast<size_t>(i)][largest] += kWeightOne - total;
    maxCount = std::max(maxCount, a.count[i]);
  }
  a.stride = (maxCount + 7) / 8 * 8;
  a.weights.assign(static_cast<size_t>(dstSize) * static_cast<size_t>(a.stride), 0);
  for (int32_t i = 0; i < dstSize; ++i) {
    const auto& r = raw[static_cast<size_t>(i)];
    for (size_t t = 0; t < r.size(); ++t) {
      const double v = std::clamp(r[t], -32768.0, 32767.0);
      a.weights[static_cast<size_t>(i) * a.stride + t] = static_cast<int16_t>(v);
    }
  }
  return a;
}

bool IsIdentity(const AxisWeights& a) {
  if (a.srcSize != a.dstSize) return false;
  for (int32_t i = 0; i < a.dstSize; ++i)
    if (a.first[i] != i || a.count[i] != 1 || a.weights[static_cast<size_t>(i) * a.stride] != kWeightOne) return false;
  return true;
}

struct RowResampler::Plan {
  AxisWeights axis;
  HorizontalPlan vector;
  enum class Path { Scalar, Ssse3, Avx2 } path = Path::Scalar;
};

RowResampler::RowResampler(AxisWeights weights) : plan_(std::make_unique<Plan>()) {
  plan_->axis = std::move(weights);
#if KADRIO_X86_SIMD
  if (Avx2Allowed())
    plan_->path = Plan::Path::Avx2;
  else if (SimdAllowed() && Ssse3Supported())
    plan_->path = Plan::Path::Ssse3;
#endif
  if (plan_->path != Plan::Path::Scalar) plan_->vector = MakeHorizontalPlan(plan_->axis);
}

RowResampler::~RowResampler() = default;
RowResampler::RowResampler(RowResampler&&) noexcept = default;
RowResampler& RowResampler::operator=(RowResampler&&) noexcept = default;

const AxisWeights& RowResampler::Weights() const { return plan_->axis; }

int64_t RowResampler::ReadEnd() const {
  const AxisWeights& a = plan_->axis;
  int64_t end = plan_->vector.readEnd;
  for (int32_t i = 0; i < a.dstSize; ++i) end = std::max<int64_t>(end, 3 * (int64_t{a.first[i]} + a.count[i]));
  return end;
}

void RowResampler::Run(const uint8_t* src, uint8_t* dst) const {
#if KADRIO_X86_SIMD
  if (plan_->path == Plan::Path::Avx2) return HorizontalRowAvx2(src, dst, plan_->vector);
  if (plan_->path == Plan::Path::Ssse3) return HorizontalRowSsse3(src, dst, plan_->vector);
#endif
  HorizontalRowScalar(src, dst, plan_->axis);
}

}  // namespace imaging

void Stretch(int32_t newWidth, int32_t newHeight, int filter, double radius, QImage& source, QImage& target) {
  CheckFilter(filter);
  MakeWorking24(source);
  PrepareTarget(newWidth, newHeight, target);
  const int32_t sw = source.width(), sh = source.height();
  if (sw <= 0 || sh <= 0 || newWidth <= 0 || newHeight <= 0) return;

  const uint8_t* src = source.constBits();
  const ptrdiff_t srcStride = source.bytesPerLine();
  const int64_t srcBytes = source.sizeInBytes();
  uint8_t* dst = target.bits();
  const ptrdiff_t dstStride = target.bytesPerLine();

  const auto h = imaging::ComputeAxisWeights(sw, newWidth, filter, radius);
  const auto v = imaging::ComputeAxisWeights(sh, newHeight, filter, radius);
  const bool keepColumns = imaging::IsIdentity(h);
  const bool keepRows = imaging::IsIdentity(v);
  if (keepColumns && keepRows) {
    for (int32_t y = 0; y < sh; ++y) std::memcpy(dst + y * dstStride, src + y * srcStride, 3 * static_cast<size_t>(sw));
    return;
  }
  if (keepRows) {
    HorizontalPass(src, srcStride, srcBytes, sh, h, dst, dstStride);
    return;
  }
  if (keepColumns) {
    VerticalPass(src, srcStride, 3 * sw, v, dst, dstStride);
    return;
  }
  const ptrdiff_t midStride = (3 * static_cast<ptrdiff_t>(newWidth) + 31) / 32 * 32;
  const kadrio::PixelBuffer mid = kadrio::AllocatePixels(static_cast<size_t>(midStride) * static_cast<size_t>(sh));
  HorizontalPass(src, srcStride, srcBytes, sh, h, mid.get(), midStride);
  VerticalPass(mid.get(), midStride, 3 * newWidth, v, dst, dstStride);
}

void StretchNearest(int32_t newWidth, int32_t newHeight, const QImage& picture, QImage& target) {
  QImage source = picture;  // shares the pixels; a conversion below leaves `picture` as it is
  MakeWorking24(source);
  PrepareTarget(newWidth, newHeight, target);
  const int32_t sw = source.width(), sh = source.height();
  if (sw <= 0 || sh <= 0 || newWidth <= 0 || newHeight <= 0) return;
  // Source column under the centre of each target column: floor((2x + 1) * sw / (2 * nw)).
  std::vector<int32_t> col(static_cast<size_t>(newWidth));
  for (int32_t x = 0; x < newWidth; ++x)
    col[static_cast<size_t>(x)] = static_cast<int32_t>((2 * int64_t{x} + 1) * sw / (2 * int64_t{newWidth}));
  const uint8_t* src = source.constBits();
  const ptrdiff_t srcStride = source.bytesPerLine();
  uint8_t* dst = target.bits();
  const ptrdiff_t dstStride = target.bytesPerLine();
  imaging::ParallelFor(newHeight, int64_t{newWidth} * 3, [&](int32_t begin, int32_t end) {
    for (int32_t y = begin; y < end; ++y) {
      const int32_t sy = static_cast<int32_t>((2 * int64_t{y} + 1) * sh / (2 * int64_t{newHeight}));
      const uint8_t* s = src + sy * srcStride;
      uint8_t* d = dst + y * dstStride;
      for (int32_t x = 0; x < newWidth; ++x) std::memcpy(d + 3 * x, s + 3 * col[static_cast<size_t>(x)], 3);
    }
  });
}

}  // namespace kadrio
