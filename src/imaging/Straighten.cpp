/*
 * Produces a levelled cut in a single resampling. Each output pixel is traced back through the
 * turn to a point in the photo, and the photo pixels around it are averaged with Lanczos weights
 * taken from a table built once. The weights are measured along the output's axes, so the turn and
 * the reduction are handled together.
 */
#include "imaging/Straighten.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "imaging/bitmapstuff.h"
#include "imaging/parallel.h"
#include "platform/PictureLimits.h"
#include "platform/errors.h"

namespace kadrio {
namespace {

constexpr int kLobes = 3;
constexpr int kTableSteps = 256;  // kernel samples per unit

// Lanczos-3 sampled every 1/kTableSteps from 0 to 3.
const std::vector<float>& KernelTable() {
  static const std::vector<float> table = [] {
    std::vector<float> t(kLobes * kTableSteps + 2);
    for (size_t i = 0; i < t.size(); ++i) {
      const double x = double(i) / kTableSteps;
      if (x == 0) {
        t[i] = 1;
      } else if (x >= kLobes) {
        t[i] = 0;
      } else {
        const double px = M_PI * x;
        t[i] = float(kLobes * std::sin(px) * std::sin(px / kLobes) / (px * px));
      }
    }
    return t;
  }();
  return table;
}

// Takes the sample at or below the distance, without interpolation: 1.5 reads entry 384. The
// kernel is symmetric, so the sign is dropped, and distances past the table count as 0.
inline float Kernel(const std::vector<float>& table, double x) {
  x = std::abs(x) * kTableSteps;
  const size_t i = size_t(x);
  return i + 1 < table.size() ? table[i] : 0.f;
}

}  // namespace

// Both limits are included, and a roll that is not a number fails the comparisons and gives false.
bool ShouldStraighten(double rollDegrees) {
  const double a = std::abs(rollDegrees);
  return a >= kStraightenMinDegrees && a <= kStraightenMaxDegrees;
}

QString StraightenedText(double rollDegrees) {
  return QStringLiteral("Straightened %1°").arg(std::abs(rollDegrees), 0, 'f', 1);
}

QImage CutStraightened(const QImage& source, const Box& cut, double rollDegrees, double centreX, double centreY,
                       int outWidth, int outHeight) {
  if (cut.width < 1 || cut.height < 1 || outWidth < 1 || outHeight < 1)
    throw Error("The frame holds no pixels to straighten");
  CheckMadePictureSize(outWidth, outHeight, "The straightened capture");
  const QImage photo = source.format() == kWorkingFormat ? source : source.convertToFormat(kWorkingFormat);
  QImage out(outWidth, outHeight, kWorkingFormat);
  if (out.isNull()) throw Error("There is not enough memory for the straightened capture");

  // With y growing downward, a positive roll sends points right of the centre to lower photo
  // points: at 10 degrees, 100 pixels right reads about 98.5 right and 17.4 down.
  const double a = rollDegrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
  // Output pixel -> frame point (photo pixels of the straightened photo): a step per pixel.
  const double stepX = double(cut.width) / outWidth, stepY = double(cut.height) / outHeight;
  // The kernel is widened by the reduction in each output direction (never narrowed).
  const double widthX = std::max(1.0, stepX), widthY = std::max(1.0, stepY);
  // Reducing 1200 pixels to 400 makes the step 3, so the kernel reaches 9 photo pixels each way.
  // The hypotenuse, about 12.7 when both directions reach 9, bounds the kernel's rectangle at any
  // angle.
  const double reachX = kLobes * widthX, reachY = kLobes * widthY;
  const double reach = std::hypot(reachX, reachY);
  const std::vector<float>& table = KernelTable();
  const int pw = photo.width(), ph = photo.height();

  const int64_t taps = int64_t(std::ceil(2 * reach + 1) * std::ceil(2 * reach + 1));
  // Each call writes just its own rows. The output must not be shared with another QImage
  // meanwhile, since scanLine would then detach it.
  imaging::ParallelFor(outHeight, int64_t(outWidth) * taps, [&](int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y) {
      uchar* row = out.scanLine(y);
      const double fy = cut.top + (y + 0.5) * stepY - centreY;
      for (int x = 0; x < outWidth; ++x) {
        const double fx = cut.left + (x + 0.5) * stepX - centreX;
        // Where this point lies in the photo: the straightened photo is the photo turned back.
        const double sx = centreX + c * fx - s * fy, sy = centreY + s * fx + c * fy;
        const int xa = int(std::floor(sx - reach)), xb = int(std::ceil(sx + reach));
        const int ya = int(std::floor(sy - reach)), yb = int(std::ceil(sy + reach));
        double sum[3] = {0, 0, 0}, total = 0;
        for (int py = ya; py <= yb; ++py) {
          const double dy = py + 0.5 - sy;
          const uchar* line = (py >= 0 && py < ph) ? photo.constScanLine(py) : nullptr;
          for (int px = xa; px <= xb; ++px) {
            const double dx = px + 0.5 - sx;
            // The offset in the output's axes, in output pixels.
            const double u = (c * dx + s * dy) / widthX, v = (-s * dx + c * dy) / widthY;
            // The square scanned around the point is larger than the turned kernel, so its corners
            // are skipped here.
            if (std::abs(u) >= kLobes || std::abs(v) >= kLobes) continue;
            const float w = Kernel(table, u) * Kernel(table, v);
            if (w == 0) continue;
            if (line && px >= 0 && px < pw) {
              const uchar* p = line + 3 * px;
              sum[0] += w * p[0];
              sum[1] += w * p[1];
              sum[2] += w * p[2];
            } else {
              // Pixels off the photo weigh in as white, so the photo's border blends into the
              // white area.
              sum[0] += w * 255;
              sum[1] += w * 255;
              sum[2] += w * 255;
            }
            total += w;
          }
        }
        uchar* o = row + 3 * x;
        // The sampled weights do not add up to exactly 1, so dividing by their total keeps flat
        // areas at their own value. Negative lobes can overshoot near sharp edges, hence the
        // clamp; 0.5 rounds to nearest.
        for (int k = 0; k < 3; ++k)
          o[k] = uchar(std::clamp(total != 0 ? sum[k] / total + 0.5 : 255.0, 0.0, 255.0));
      }
    }
  });
  return out;
}

}  // namespace kadrio
