#include "vision/HeadChin.h"

#include <algorithm>
#include <cmath>

#include "vision/Sampling.h"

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
// keeps a wrong edge (a collar, a lip) from pulling the chin far.
constexpr double kTrust = 0.7, kAverageOffset = 0.02;
// An edge weaker than this (colour distance, 0..441) is noise.
constexpr float kWeakest = 10.f;

}  // namespace

std::vector<float> EdgeStrength(const std::vector<cv::Vec3f>& profile, int reach) {
  const int n = int(profile.size());
  std::vector<float> strength(size_t(std::max(n, 0)), 0.f);
  for (int r = reach; r + reach < n; ++r) strength[r] = float(cv::norm(profile[r + reach] - profile[r - reach]));
  return strength;
}

double ChinEdgeRow(const std::vector<float>& strength, int first, int last, double usualRow, double spreadRows) {
  first = std::max(first, 1);
  last = std::min(last, int(strength.size()) - 2);
  double best = 0, row = usualRow;
  for (int r = first; r <= last; ++r) {
    const float s = strength[r];
    if (!(s >= kWeakest) || s < strength[r - 1] || s < strength[r + 1]) continue;
    const double z = (r - usualRow) / spreadRows;
    const double score = s * std::exp(-0.5 * z * z);
    if (score > best) {
      best = score;
      row = r;
    }
  }
  return row;
}

double ChinEdgeOffset(const cv::Mat& rgb, cv::Point2d chin, cv::Point2d forehead, double halfWidth) {
  const cv::Point2d along = chin - forehead;
  const double height = std::hypot(along.x, along.y);
  if (!(height >= 8) || !std::isfinite(halfWidth)) return kAverageOffset * height;
  const cv::Point2d down = along / height;
  const double side = (kAbove + kBelow) * height;
  const cv::Point2d centre = chin + down * ((kBelow - kAbove) / 2 * height);
  // The square's x axis runs across the face, its y axis down the face's axis.
  const double angle = std::atan2(down.y, down.x) - CV_PI / 2;
  const cv::Mat strip = SampleSquare(rgb, centre, side, angle, kRows);

  const double pixel = side / kRows;
  const int reachAcross = std::clamp(int(std::lround(halfWidth / pixel)), 1, kRows / 2);
  const int left = kRows / 2 - reachAcross, right = kRows / 2 + reachAcross;
  std::vector<cv::Vec3f> profile(kRows);
  for (int r = 0; r < kRows; ++r) {
    const cv::Vec3b* row = strip.ptr<cv::Vec3b>(r);
    cv::Vec3f sum(0, 0, 0);
    for (int c = left; c < right; ++c) sum += cv::Vec3f(row[c]);
    profile[r] = sum / float(right - left);
  }
  const std::vector<float> strength = EdgeStrength(profile, 2);
  const auto rowOf = [&](double offset) { return (offset + kAbove) * height / pixel - 0.5; };
  const double row = ChinEdgeRow(strength, int(std::ceil(rowOf(kSearchFrom))), int(std::floor(rowOf(kSearchTo))),
                                 rowOf(kUsualOffset), kSpread * height / pixel);
  const double edge = (row + 0.5) * pixel - kAbove * height;
  return kTrust * edge + (1 - kTrust) * kAverageOffset * height;
}

}  // namespace kadrio::vision
