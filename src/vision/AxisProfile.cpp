/*
 * Reduces a strip of a picture to one mean colour per row and finds the row where a colour edge
 * most plausibly lies. AxisColours makes the profile, EdgeStrength turns it into change per row,
 * and EdgeNear picks a peak from that. Row numbers keep their meaning throughout, so a row found
 * at the end is a row of the sampled strip.
 */
#include "vision/AxisProfile.h"

#include <algorithm>
#include <cmath>

#include "vision/Sampling.h"

namespace kadrio::vision {
namespace {
// An edge weaker than this (colour distance, 0..441) is noise.
constexpr float kWeakest = 10.f;
}  // namespace

std::vector<cv::Vec3f> AxisColours(const cv::Mat& rgb, cv::Point2d centre, cv::Point2d down, double length,
                                   double halfWidth, int rows) {
  std::vector<cv::Vec3f> profile(size_t(std::max(rows, 0)), cv::Vec3f(0, 0, 0));
  // Written as a negation so that a NaN length is refused too. The rows then stay black, which
  // gives no edges.
  if (rows <= 0 || !(length > 0) || !std::isfinite(halfWidth)) return profile;
  // The square's x axis runs across the face, its y axis along `down`.
  const double angle = std::atan2(down.y, down.x) - CV_PI / 2;
  const cv::Mat strip = SampleSquare(rgb, centre, length, angle, rows);
  const double pixel = length / rows;
  // With length 200, rows 100 and halfWidth 30, a strip pixel covers 2 picture pixels, so the
  // reach is 15 and columns 35 to 64 are averaged.
  const int reachAcross = std::clamp(int(std::lround(halfWidth / pixel)), 1, rows / 2);
  const int left = rows / 2 - reachAcross, right = rows / 2 + reachAcross;
  for (int r = 0; r < rows; ++r) {
    const cv::Vec3b* row = strip.ptr<cv::Vec3b>(r);
    cv::Vec3f sum(0, 0, 0);
    for (int c = left; c < right; ++c) sum += cv::Vec3f(row[c]);
    profile[size_t(r)] = sum / float(std::max(right - left, 1));
  }
  return profile;
}

std::vector<float> EdgeStrength(const std::vector<cv::Vec3f>& profile, int reach) {
  const int n = int(profile.size());
  std::vector<float> strength(size_t(std::max(n, 0)), 0.f);
  for (int r = reach; r + reach < n; ++r) strength[r] = float(cv::norm(profile[r + reach] - profile[r - reach]));
  return strength;
}

std::optional<double> EdgeNear(const std::vector<float>& strength, int first, int last, double usualRow,
                               double spreadRows) {
  // The peak test reads both neighbours, so the first and last rows cannot be candidates.
  first = std::max(first, 1);
  last = std::min(last, int(strength.size()) - 2);
  double best = 0;
  std::optional<double> row;
  for (int r = first; r <= last; ++r) {
    const float s = strength[r];
    if (!(s >= kWeakest) || s < strength[r - 1] || s < strength[r + 1]) continue;
    // A sharp step gives a flat top as wide as the reach either side: its edge is the middle.
    int end = r;
    while (end + 1 < int(strength.size()) && strength[end + 1] == s) ++end;
    // A flat stretch that then rises is only a shoulder; the loop goes on to the higher peak.
    if (end + 1 < int(strength.size()) && strength[end + 1] > s) continue;
    const double at = (r + end) / 2.0;
    const double z = (at - usualRow) / spreadRows;
    // With usualRow 50 and spreadRows 10, strength 40 at row 50 scores 40, while strength 60 at
    // row 70 scores only about 8.
    const double score = s * std::exp(-0.5 * z * z);
    if (score > best) {
      best = score;
      row = at;
    }
    // Skips the rest of the flat top, which would otherwise count again with a shifted middle.
    r = end;
  }
  return row;
}

}  // namespace kadrio::vision
