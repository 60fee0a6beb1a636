#pragma once
// The straightened cut as it was first written, kept for the tests as the measure of quality:
// for every output pixel a two-dimensional Lanczos-3 kernel in the output's axes, widened by
// the reduction, summed over every photo pixel it reaches (white beyond the photo). Exact but
// slow (about 2 s for a 12 MP cut); the program's cut must come out close to it.
#include <QImage>
#include <algorithm>
#include <cmath>

#include "imaging/FrameGeometry.h"
#include "imaging/bitmapstuff.h"

namespace kadrio::testing {

inline double ReferenceLanczos3(double x) {
  x = std::abs(x);
  if (x == 0) return 1;
  if (x >= 3) return 0;
  const double px = M_PI * x;
  return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

inline QImage ReferenceCutStraightened(const QImage& source, const Box& cut, double rollDegrees, double centreX,
                                       double centreY, int outWidth, int outHeight) {
  const QImage photo = source.convertToFormat(kWorkingFormat);
  QImage out(outWidth, outHeight, kWorkingFormat);
  const double a = rollDegrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
  const double stepX = double(cut.width) / outWidth, stepY = double(cut.height) / outHeight;
  const double widthX = std::max(1.0, stepX), widthY = std::max(1.0, stepY);
  const double reach = std::hypot(3 * widthX, 3 * widthY);
  const int pw = photo.width(), ph = photo.height();
  for (int y = 0; y < outHeight; ++y) {
    uchar* row = out.scanLine(y);
    const double fy = cut.top + (y + 0.5) * stepY - centreY;
    for (int x = 0; x < outWidth; ++x) {
      const double fx = cut.left + (x + 0.5) * stepX - centreX;
      const double sx = centreX + c * fx - s * fy, sy = centreY + s * fx + c * fy;
      double sum[3] = {0, 0, 0}, total = 0;
      for (int py = int(std::floor(sy - reach)); py <= int(std::ceil(sy + reach)); ++py) {
        const double dy = py + 0.5 - sy;
        const uchar* line = (py >= 0 && py < ph) ? photo.constScanLine(py) : nullptr;
        for (int px = int(std::floor(sx - reach)); px <= int(std::ceil(sx + reach)); ++px) {
          const double dx = px + 0.5 - sx;
          const double w = ReferenceLanczos3((c * dx + s * dy) / widthX) * ReferenceLanczos3((-s * dx + c * dy) / widthY);
          if (w == 0) continue;
          const uchar* p = line && px >= 0 && px < pw ? line + 3 * px : nullptr;
          for (int k = 0; k < 3; ++k) sum[k] += w * (p ? p[k] : 255);
          total += w;
        }
      }
      for (int k = 0; k < 3; ++k)
        row[3 * x + k] = uchar(std::clamp(total != 0 ? sum[k] / total + 0.5 : 255.0, 0.0, 255.0));
    }
  }
  return out;
}

}  // namespace kadrio::testing
