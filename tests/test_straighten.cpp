// The straightened cut: close to the exact one-step turn (PSNR on a sharp picture), the same
// frame, turn and centre, white beyond the photo, a flat colour kept flat, the same bytes on any
// number of threads and code path, and the sizes it refuses.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdint>
#include <string>

#include "StraightenReference.h"
#include "imaging/Straighten.h"
#include "imaging/bitmapstuff.h"
#include "imaging/parallel.h"
#include "platform/errors.h"

using namespace kadrio;

namespace {

// Detail at every scale and in every direction: a chirp of stripes, thin diagonal lines,
// hard-edged discs, a fine checker and blocks of noise, over a colour ramp.
QImage SharpPicture(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  uint32_t noise = 12345;
  for (int y = 0; y < h; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const double u = double(x) / w, v = double(y) / h;
      int g = int(128 + 100 * std::sin(40 * u * u * M_PI * 8));
      if ((x + 2 * y) % 23 < 2) g = 20;
      if (std::hypot(x % 150 - 75, y % 150 - 75) < 30) g = 240;
      if (v > 0.7 && ((x / 3 + y / 3) & 1)) g = 30;
      if (u > 0.75 && v < 0.3) g = int(noise >> 24);
      row[x] = qRgb(std::clamp(g + int(60 * u), 0, 255), g, std::clamp(g - int(60 * v), 0, 255));
    }
  }
  return img;
}

double Psnr(const QImage& a, const QImage& b) {
  EXPECT_EQ(a.size(), b.size());
  double sum = 0;
  for (int y = 0; y < a.height(); ++y) {
    const uchar* p = a.constScanLine(y);
    const uchar* q = b.constScanLine(y);
    for (int x = 0; x < 3 * a.width(); ++x) sum += double(p[x] - q[x]) * (p[x] - q[x]);
  }
  const double mse = sum / (3.0 * a.width() * a.height());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

class StraightenTest : public ::testing::Test {
 protected:
  void TearDown() override { imaging::tuning() = {}; }
};

}  // namespace

TEST_F(StraightenTest, ComesOutCloseToTheExactOneStepTurn) {
  const QImage photo = SharpPicture(600, 500);
  struct Case {
    const char* what;
    Box frame;
    double roll, centreX, centreY;
    int outWidth, outHeight;
    double leastPsnr;  // dB; the two shears' footprint departs from the turned one as the lean grows
  };
  const Case cases[] = {
      {"reduced 4 times, 5°", {100, 50, 400, 400}, 5, 300, 200, 100, 100, 42},
      {"reduced 4 times, not turned", {100, 50, 400, 400}, 0, 300, 200, 100, 100, 42},
      {"reduced 4 times, -12°", {100, 50, 400, 400}, -12, 325, 225, 100, 100, 37},
      {"reduced 4 times, 15°", {100, 50, 400, 400}, 15, 325, 225, 100, 100, 34},
      {"reduced 2.5 times, 3°, wider than tall", {50, 50, 500, 300}, 3, 250, 150, 200, 120, 40},
      {"reduced 6 times in x and 4 in y", {75, 50, 450, 400}, 7, 300, 250, 75, 100, 42},
      {"a little reduced, no pre-reduction", {150, 100, 150, 200}, 4, 225, 200, 100, 150, 39},
      {"enlarged 1.5 times, 2°", {200, 150, 100, 120}, 2, 250, 210, 150, 180, 39},
      {"the frame past the photo's corner", {-50, -75, 350, 400}, 10, 100, 100, 88, 100, 38},
  };
  for (const Case& c : cases) {
    const QImage made = CutStraightened(photo, c.frame, c.roll, c.centreX, c.centreY, c.outWidth, c.outHeight);
    const QImage exact = kadrio::testing::ReferenceCutStraightened(photo, c.frame, c.roll, c.centreX, c.centreY,
                                                                   c.outWidth, c.outHeight);
    ASSERT_EQ(made.size(), QSize(c.outWidth, c.outHeight)) << c.what;
    ASSERT_EQ(made.format(), kWorkingFormat) << c.what;
    const double psnr = Psnr(made, exact);
    std::cout << c.what << ": PSNR " << psnr << " dB against the one-step turn\n";
    EXPECT_GT(psnr, c.leastPsnr) << c.what;
  }
}

// A picture of one colour comes out of that colour exactly, and a frame beyond the photo white.
TEST_F(StraightenTest, KeepsAFlatColourAndIsWhiteBeyondThePhoto) {
  QImage flat(900, 700, QImage::Format_RGB32);
  flat.fill(qRgb(200, 90, 17));
  const QImage inside = CutStraightened(flat, Box{200, 150, 500, 400}, 8, 450, 350, 100, 80);
  const QImage off = CutStraightened(flat, Box{2000, 2000, 300, 300}, 8, 450, 350, 60, 60);
  const QImage corner = CutStraightened(flat, Box{-300, -300, 600, 600}, 6, 0, 0, 120, 120);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(inside.pixel(x, y), qRgb(200, 90, 17)) << x << "," << y;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(off.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
  // The frame's top left quarter lies off the photo, its bottom right on it.
  EXPECT_EQ(corner.pixel(5, 5), qRgb(255, 255, 255));
  EXPECT_EQ(corner.pixel(110, 110), qRgb(200, 90, 17));
}

// The same bytes whatever the number of threads and whether the vector code runs.
TEST_F(StraightenTest, GivesTheSameBytesOnAnyNumberOfThreads) {
  const QImage photo = SharpPicture(1500, 1200);
  auto cut = [&](int threads, bool simd) {
    imaging::tuning().threads = threads;
    imaging::tuning().simd = simd;
    return CutStraightened(photo, Box{300, 100, 900, 1050}, -6.5, 750, 500, 263, 307);
  };
  const QImage one = cut(1, true);
  for (const auto& [threads, simd] : {std::pair{2, true}, std::pair{3, true}, std::pair{7, true}, std::pair{1, false}})
    EXPECT_TRUE(cut(threads, simd) == one) << threads << " threads, vector code " << simd;
}

TEST_F(StraightenTest, RefusesWhatItCannotMake) {
  const QImage photo = SharpPicture(200, 200);
  auto message = [&](const Box& frame, double roll, int w, int h) -> std::string {
    try {
      CutStraightened(photo, frame, roll, 100, 100, w, h);
    } catch (const Error& e) {
      return e.what();
    }
    return "made";
  };
  EXPECT_EQ(message(Box{0, 0, 0, 100}, 5, 50, 50), "The frame holds no pixels to straighten");
  EXPECT_EQ(message(Box{0, 0, 100, 100}, 5, 0, 50), "The frame holds no pixels to straighten");
  EXPECT_EQ(message(Box{0, 0, 100, 100}, 50, 50, 50), "A lean of more than 45° cannot be straightened");
  EXPECT_EQ(message(Box{0, 0, 100, 100}, std::nan(""), 50, 50), "A lean of more than 45° cannot be straightened");
  EXPECT_NE(message(Box{0, 0, 100, 100}, 5, 70000, 10), "made");
  EXPECT_EQ(message(Box{0, 0, 100, 100}, -45, 50, 50), "made");
}
