#include "vision/HeadChin.h"

#include <algorithm>
#include <cmath>

#include "vision/AxisProfile.h"
#include "vision/FaceMesh.h"

namespace kadrio::vision {
namespace {

// The strip runs from 0.1 of the face's height (chin point to forehead top) above the chin
// point to 0.3 below it, sampled into this many rows.
constexpr int kRows = 80;
constexpr double kAbove = 0.1, kBelow = 0.3;
// The chin's edge is looked for from a little above the chin point (the mesh may sit low on a
// round chin) to well below it (a beard), in fractions of the face's height.
constexpr double kSearchFrom = -0.04, kSearchTo = 0.06;
// Where the edge usually lies, and how far from there it is still believed.
constexpr double kUsualOffset = 0.03, kSpread = 0.04;
// The edge found is trusted this much; the rest is the place the edge lies on average, which
// keeps a wrong edge (a collar, a lip) from pulling the chin far. With 0.02 the chin came out
// above the labelled one on average, most on faces the settings were not tuned on.
constexpr double kTrust = 0.7, kAverageOffset = 0.03;
}  // namespace

double ChinEdgeOffset(const cv::Mat& rgb, cv::Point2d chin, cv::Point2d forehead, double halfWidth) {
  const cv::Point2d along = chin - forehead;
  const double height = std::hypot(along.x, along.y);
  if (!(height >= 8) || !std::isfinite(halfWidth)) return kAverageOffset * height;
  const cv::Point2d down = along / height;
  const double side = (kAbove + kBelow) * height;
  const cv::Point2d centre = chin + down * ((kBelow - kAbove) / 2 * height);
  const double pixel = side / kRows;
  const std::vector<cv::Vec3f> profile = AxisColours(rgb, centre, down, side, halfWidth, kRows);
  const std::vector<float> strength = EdgeStrength(profile, 2);
  const auto rowOf = [&](double offset) { return (offset + kAbove) * height / pixel - 0.5; };
  const double usual = rowOf(kUsualOffset);
  const double row = EdgeNear(strength, int(std::ceil(rowOf(kSearchFrom))), int(std::floor(rowOf(kSearchTo))), usual,
                              kSpread * height / pixel)
                         .value_or(usual);
  const double edge = (row + 0.5) * pixel - kAbove * height;
  return kTrust * edge + (1 - kTrust) * kAverageOffset * height;
}

std::optional<double> ChinRow(const cv::Mat& rgb, const std::vector<cv::Point2d>& points) {
  const cv::Point2d chin = points[kChinTip], forehead = points[kForeheadTop];
  const cv::Point2d along = chin - forehead;
  const double height = std::hypot(along.x, along.y);
  if (!(height > 0)) return std::nullopt;
  // The whole jaw is moved down the face's axis by the distance found under the chin point, and
  // its lowest point taken.
  const cv::Point2d nearChin = points[kJawOutline[7]] - points[kJawOutline[9]];
  const double offset = ChinEdgeOffset(rgb, chin, forehead, 0.5 * std::hypot(nearChin.x, nearChin.y));
  double chinY = points[kJawOutline[0]].y;
  for (int i : kJawOutline) chinY = std::max(chinY, points[i].y);
  return chinY + offset * along.y / height;
}

}  // namespace kadrio::vision
