// The turned cut in three steps, each one-dimensional:
//
//   1. The part of the photo the turned frame reaches is reduced, axis by axis with the
//      resampler's Lanczos3, to 1.5 times the size asked for (skipped when the frame is reduced
//      by less than that). This is where almost all the pixels are, and it costs what the plain
//      cut's resize costs.
//   2. Each row of that picture is resampled along the row to the output's columns, each row
//      shifted by its own amount (a shear), with Lanczos3 widened by what is left of the
//      reduction.
//   3. Each column of that is resampled down its length to the output's rows, again shifted
//      column by column (through a transposed copy, so that both are row passes).
//
// Steps 2 and 3 together are the turn, with kernels in the output's pixels, so the reduction's
// filter is mostly the turned one: the footprint of an output pixel is that of the exact
// one-step turn sheared by the lean (tan 15° = 0.27 at most). Against the exact turn a sharp
// test picture keeps a PSNR of 42 to 45 dB at 5° and 37 dB at 15°.
#include "imaging/Straighten.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "imaging/PhotoCut.h"
#include "imaging/bitmapstuff.h"
#include "imaging/parallel.h"
#include "imaging/resample.h"
#include "platform/PictureLimits.h"
#include "platform/errors.h"
#include "platform/picturememory.h"

namespace kadrio {
namespace {

constexpr double kLobes = 3;
constexpr int kTableSteps = 1024;  // kernel samples per unit
// Step 1 leaves this much of the reduction to the turn: enough that the turn's own kernel is
// the one that filters at the output's band edge.
constexpr double kReductionLeft = 1.5;
// The turn is two shears; beyond 45° their stretch would cost detail.
constexpr double kMostDegrees = 45;

// Lanczos-3 sampled every 1/kTableSteps from 0 to 3.
const std::vector<float>& KernelTable() {
  static const std::vector<float> table = [] {
    std::vector<float> t(size_t(kLobes * kTableSteps) + 2, 0.f);
    for (size_t i = 0; i < t.size(); ++i) {
      const double x = double(i) / kTableSteps;
      if (x == 0) {
        t[i] = 1;
      } else if (x < kLobes) {
        const double px = M_PI * x;
        t[i] = float(kLobes * std::sin(px) * std::sin(px / kLobes) / (px * px));
      }
    }
    return t;
  }();
  return table;
}

// Shear positions are rounded to 1/kPhases of a sample (at most 1/32 of an output pixel off),
// so that the rows (or columns) with the same rounded shift share one set of weights.
constexpr int kPhases = 16;

// The resampler of `count` samples centred on slope * (i + 0.5) + offset (source samples
// centred on j + 0.5), with Lanczos3 `width` source samples per unit: each sample's weights in
// fixed point adding up to exactly one, the rounding's remainder on the largest.
imaging::RowResampler ShearRow(int32_t count, double slope, double offset, double width) {
  const std::vector<float>& table = KernelTable();
  const double reach = kLobes * width, scale = kTableSteps / width;
  const int32_t taps = int32_t(std::ceil(2 * reach)) + 1;
  imaging::AxisWeights a;
  a.dstSize = count;
  a.stride = (taps + 7) / 8 * 8;
  a.first.resize(size_t(count));
  a.count.assign(size_t(count), taps);
  a.weights.assign(size_t(count) * size_t(a.stride), 0);
  std::vector<double> w(static_cast<size_t>(taps));
  for (int32_t i = 0; i < count; ++i) {
    const double centre = slope * (i + 0.5) + offset;
    const int32_t first = int32_t(std::ceil(centre - 0.5 - reach));
    a.first[size_t(i)] = first;
    double total = 0;
    for (int32_t k = 0; k < taps; ++k) {
      const size_t at = size_t(std::abs(first + k + 0.5 - centre) * scale + 0.5);
      total += w[size_t(k)] = at < table.size() ? table[at] : 0.f;
    }
    int16_t* q = &a.weights[size_t(i) * size_t(a.stride)];
    int32_t sum = 0;
    size_t largest = 0;
    for (size_t k = 0; k < w.size(); ++k) {
      const double v = w[k] / total * imaging::kWeightOne;
      q[k] = int16_t(v + (v < 0 ? -0.5 : 0.5));  // to the nearest, halves away from 0
      sum += q[k];
      if (w[k] > w[largest]) largest = k;
    }
    q[largest] = int16_t(q[largest] + imaging::kWeightOne - sum);
  }
  a.srcSize = a.first.back() + taps;
  return imaging::RowResampler(std::move(a));
}

// A shift split into whole samples and a phase 0 .. kPhases - 1.
struct Shift {
  int64_t whole;
  int phase;
};
Shift SplitShift(double shift) {
  const int64_t scaled = std::llround(shift * kPhases);
  const int64_t whole = scaled >= 0 ? scaled / kPhases : -((-scaled + kPhases - 1) / kPhases);
  return {whole, int(scaled - whole * kPhases)};
}

// One resampler for each phase: samples centred on slope * (i + 0.5) + guard + phase / kPhases.
std::vector<imaging::RowResampler> PhaseRows(int32_t count, double slope, double guard, double width) {
  std::vector<imaging::RowResampler> rows;
  for (int f = 0; f < kPhases; ++f) rows.push_back(ShearRow(count, slope, guard + double(f) / kPhases, width));
  return rows;
}


// Where the output's pixels lie in the reduced picture: p = a11 X + a12 Y + p0 along its rows,
// q = a21 X + a22 Y + q0 down its columns, for output coordinates X, Y (pixel centres at + 0.5).
struct Turn {
  double a11, a12, p0, a21, a22, q0;
};

}  // namespace

// Both limits are included, and a roll that is not a number fails the comparisons and gives false.
bool ShouldStraighten(double rollDegrees) {
  const double a = std::abs(rollDegrees);
  return a >= kStraightenMinDegrees && a <= kStraightenMaxDegrees;
}

QString StraightenedText(double rollDegrees) {
  return QStringLiteral("Straightened %1°").arg(std::abs(rollDegrees), 0, 'f', 1);
}

QImage CutStraightened(const QImage& photo, const Box& cut, double rollDegrees, double centreX, double centreY,
                       int outWidth, int outHeight) {
  if (cut.width < 1 || cut.height < 1 || outWidth < 1 || outHeight < 1)
    throw Error("The frame holds no pixels to straighten");
  if (!(std::abs(rollDegrees) <= kMostDegrees)) throw Error("A lean of more than 45° cannot be straightened");
  CheckMadePictureSize(outWidth, outHeight, "The straightened capture");
  QImage out(outWidth, outHeight, kWorkingFormat);
  if (out.isNull()) throw Error("There is not enough memory for the straightened capture");

  const double a = rollDegrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
  const double stepX = double(cut.width) / outWidth, stepY = double(cut.height) / outHeight;
  // Step 1's factor; the turn's kernels reach kLobes of their widths either way.
  const double k = std::max(1.0, std::min(stepX, stepY) / kReductionLeft);
  const double width1 = std::max(1.0, stepX / (k * c)), width2 = std::max(1.0, stepY * c / k);
  const double reach1 = kLobes * width1, reach2 = kLobes * width2;
  const int32_t taps1 = int32_t(std::ceil(2 * reach1)) + 1;

  // The photo's part that the turned frame and the kernels reach, in photo pixels: the frame's
  // corners turned, widened by both reaches (the second sheared), the resampler's own reach at
  // the part's edges and some to spare.
  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  for (const double fx : {double(cut.left) - centreX, double(cut.left) + cut.width - centreX})
    for (const double fy : {double(cut.top) - centreY, double(cut.top) + cut.height - centreY}) {
      const double x = centreX + c * fx - s * fy, y = centreY + s * fx + c * fy;
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  const double margin = (reach1 + reach2 * (1 + std::abs(s / c)) + 2 * kLobes + 4) * k;
  const int64_t left = std::max<int64_t>(0, int64_t(std::floor(minX - margin)));
  const int64_t top = std::max<int64_t>(0, int64_t(std::floor(minY - margin)));
  const int64_t right = std::min<int64_t>(photo.width(), int64_t(std::ceil(maxX + margin)));
  const int64_t bottom = std::min<int64_t>(photo.height(), int64_t(std::ceil(maxY + margin)));
  if (left >= right || top >= bottom) {  // the frame lies wholly off the photo
    out.fill(Qt::white);
    return out;
  }

  // Step 1. The working format is read in place; other formats are converted, only the part.
  const int32_t partW = int32_t(right - left), partH = int32_t(bottom - top);
  QImage part = photo.format() == kWorkingFormat
                    ? QImage(photo.constBits() + top * photo.bytesPerLine() + 3 * left, partW, partH,
                             photo.bytesPerLine(), kWorkingFormat)
                    : CutFrame(photo, Box{int32_t(left), int32_t(top), partW, partH});
  QImage reduced;
  if (k > 1)
    Stretch(std::max(1, int32_t(std::lround(partW / k))), std::max(1, int32_t(std::lround(partH / k))), 5, 0, part,
            reduced);
  else
    reduced = part;
  const int32_t rw = reduced.width(), rh = reduced.height();
  const double kx = double(partW) / rw, ky = double(partH) / rh;

  // Output (X, Y) -> frame point -> photo point (the frame turned back about the centre) ->
  // reduced picture.
  Turn t;
  t.a11 = c * stepX / kx;
  t.a12 = -s * stepY / kx;
  t.a21 = s * stepX / ky;
  t.a22 = c * stepY / ky;
  const double fx0 = cut.left - centreX, fy0 = cut.top - centreY;
  t.p0 = (centreX + c * fx0 - s * fy0 - double(left)) / kx;
  t.q0 = (centreY + s * fx0 + c * fy0 - double(top)) / ky;

  // Step 3 reads rows rowFirst .. rowEnd - 1 of the reduced picture's columns (white beyond it).
  double qLow = 1e300, qHigh = -1e300;
  for (const double X : {0.5, outWidth - 0.5})
    for (const double Y : {0.5, outHeight - 0.5}) {
      const double q = t.a21 * X + t.a22 * Y + t.q0;
      qLow = std::min(qLow, q), qHigh = std::max(qHigh, q);
    }
  const int32_t taps2 = int32_t(std::ceil(2 * reach2)) + 1;
  const int32_t rowFirst = int32_t(std::floor(qLow - 0.5 - reach2)) - 2;
  const int32_t midRows = int32_t(std::ceil(qHigh - 0.5 - reach2)) + taps2 + 2 - rowFirst;

  // Step 2, row by row: in row q, column X lies at p = slope1 X + rowShear q + offset1. The
  // result goes into `mid` transposed, one row per output column, so that step 3 is a row pass
  // too; its rows have room for the vector loops' reads past the last tap.
  const double slope1 = (t.a11 * t.a22 - t.a12 * t.a21) / t.a22, rowShear = t.a12 / t.a22;
  const double offset1 = t.p0 - t.a12 * t.q0 / t.a22;
  const int32_t guard1 = int32_t(std::ceil(reach1)) + 2;
  const std::vector<imaging::RowResampler> rows1 = PhaseRows(outWidth, slope1, guard1, width1);
  int64_t lineBytes = 0;
  for (const auto& r : rows1) lineBytes = std::max(lineBytes, r.ReadEnd());
  const ptrdiff_t midStride = (3 * ptrdiff_t(midRows) + 64 + 31) / 32 * 32;
  const PixelBuffer mid = AllocatePixels(size_t(midStride) * size_t(outWidth));
  imaging::ParallelFor(midRows, int64_t(outWidth) * (taps1 + 8) * 3, [&](int32_t r0, int32_t r1) {
    std::vector<uint8_t> line(size_t(lineBytes) + 3), made(3 * size_t(outWidth));
    for (int32_t r = r0; r < r1; ++r) {
      const int32_t q = rowFirst + r;
      if (q < 0 || q >= rh) {  // beyond the photo: white
        std::fill(made.begin(), made.end(), uint8_t(255));
      } else {
        // line[i] is the reduced row's pixel i - guard1 + whole, white beyond the row.
        const Shift sh = SplitShift(rowShear * (q + 0.5) + offset1);
        const int64_t from = sh.whole - guard1, pixels = int64_t(line.size() / 3);
        const int64_t a0 = std::clamp<int64_t>(-from, 0, pixels), a1 = std::clamp<int64_t>(rw - from, a0, pixels);
        std::fill(line.begin(), line.end(), uint8_t(255));
        if (a1 > a0) std::memcpy(line.data() + 3 * a0, reduced.constScanLine(q) + 3 * (from + a0), size_t(3 * (a1 - a0)));
        rows1[size_t(sh.phase)].Run(line.data(), made.data());
      }
      uint8_t* d = mid.get() + 3 * ptrdiff_t(r);
      for (int32_t X = 0; X < outWidth; ++X, d += midStride) std::memcpy(d, &made[3 * size_t(X)], 3);
    }
  });

  // Step 3, column by column: output (X, Y) lies at q = a22 Y + a21 X + q0 down column X.
  const int32_t guard2 = int32_t(std::ceil(reach2)) + 2;
  const std::vector<imaging::RowResampler> rows2 = PhaseRows(outHeight, t.a22, guard2, width2);
  uint8_t* const outBits = out.bits();
  const ptrdiff_t outStride = out.bytesPerLine();
  imaging::ParallelFor(outWidth, int64_t(outHeight) * (taps2 + 8) * 3, [&](int32_t x0, int32_t x1) {
    std::vector<uint8_t> made(3 * size_t(outHeight));
    for (int32_t X = x0; X < x1; ++X) {
      const Shift sh = SplitShift(t.a21 * (X + 0.5) + t.q0 - rowFirst);
      rows2[size_t(sh.phase)].Run(mid.get() + ptrdiff_t(X) * midStride + 3 * (sh.whole - guard2), made.data());
      uint8_t* d = outBits + 3 * ptrdiff_t(X);
      for (int32_t Y = 0; Y < outHeight; ++Y, d += outStride) std::memcpy(d, &made[3 * size_t(Y)], 3);
    }
  });
  return out;
}

}  // namespace kadrio
