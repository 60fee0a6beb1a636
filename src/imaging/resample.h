#pragma once
// The filtered resampler behind ResampleGraphic: a separable resampler with seven kernels.
#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

namespace kadrio {

// Kernel indices as ResampleGraphic numbers them: 0 box, 1 triangle, 2 Hermite, 3 Bell,
// 4 B-spline, 5 Lanczos3, 6 Mitchell (B = C = 1/3).
inline constexpr int kKernelCount = 7;

// The kernel's default support radius in source pixels (box 0.5 ... Lanczos3 3).
double KernelRadius(int filter);
// The kernel's value at distance x from the sample centre (0 outside its support).
double KernelValue(int filter, double x);

// Resamples `source` into `target`, which becomes a 24-bit picture of exactly
// newWidth x newHeight. `radius` 0 means the kernel's default radius. The source is converted
// to 24 bits per pixel first (in place). When the source or the target has a zero side no
// pixels are computed: the target keeps its new size (a bitmap that already has that size
// and format is kept as it is, otherwise it is made anew with every byte 0).
// Throws kadrio::AssertionError for a filter index outside 0..6.
void Stretch(int32_t newWidth, int32_t newHeight, int filter, double radius, QImage& source, QImage& target);

// The unfiltered stretch: each target pixel copies the source pixel under its centre.
// `target` becomes a 24-bit newWidth x newHeight picture as in Stretch; `source` is not changed.
void StretchNearest(int32_t newWidth, int32_t newHeight, const QImage& source, QImage& target);

namespace imaging {

// Fixed-point weights are integers that add up to exactly kWeightOne for every output sample,
// so a flat colour stays exactly flat.
inline constexpr int kWeightBits = 14;
inline constexpr int32_t kWeightOne = 1 << kWeightBits;

// The weights of one axis. Output sample i is
//   sum over t < count[i] of weights[i * stride + t] * source[first[i] + t],
// rounded and clamped to 0..255. Entries from count[i] to stride - 1 are 0.
struct AxisWeights {
  int32_t srcSize = 0;
  int32_t dstSize = 0;
  int32_t stride = 0;  // a multiple of 8
  std::vector<int32_t> first;
  std::vector<int32_t> count;
  std::vector<int16_t> weights;
};

// Works out the weights for resampling srcSize samples to dstSize with the given kernel
// (radius 0 = default). Both sizes must be at least 1.
AxisWeights ComputeAxisWeights(int32_t srcSize, int32_t dstSize, int filter, double radius);

// True when the weights copy every sample unchanged: the same size, and each output sample
// one tap of weight kWeightOne on the source sample of the same index. Such a pass is skipped.
bool IsIdentity(const AxisWeights& a);

// Source position, in source pixels, of the centre of output sample i.
double SampleCentre(int32_t i, int32_t srcSize, int32_t dstSize);

// One axis's weights prepared for the vector loops, for resampling rows one at a time with
// the same exact sums as Stretch's horizontal pass. Run reads source pixels first[i] onwards
// of `src` (24-bit, as many as the weights reach) and up to ReadEnd() bytes past `src`; the
// caller pads its rows for that.
class RowResampler {
 public:
  explicit RowResampler(AxisWeights weights);
  ~RowResampler();
  RowResampler(RowResampler&&) noexcept;
  RowResampler& operator=(RowResampler&&) noexcept;
  const AxisWeights& Weights() const;
  int64_t ReadEnd() const;
  void Run(const uint8_t* src, uint8_t* dst) const;

 private:
  struct Plan;
  std::unique_ptr<Plan> plan_;
};

}  // namespace imaging
}  // namespace kadrio
