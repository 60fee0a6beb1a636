/*
 * Runs the whole face analysis, shrinks the mesh's oval towards its mean point and returns the
 * upright box around it in the given picture's pixels.
 */
#include "vision/FaceOval.h"

#include <algorithm>

#include "vision/FaceAnalysis.h"

namespace kadrio::vision {

std::optional<FaceArea> FindFaceArea(const QImage& picture) {
  const std::optional<FaceAnalysis> a = AnalyseFaces(picture, nullptr);
  if (!a || !a->mesh || !(a->work.scale > 0)) return std::nullopt;
  const std::vector<cv::Point2d>& p = a->mesh->points;
  cv::Point2d middle(0, 0);
  for (int i : kFaceOval) middle += p[i];
  middle *= 1.0 / kFaceOval.size();
  double left = 1e18, right = -1e18, top = 1e18, bottom = -1e18;
  for (int i : kFaceOval) {
    const cv::Point2d q = middle + 0.9 * (p[i] - middle);
    left = std::min(left, q.x), right = std::max(right, q.x);
    top = std::min(top, q.y), bottom = std::max(bottom, q.y);
  }
  // Work pixels back to the picture's: at a work scale of 0.5, lengths and positions double.
  const double s = 1 / a->work.scale;
  return FaceArea{left * s, top * s, (right - left) * s, (bottom - top) * s};
}

}  // namespace kadrio::vision
