// The five-point sharpen: figures, borders, refusals, factors, and the fast paths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ImagingTestSupport.h"
#include "imaging/bitmapstuff.h"
#include "platform/errors.h"

namespace kadrio {
namespace {

// The filter written out plainly, one channel value at a time, in 64-bit integers.
QImage ReferenceSharpen(const QImage& in, int64_t k, int64_t l) {
  // Starting from a copy gives the border its final bytes, and reading from the input keeps
  // sharpened values out of later sums.
  QImage out = in.copy();
  for (int y = 1; y < in.height() - 1; ++y)
    for (int x = 3; x < 3 * (in.width() - 1); ++x) {
      // x counts colour bytes, so the same channel of the pixels to the left and right is 3 bytes
      // away.
      auto at = [&](int yy, int xx) { return static_cast<int64_t>(in.constScanLine(yy)[xx]); };
      const int64_t c = at(y, x);
      const int64_t s = at(y - 1, x) + at(y, x - 3) + c + at(y, x + 3) + at(y + 1, x);
      // k and l are in units of 1/65536. Each product is rounded by itself, an exact half going
      // down, before the subtraction. For centre 100 and neighbours 110 at alpha 2, s is 540: 200
      // - 108 = 92.
      const int64_t v = ((c * l + 32767) >> 16) - ((k * s + 32767) >> 16);
      out.scanLine(y)[x] = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
    }
  return out;
}

// 3 x 3 grey picture: centre value and the value of its four neighbours (corners 0).
int SharpenCentre(int centre, int neighbours) {
  QImage img = test::GreyPicture(3, 3, {0, neighbours, 0, neighbours, centre, neighbours, 0, neighbours, 0});
  Sharpen(img, 2.0f);
  // Byte 3 of row 1 is the first channel of the middle pixel, the only one with four neighbours.
  return img.constScanLine(1)[3];
}

TEST(Sharpen, Neighbourhoods) {
  EXPECT_EQ(SharpenCentre(200, 100), 255);  // A 400, B 120, 280 limited
  EXPECT_EQ(SharpenCentre(100, 200), 20);   // 200 - 180
  EXPECT_EQ(SharpenCentre(100, 110), 92);   // 200 - 108
}

TEST(Sharpen, FlatColourIsUnchanged) {
  // At alpha 2 the sum is 5c and 5 * 13107 = 65535, just short of 65536. For c = 255 the shortfall
  // is 255/65536, which the rounding removes, so 510 - 255 gives 255 again.
  for (int c = 0; c < 256; ++c) {
    QImage img = test::FlatPicture(5, 4, static_cast<uint8_t>(c), static_cast<uint8_t>(c), static_cast<uint8_t>(c));
    const QImage before = img.copy();
    Sharpen(img, 2.0f);
    EXPECT_TRUE(test::SamePixels(img, before)) << c;
  }
}

TEST(Sharpen, ThreeByThreeChangesOnlyTheCentre) {
  const std::vector<int> v = {10, 20, 30, 40, 50, 60, 70, 80, 90};
  QImage img = test::GreyPicture(3, 3, v);
  Sharpen(img, 2.0f);
  const auto out = test::Channel(img, 1);
  for (int i = 0; i < 9; ++i)
    if (i != 4) {
      EXPECT_EQ(out[static_cast<size_t>(i)], v[static_cast<size_t>(i)]) << i;
    }
  // 2 * 50 - round(0.2 * 250) = 50: a linear ramp has no edge to sharpen.
  EXPECT_EQ(out[4], 50);
}

TEST(Sharpen, BordersAreCopiedAndInteriorFollowsTheFormula) {
  const QImage source = test::NoisePicture(17, 11, 3);
  // Shares its pixels with source until Sharpen writes, so source still holds the input for the
  // comparisons below.
  QImage img = source;
  Sharpen(img, 2.0f);
  for (int x = 0; x < 17 * 3; ++x) {
    EXPECT_EQ(img.constScanLine(0)[x], source.constScanLine(0)[x]);
    EXPECT_EQ(img.constScanLine(10)[x], source.constScanLine(10)[x]);
  }
  for (int y = 0; y < 11; ++y)
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(img.constScanLine(y)[c], source.constScanLine(y)[c]);
      EXPECT_EQ(img.constScanLine(y)[16 * 3 + c], source.constScanLine(y)[16 * 3 + c]);
    }
  EXPECT_TRUE(test::SamePixels(img, ReferenceSharpen(source, 13107, 131072)));
}

TEST(Sharpen, RefusesSmallPicturesAndLeavesThemAlone) {
  struct Case {
    int w, h;
    float alpha;
  };
  // The last case breaks both rules, size and alpha, and expects the size message: the size is
  // checked first.
  for (Case c : {Case{2, 5, 2.0f}, Case{5, 2, 2.0f}, Case{2, 2, 2.0f}, Case{0, 0, 2.0f}, Case{2, 5, 1.0f}}) {
    QImage img(c.w, c.h, QImage::Format_RGB32);
    if (!img.isNull()) img.fill(qRgb(1, 2, 3));
    const QImage before = img.copy();
    try {
      Sharpen(img, c.alpha);
      ADD_FAILURE() << c.w << "x" << c.h << " was accepted";
    } catch (const AssertionError& e) {
      EXPECT_STREQ(e.what(), "Bitmap must be at least 3x3");
    }
    // The input is 32-bit, so a conversion to 24-bit made before the refusal would show here.
    EXPECT_EQ(img.format(), before.format());
    EXPECT_EQ(img, before);
  }
}

TEST(Sharpen, RefusesAlphaOutsideTheOpenRange) {
  const float below6 = std::nextafter(6.0f, 0.0f);
  // Both bounds are themselves refused. NaN compares false with everything, so it is caught only
  // by a check that asks whether alpha lies inside the range.
  for (float alpha : {1.0f, 6.0f, 0.5f, -2.0f, 7.0f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity()}) {
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(qRgb(9, 8, 7));
    const QImage before = img.copy();
    try {
      Sharpen(img, alpha);
      ADD_FAILURE() << alpha << " was accepted";
    } catch (const AssertionError& e) {
      EXPECT_STREQ(e.what(), "Alpha must be >1 and <6");
    }
    EXPECT_EQ(img.format(), QImage::Format_RGB32);
    EXPECT_EQ(img, before);
  }
  // Ties the literal used in the other tests to the largest float below 6.
  EXPECT_EQ(below6, 5.9999995f);
  QImage img = test::NoisePicture(6, 5, 1);
  const QImage source = img.copy();
  EXPECT_NO_THROW(Sharpen(img, below6));
  EXPECT_TRUE(test::SamePixels(img, ReferenceSharpen(source, 65536, 393216)));
  EXPECT_NO_THROW(Sharpen(img, std::nextafter(1.0f, 2.0f)));
}

TEST(Sharpen, Factors) {
  struct Case {
    float alpha;
    int32_t k, l;
  };
  // The figures follow k = (alpha - 1) / 5 and l = alpha, times 65536 and rounded: for 1.5, 6553.6
  // becomes 6554 and l is 98304. Five times k is then alpha - 1, which keeps flat areas level.
  for (Case c : {Case{1.5f, 6554, 98304}, Case{2.0f, 13107, 131072}, Case{3.0f, 26214, 196608},
                 Case{4.0f, 39322, 262144}, Case{5.0f, 52429, 327680}, Case{5.9999995f, 65536, 393216}}) {
    const SharpenFactors f = SharpenFactorsFor(c.alpha);
    EXPECT_EQ(f.k, c.k) << c.alpha;
    EXPECT_EQ(f.l, c.l) << c.alpha;
  }
}

TEST(Sharpen, OtherFormatsBecomeTwentyFourBit) {
  QImage img(4, 3, QImage::Format_ARGB32);
  img.fill(qRgba(10, 20, 30, 255));
  Sharpen(img, 3.0f);
  ASSERT_EQ(img.format(), QImage::Format_BGR888);
  // Second pixel of the middle row, an inner one. The bytes lie in the order blue, green, red, and
  // a flat colour keeps its values.
  const uint8_t* p = img.constScanLine(1) + 3;
  EXPECT_EQ(p[0], 30);
  EXPECT_EQ(p[1], 20);
  EXPECT_EQ(p[2], 10);
}

TEST(Sharpen, SharedPictureLeavesTheOtherCopyAlone) {
  QImage img = test::NoisePicture(9, 7, 5);
  const QImage snapshot = img;
  // A deep copy, because snapshot shares memory with img and would change along with it if Sharpen
  // wrote in place.
  const QImage reference = img.copy();
  Sharpen(img, 2.0f);
  EXPECT_TRUE(test::SamePixels(snapshot, reference));
  EXPECT_FALSE(test::SamePixels(img, reference));
}

// The vector loop and the threads give the bytes of the plain formula, for every alpha
// class and widths around the vector width.
TEST(Sharpen, FastPathsEqualThePlainFormula) {
  // A row has 3 * (w - 2) inner bytes: 15 for 7, 18 for 8, 30 for 12 and 33 for 13, so the lengths
  // fall on both sides of 16 and 32.
  for (int w : {3, 4, 6, 7, 8, 9, 12, 13, 22, 37, 1001}) {
    const QImage source = test::NoisePicture(w, w == 1001 ? 613 : 9, static_cast<unsigned>(w));
    for (float alpha : {1.5f, 2.0f, 4.0f, 5.9999995f}) {
      const SharpenFactors f = SharpenFactorsFor(alpha);
      const QImage expected = ReferenceSharpen(source, f.k, f.l);
      for (auto [threads, simd] : {std::pair{1, false}, std::pair{1, true}, std::pair{3, true}, std::pair{0, true}}) {
        test::TuningScope t(threads, simd);
        // Each run starts from the unsharpened source; reusing a result would sharpen it twice.
        QImage img = source;
        Sharpen(img, alpha);
        EXPECT_TRUE(test::SamePixels(img, expected)) << w << " " << alpha << " " << threads << " " << simd;
      }
    }
  }
}

}  // namespace
}  // namespace kadrio
