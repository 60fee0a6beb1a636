#include "vision/FacePose.h"

#include <algorithm>
#include <cmath>

#include "vision/CanonicalFace.h"

namespace kadrio::vision {
namespace {
// The canonical face is not a head held level before a camera: fitted to frontal portraits, the
// mesh reads about 10 degrees chin-down of it, in its depth and in its image points alike (a fit
// to the image points alone gives the same). A level head is this much chin-down of the
// canonical face's zero.
constexpr double kLevelHeadPitch = 10;
}  // namespace

std::optional<HeadPose> FitHeadPose(const FaceMeshPoints& mesh) {
  const auto& canonical = CanonicalFace();
  const auto& weights = CanonicalFitWeights();
  if (mesh.points.size() != canonical.size() || mesh.depth.size() != canonical.size() ||
      weights.empty())
    return std::nullopt;
  // The mesh in the canonical face's axes: x right, y up, z towards the viewer.
  const auto meshPoint = [&](int i) {
    return cv::Vec3d(mesh.points[i].x, -mesh.points[i].y, -mesh.depth[i]);
  };
  const auto canonPoint = [&](int i) {
    return cv::Vec3d(canonical[i].x, canonical[i].y, canonical[i].z);
  };
  double total = 0;
  cv::Vec3d meanA(0, 0, 0), meanB(0, 0, 0);
  for (const CanonicalWeight& w : weights) {
    if (w.index < 0 || w.index >= int(canonical.size())) return std::nullopt;
    total += w.weight;
    meanA += w.weight * canonPoint(w.index);
    meanB += w.weight * meshPoint(w.index);
  }
  if (!(total > 0)) return std::nullopt;
  meanA /= total;
  meanB /= total;
  // Kabsch: the rotation R maximising sum w (b - meanB) . R (a - meanA).
  cv::Matx33d cov = cv::Matx33d::zeros();
  for (const CanonicalWeight& w : weights) {
    const cv::Vec3d a = canonPoint(w.index) - meanA, b = meshPoint(w.index) - meanB;
    cov += w.weight * cv::Matx33d(b[0] * a[0], b[0] * a[1], b[0] * a[2], b[1] * a[0], b[1] * a[1],
                                  b[1] * a[2], b[2] * a[0], b[2] * a[1], b[2] * a[2]);
  }
  cv::Mat u, s, vt;
  cv::SVD::compute(cv::Mat(cov), s, u, vt);
  if (s.at<double>(0) <= 0) return std::nullopt;
  cv::Mat d = cv::Mat::eye(3, 3, CV_64F);
  if (cv::determinant(u * vt) < 0) d.at<double>(2, 2) = -1;
  const cv::Mat r = u * d * vt;
  // Where the canonical face's forward (z) and up (y) axes point after the turn.
  // r = Rz(roll) Ry(yaw) Rx(pitch): the turn in the head's own frame, whatever its lean.
  // Rx turns the forward axis down for a positive angle, Ry turns it to the right.
  constexpr double kDegrees = 180 / M_PI;
  HeadPose pose;
  pose.yaw = -std::asin(std::clamp(r.at<double>(2, 0), -1.0, 1.0)) * kDegrees;
  pose.pitch = -std::atan2(r.at<double>(2, 1), r.at<double>(2, 2)) * kDegrees + kLevelHeadPitch;
  pose.roll = -std::atan2(r.at<double>(1, 0), r.at<double>(0, 0)) * kDegrees;
  return pose;
}

}  // namespace kadrio::vision
