// Sizing and resampling: ComputeSize, the small bitmap helpers, the kernels, the filtered
// resampler and the plain stretch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ImagingTestSupport.h"
#include "imaging/bitmapstuff.h"
#include "imaging/resample.h"
#include "platform/errors.h"

namespace kadrio {
namespace {

QImage Sized(int w, int h) { return test::FlatPicture(w, h, 1, 2, 3); }

// --- ComputeSize ------------------------------------------------------------------------

TEST(ComputeSize, Modes) {
  struct Case {
    int w, h;
    uint8_t mode;
    int32_t value;
    TRect expected;
  };
  const std::vector<Case> cases = {
      {300, 400, 2, 413, Rect(0, 0, 310, 413)},      // 309.75 rounds to 310
      {200, 200, 2, 150, Rect(0, 0, 150, 150)},      // a square counts as wide
      {400, 300, 2, 413, Rect(0, 0, 413, 310)},      // wide: the width is fixed
      {101, 51, 3, 50, Rect(0, 0, 51, 26)},          // 50.5 and 25.5 round away from zero
      {2, 1, 0, 1, Rect(0, 0, 1, 1)},                // 0.5 rounds up
      {640, 480, 1, 240, Rect(0, 0, 320, 240)},
      {640, 480, 0, 320, Rect(0, 0, 320, 240)},
      {640, 480, 2, 0, Rect(0, 0, 0, 0)},            // a configured size of 0
      {640, 480, 3, 100, Rect(0, 0, 640, 480)},
      {640, 480, 2, -10, Rect(0, 0, -10, -8)},       // -7.5 rounds away from zero
      {0, 0, 2, 300, Rect(0, 0, 300, -1)},           // MulDiv by 0 gives -1, passed on
      {0, 0, 1, 300, Rect(0, 0, -1, 300)},
      {640, 480, 3, 2147483647, Rect(0, 0, -1, -1)}, // the quotient does not fit: -1
  };
  for (const Case& c : cases) {
    const QImage g = c.w > 0 ? Sized(c.w, c.h) : QImage();
    TRect r = Rect(7, 7, 7, 7);
    ComputeSize(&g, c.mode, c.value, r);
    EXPECT_EQ(r, c.expected) << c.w << "x" << c.h << " mode " << int{c.mode} << " value " << c.value;
  }
}

TEST(ComputeSize, OtherModesLeaveTheRectangle) {
  const QImage g = Sized(640, 480);
  for (int mode : {4, 5, 100, 255}) {
    TRect r = Rect(1, 2, 3, 4);
    ComputeSize(&g, static_cast<uint8_t>(mode), 100, r);
    EXPECT_EQ(r, Rect(1, 2, 3, 4)) << mode;
  }
}

TEST(ComputeSize, NoGraphicIsRefused) {
  TRect r = Rect(1, 2, 3, 4);
  EXPECT_THROW(ComputeSize(nullptr, 2, 100, r), AssertionError);
  EXPECT_EQ(r, Rect(1, 2, 3, 4));
}

TEST(GraphicRect, SizeOrNothing) {
  TRect r = Rect(5, 6, 7, 8);
  GraphicRect(nullptr, r);
  EXPECT_EQ(r, Rect(5, 6, 7, 8));
  const QImage g = Sized(12, 34);
  GraphicRect(&g, r);
  EXPECT_EQ(r, Rect(0, 0, 12, 34));
}

// --- NewBitmap24 and FillBitmap ---------------------------------------------------------

TEST(NewBitmap24, FillOrNoFill) {
  const QImage plain = NewBitmap24(5, 3, -1);
  ASSERT_EQ(plain.size(), QSize(5, 3));
  EXPECT_EQ(plain.format(), QImage::Format_BGR888);
  EXPECT_EQ(plain.bytesPerLine(), 16);
  for (int c = 0; c < 3; ++c)
    for (int v : test::Channel(plain, c)) EXPECT_EQ(v, 0);  // a new bitmap is black

  const QImage filled = NewBitmap24(5, 3, 0x00336699);  // red 0x99, green 0x66, blue 0x33
  for (int v : test::Channel(filled, 0)) EXPECT_EQ(v, 0x33);
  for (int v : test::Channel(filled, 1)) EXPECT_EQ(v, 0x66);
  for (int v : test::Channel(filled, 2)) EXPECT_EQ(v, 0x99);

  EXPECT_TRUE(NewBitmap24(0, 3, 0).isNull());
  EXPECT_TRUE(NewBitmap24(3, 0, 0).isNull());
  EXPECT_TRUE(NewBitmap24(-1, 3, -1).isNull());
}

TEST(FillBitmap, ColourAndNoBitmap) {
  FillBitmap(nullptr, 0x123456);  // nothing to do, no failure
  QImage img = NewBitmap24(2, 2, -1);
  FillBitmap(&img, 0x000000FF);
  EXPECT_EQ(test::Channel(img, 2), (std::vector<int>{255, 255, 255, 255}));
  EXPECT_EQ(test::Channel(img, 0), (std::vector<int>{0, 0, 0, 0}));
  QImage rgb32(2, 2, QImage::Format_RGB32);
  FillBitmap(&rgb32, 0x0000FF00);
  EXPECT_EQ(rgb32.pixel(1, 1), qRgb(0, 255, 0));
}

// --- Kernels ----------------------------------------------------------------------------

TEST(Kernels, ValuesAndRadii) {
  struct Case {
    int filter;
    double x, value;
  };
  const double pi = 3.14159265358979323846;
  const std::vector<Case> cases = {
      {0, 0.0, 1.0},     {0, 0.5, 1.0},      {0, -0.5, 0.0},     {0, 0.51, 0.0},      {0, -0.49, 1.0},
      {1, 0.0, 1.0},     {1, 0.25, 0.75},    {1, -0.5, 0.5},     {1, 1.0, 0.0},
      {2, 0.0, 1.0},     {2, 0.5, 0.5},      {2, -0.25, 0.84375}, {2, 1.0, 0.0},
      {3, 0.0, 0.75},    {3, 0.5, 0.5},      {3, 1.0, 0.125},    {3, -1.4, 0.005},    {3, 1.5, 0.0},
      {4, 0.0, 2.0 / 3}, {4, 1.0, 1.0 / 6},  {4, -1.5, 0.125 / 6}, {4, 2.0, 0.0},
      {5, 0.0, 1.0},     {5, 1.0, 0.0},      {5, 2.0, 0.0},      {5, 3.0, 0.0},
      {5, 0.5, (std::sin(pi / 2) / (pi / 2)) * (std::sin(pi / 6) / (pi / 6))},
      {5, -1.5, (std::sin(1.5 * pi) / (1.5 * pi)) * (std::sin(pi / 2) / (pi / 2))},
      {6, 0.0, 16.0 / 18}, {6, 1.0, 1.0 / 18}, {6, -1.5, -0.0347222222222222}, {6, 2.0, 0.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(KernelValue(c.filter, c.x), c.value, 1e-12) << c.filter << " at " << c.x;
  const double radii[] = {0.5, 1.0, 1.0, 1.5, 2.0, 3.0, 2.0};
  for (int f = 0; f < kKernelCount; ++f) {
    EXPECT_EQ(KernelRadius(f), radii[f]);
    // Nothing at or beyond the radius (the box's closed end aside).
    for (double x = radii[f] + 1e-9; x < radii[f] + 3; x += 0.1) {
      EXPECT_EQ(KernelValue(f, x), 0.0) << f;
      EXPECT_EQ(KernelValue(f, -x), 0.0) << f;
    }
  }
  EXPECT_THROW(KernelValue(7, 0.0), AssertionError);
}

// --- The filtered resampler ---------------------------------------------------------------

QImage Resampled(const QImage& source, int w, int h, int filter) {
  QImage g = source;
  ResampleGraphic(&g, w, h, static_cast<uint8_t>(filter));
  return g;
}

TEST(Resample, FlatColourStaysFlatForEveryKernel) {
  const QImage flat = test::FlatPicture(37, 23, 17, 128, 250);
  const std::vector<QSize> sizes = {{91, 11}, {5, 60}, {37, 7}, {12, 23}, {1, 1}, {200, 150}, {36, 22}};
  for (int f = 0; f < 8; ++f)
    for (QSize s : sizes) {
      const QImage out = Resampled(flat, s.width(), s.height(), f);
      ASSERT_EQ(out.size(), s);
      for (int v : test::Channel(out, 0)) ASSERT_EQ(v, 17) << f << " " << s.width() << "x" << s.height();
      for (int v : test::Channel(out, 1)) ASSERT_EQ(v, 128) << f;
      for (int v : test::Channel(out, 2)) ASSERT_EQ(v, 250) << f;
    }
}

// Worked out by hand: output centre c = (i + 0.5) * src / dst - 0.5, triangle weights
// 1 - |c - j|, taps beyond the edge on the edge pixel, 14-bit weights rounded.
TEST(Resample, StepEdgeEnlargedWithTriangle) {
  // Row [0, 255] to four: centres -0.25, 0.25, 0.75, 1.25 give 0, 0.25, 0.75, 1 of 255.
  const QImage row = test::GreyPicture(2, 1, {0, 255});
  EXPECT_EQ(test::Channel(Resampled(row, 4, 1, 1), 1), (std::vector<int>{0, 64, 191, 255}));
  // The same through the vertical pass.
  const QImage column = test::GreyPicture(1, 2, {0, 255});
  EXPECT_EQ(test::Channel(Resampled(column, 1, 4, 1), 1), (std::vector<int>{0, 64, 191, 255}));
  // Both passes: a 2 x 2 picture, bright on the right.
  const QImage square = test::GreyPicture(2, 2, {0, 255, 0, 255});
  const auto both = test::Channel(Resampled(square, 4, 4, 1), 0);
  for (int y = 0; y < 4; ++y)
    EXPECT_EQ(std::vector<int>(both.begin() + 4 * y, both.begin() + 4 * y + 4), (std::vector<int>{0, 64, 191, 255}));
}

TEST(Resample, ReductionWidensTheKernel) {
  // Box halved: each output averages two pixels.
  EXPECT_EQ(test::Channel(Resampled(test::GreyPicture(4, 1, {10, 20, 30, 50}), 2, 1, 0), 0),
            (std::vector<int>{15, 40}));
  // Triangle halved covers two source pixels either side: weights 1/8, 3/8, 3/8, 1/8 around
  // centres 0.5 and 2.5, the outer one folding onto the edge pixel.
  EXPECT_EQ(test::Channel(Resampled(test::GreyPicture(4, 1, {0, 0, 255, 255}), 2, 1, 1), 0),
            (std::vector<int>{32, 223}));
  // Box to a third.
  EXPECT_EQ(test::Channel(Resampled(test::GreyPicture(1, 6, {0, 30, 60, 90, 120, 150}), 1, 2, 0), 0),
            (std::vector<int>{30, 120}));
}

// A single bright pixel: how far its influence reaches.
TEST(Resample, SinglePixelReach) {
  std::vector<int> values(20, 0);
  values[10] = 255;
  const QImage dot = test::GreyPicture(20, 1, values);
  // Doubled with the triangle: centres 9.25, 9.75, 10.25, 10.75 lie within 1 of pixel 10.
  std::vector<int> doubled(40, 0);
  doubled[19] = 64;
  doubled[20] = 191;
  doubled[21] = 191;
  doubled[22] = 64;
  EXPECT_EQ(test::Channel(Resampled(dot, 40, 1, 1), 2), doubled);
  // Halved with the triangle: the kernel reaches 2 source pixels, so outputs 4 (centre 8.5)
  // and 5 (centre 10.5) see the pixel, with weights 1/8 and 3/8.
  std::vector<int> halved(10, 0);
  halved[4] = 32;
  halved[5] = 96;
  EXPECT_EQ(test::Channel(Resampled(dot, 10, 1, 1), 2), halved);
  // Doubled with the box: nearest pixel, twice.
  std::vector<int> boxed(40, 0);
  boxed[20] = boxed[21] = 255;
  EXPECT_EQ(test::Channel(Resampled(dot, 40, 1, 0), 2), boxed);
}

// For every kernel the taps of an output reach as far as the kernel's support, and no
// further: radius source pixels when enlarging, radius / scale when reducing.
TEST(Resample, WeightsSpanTheSupport) {
  const std::vector<std::pair<int, int>> sizes = {{50, 100}, {50, 150}, {100, 50}, {120, 40}, {100, 37}, {60, 61}};
  for (int f = 0; f < kKernelCount; ++f)
    for (auto [src, dst] : sizes) {
      const auto a = imaging::ComputeAxisWeights(src, dst, f, 0.0);
      const double scale = static_cast<double>(dst) / src;
      const double support = KernelRadius(f) / std::min(1.0, scale);
      double reach = 0.0;
      for (int i = 0; i < dst; ++i) {
        const double c = imaging::SampleCentre(i, src, dst);
        if (c - support < 1 || c + support > src - 2) continue;  // edge outputs fold taps
        int32_t sum = 0;
        for (int t = 0; t < a.count[i]; ++t) {
          const int16_t w = a.weights[static_cast<size_t>(i) * a.stride + t];
          sum += w;
          const double d = std::fabs(c - (a.first[i] + t));
          if (w != 0) {
            EXPECT_LE(d, support + 1e-9) << f << " " << src << "->" << dst << " out " << i;
            reach = std::max(reach, d);
          }
        }
        EXPECT_EQ(sum, imaging::kWeightOne);
      }
      EXPECT_GE(reach, support - 1.0) << f << " " << src << "->" << dst;
    }
  // Lanczos3 enlarging uses six taps, reducing to a third about eighteen.
  EXPECT_EQ(imaging::ComputeAxisWeights(100, 250, 5, 0.0).count[100], 6);
  EXPECT_GE(imaging::ComputeAxisWeights(300, 100, 5, 0.0).count[50], 17);
}

TEST(Resample, ZeroSizes) {
  QImage g = test::NoisePicture(30, 20, 1);
  ResizeToRect(g, Rect(0, 0, 0, 0), 5);
  EXPECT_TRUE(g.isNull());
  EXPECT_EQ(g.width(), 0);
  EXPECT_EQ(g.height(), 0);

  // Empty graphic: ResizeToRect does nothing.
  QImage empty;
  ResizeToRect(empty, Rect(0, 0, 120, 160), 5);
  EXPECT_TRUE(empty.isNull());
  // No graphic: nothing happens.
  ResampleGraphic(nullptr, 10, 10, 5);

  // An empty source computes no pixels; the target keeps its new size (and new bitmap's bytes).
  QImage fromEmpty;
  ResampleGraphic(&fromEmpty, 6, 4, 5);
  ASSERT_EQ(fromEmpty.size(), QSize(6, 4));
  for (int v : test::Channel(fromEmpty, 1)) EXPECT_EQ(v, 0);

  QImage target = NewBitmap24(3, 3, 0x00FFFFFF);
  QImage source;
  Stretch(3, 3, 5, 0.0, source, target);
  for (int v : test::Channel(target, 0)) EXPECT_EQ(v, 255);  // kept as it was
}

TEST(Resample, AnyFormatBecomesTwentyFourBit) {
  QImage argb(64, 48, QImage::Format_ARGB32);
  argb.fill(qRgba(10, 20, 30, 255));
  for (int f = 0; f < 8; ++f) {
    QImage g = argb;
    ResizeToRect(g, Rect(0, 0, 120, 160), static_cast<uint8_t>(f));
    ASSERT_EQ(g.format(), QImage::Format_BGR888) << f;
    ASSERT_EQ(g.size(), QSize(120, 160)) << f;
    const uint8_t* p = g.constScanLine(80) + 3 * 60;
    EXPECT_EQ(p[0], 30) << f;
    EXPECT_EQ(p[1], 20) << f;
    EXPECT_EQ(p[2], 10) << f;
  }
  EXPECT_EQ(argb.format(), QImage::Format_ARGB32);  // the other copy is not touched
}

// Kernels 0, 1, 2, 5 (and the plain stretch, 7) copy an axis whose size does not change.
// Bell, B-spline and Mitchell blur at scale 1 and are covered by KernelsThatBlurFilterAnUnchangedAxis.
TEST(Resample, SameSizeCopiesThePicture) {
  const QImage source = test::NoisePicture(13, 9, 4);
  for (int f : {0, 1, 2, 5, 7}) EXPECT_TRUE(test::SamePixels(Resampled(source, 13, 9, f), source)) << f;
}

// The weights at scale 1 decide whether an axis may be skipped: exactly one tap of weight one
// on the same sample for box, triangle, Hermite and Lanczos3; several taps for the others.
TEST(Resample, OnlyIdentityWeightsAtScaleOne) {
  const bool identity[kKernelCount] = {true, true, true, false, false, true, false};
  for (int32_t n : {2, 3, 23, 31, 1000}) {
    for (int f = 0; f < kKernelCount; ++f) {
      const imaging::AxisWeights a = imaging::ComputeAxisWeights(n, n, f, 0.0);
      bool oneTap = true;
      for (int32_t i = 0; i < n; ++i)
        oneTap = oneTap && a.first[i] == i && a.count[i] == 1 && a.weights[static_cast<size_t>(i) * a.stride] == imaging::kWeightOne;
      EXPECT_EQ(oneTap, identity[f]) << n << " filter " << f;
      EXPECT_EQ(imaging::IsIdentity(a), identity[f]) << n << " filter " << f;
    }
  }
  // A single sample has nothing to blend with; different sizes are never the identity.
  for (int f = 0; f < kKernelCount; ++f) {
    EXPECT_TRUE(imaging::IsIdentity(imaging::ComputeAxisWeights(1, 1, f, 0.0))) << f;
    EXPECT_FALSE(imaging::IsIdentity(imaging::ComputeAxisWeights(31, 32, f, 0.0))) << f;
  }
}

// One axis resampled with the given weights, summed exactly as the resampler defines it.
QImage ReferencePass(const QImage& in, const imaging::AxisWeights& a, bool horizontal) {
  const int w = horizontal ? a.dstSize : in.width();
  const int h = horizontal ? in.height() : a.dstSize;
  QImage out(w, h, QImage::Format_BGR888);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const int i = horizontal ? x : y;
        int32_t acc = 0;
        for (int32_t t = 0; t < a.count[i]; ++t) {
          const int s = a.first[i] + t;
          const uint8_t v = horizontal ? in.constScanLine(y)[3 * s + c] : in.constScanLine(s)[3 * x + c];
          acc += a.weights[static_cast<size_t>(i) * a.stride + t] * v;
        }
        const int32_t v = (acc + (1 << (imaging::kWeightBits - 1))) >> imaging::kWeightBits;
        out.scanLine(y)[3 * x + c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
      }
  return out;
}

TEST(Resample, KernelsThatBlurFilterAnUnchangedAxis) {
  const QImage source = test::NoisePicture(31, 23, 6).convertToFormat(QImage::Format_BGR888);
  struct Job {
    int dw, dh;
  };
  // Both sizes kept, only the width changed, only the height changed.
  for (const Job& j : {Job{31, 23}, Job{40, 23}, Job{31, 12}}) {
    for (int f : {3, 4, 6}) {
      const QImage across = ReferencePass(source, imaging::ComputeAxisWeights(31, j.dw, f, 0.0), true);
      const QImage expected = ReferencePass(across, imaging::ComputeAxisWeights(23, j.dh, f, 0.0), false);
      const QImage out = Resampled(source, j.dw, j.dh, f);
      EXPECT_TRUE(test::SamePixels(out, expected)) << j.dw << "x" << j.dh << " filter " << f;
      if (j.dw == 31 && j.dh == 23) {
        EXPECT_FALSE(test::SamePixels(out, source)) << f;
      }
    }
  }
}

TEST(Resample, PlainStretchIsUnfiltered) {
  // Doubling repeats every pixel into a 2 x 2 block.
  const QImage small = test::GreyPicture(2, 2, {10, 20, 30, 40});
  EXPECT_EQ(test::Channel(Resampled(small, 4, 4, 7), 0),
            (std::vector<int>{10, 10, 20, 20, 10, 10, 20, 20, 30, 30, 40, 40, 30, 30, 40, 40}));
  // Halving takes the pixel under each output centre (source columns 1 and 3), no mean.
  EXPECT_EQ(test::Channel(Resampled(test::GreyPicture(4, 1, {10, 20, 30, 50}), 2, 1, 7), 0),
            (std::vector<int>{20, 50}));
  // Every output byte is a byte of the source.
  const QImage noise = test::NoisePicture(17, 13, 9);
  const QImage out = Resampled(noise, 40, 5, 7);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 40; ++x) {
      const int sx = (2 * x + 1) * 17 / 80, sy = (2 * y + 1) * 13 / 10;
      EXPECT_EQ(std::memcmp(out.constScanLine(y) + 3 * x, noise.constScanLine(sy) + 3 * sx, 3), 0);
    }
}

TEST(Resample, BadFilterIndexIsRefusedAndThePictureKept) {
  QImage g = test::NoisePicture(8, 8, 2);
  const QImage before = g.copy();
  EXPECT_THROW(ResampleGraphic(&g, 4, 4, 8), AssertionError);
  EXPECT_TRUE(test::SamePixels(g, before));
}

// The vector loops and the threads give the bytes of the plain loops on one thread, for
// every kernel, enlarging and reducing, including narrow pictures whose rows end near the end
// of the pixel buffer.
TEST(Resample, FastPathsEqualThePlainLoops) {
  struct Job {
    int sw, sh, dw, dh;
  };
  const std::vector<Job> jobs = {{1, 1, 7, 5},    {2, 3, 9, 1},    {3, 5, 1, 11},    {5, 4, 13, 9},
                                 {31, 17, 8, 40}, {33, 9, 33, 20}, {40, 30, 17, 30}, {1531, 1021, 613, 419},
                                 {362, 466, 413, 531}};
  for (const Job& j : jobs) {
    const QImage source = j.sw > 100 ? test::PhotoLikePicture(j.sw, j.sh) : test::NoisePicture(j.sw, j.sh, 11);
    for (int f = 0; f < kKernelCount; ++f) {
      if (j.sw > 1000 && f != 5 && f != 0) continue;  // the large picture: two kernels suffice
      QImage reference = source;
      {
        test::TuningScope t(1, false);
        ResampleGraphic(&reference, j.dw, j.dh, static_cast<uint8_t>(f));
      }
      for (auto [threads, simd] : {std::pair{1, true}, std::pair{2, true}, std::pair{3, false}, std::pair{0, true}}) {
        test::TuningScope t(threads, simd);
        QImage out = source;
        ResampleGraphic(&out, j.dw, j.dh, static_cast<uint8_t>(f));
        EXPECT_TRUE(test::SamePixels(out, reference))
            << j.sw << "x" << j.sh << "->" << j.dw << "x" << j.dh << " filter " << f << " threads " << threads
            << " simd " << simd;
      }
    }
  }
}

// A Lanczos reduction of a smooth ramp keeps it a ramp: a sanity check on geometry.
TEST(Resample, RampStaysARamp) {
  std::vector<int> ramp(200);
  for (int i = 0; i < 200; ++i) ramp[static_cast<size_t>(i)] = i;
  const auto out = test::Channel(Resampled(test::GreyPicture(200, 1, ramp), 20, 1, 5), 0);
  // Output i is centred on source position 10 i + 4.5.
  for (int i = 2; i < 18; ++i) EXPECT_NEAR(out[static_cast<size_t>(i)], 10 * i + 4.5, 0.51) << i;
}

}  // namespace
}  // namespace kadrio
