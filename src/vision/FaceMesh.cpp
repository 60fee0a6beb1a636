/*
 * Places the 468 mesh points on a face by sampling a square turned along the eye line, running the
 * network on it and mapping the points back to the picture. MeshOfDetection does this twice: the
 * detector's box gives the first crop, and the points found there give a tighter fitted second
 * one. Each pass must reach the presence threshold.
 */
#include "vision/FaceMesh.h"

#include <algorithm>
#include <cmath>

#include "vision/Sampling.h"

namespace kadrio::vision {
namespace {
constexpr int kMeshInput = 192;
constexpr int kMeshPoints = 468;
}  // namespace

// Extents are taken in the turned frame, so a leaning face gets a square that leans with it.
// Points (0, 0) and (100, 0) at angle 0 give centre (50, 0) and side 150. An empty list gives a
// negative side, which RunFaceMesh refuses.
MeshCrop CropAroundPoints(const std::vector<cv::Point2d>& points, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  double minU = 1e300, maxU = -1e300, minV = 1e300, maxV = -1e300;
  for (const cv::Point2d& p : points) {
    const double u = c * p.x + s * p.y, v = -s * p.x + c * p.y;  // into the eye-line frame
    minU = std::min(minU, u);
    maxU = std::max(maxU, u);
    minV = std::min(minV, v);
    maxV = std::max(maxV, v);
  }
  const double u = (minU + maxU) / 2, v = (minV + maxV) / 2;
  MeshCrop crop;
  // The middle was found in the turned frame; this rotates it back to picture axes.
  crop.centre = cv::Point2d(c * u - s * v, s * u + c * v);
  crop.side = 1.5 * std::max(maxU - minU, maxV - minV);
  crop.angle = angle;
  return crop;
}

std::optional<FaceMeshPoints> RunFaceMesh(const cv::Mat& rgb, const MeshCrop& crop,
                                          cv::dnn::Net& mesh) {
  // Written as a negated comparison so that a NaN side is refused as well.
  if (!(crop.side >= 1) || !std::isfinite(crop.centre.x) || !std::isfinite(crop.centre.y))
    return std::nullopt;
  const cv::Mat input = SampleSquare(rgb, crop.centre, crop.side, crop.angle, kMeshInput);
  mesh.setInput(cv::dnn::blobFromImage(input, 1.0 / 255, cv::Size(), cv::Scalar(), false, false,
                                       CV_32F));
  std::vector<cv::Mat> outs;
  mesh.forward(outs, mesh.getUnconnectedOutLayersNames());
  const cv::Mat* landmarks = nullptr;
  const cv::Mat* score = nullptr;
  for (const cv::Mat& m : outs) {
    // The landmarks are x, y and depth for each point, 1404 values; the lone value is the presence
    // logit.
    if (m.total() == size_t(kMeshPoints) * 3) landmarks = &m;
    if (m.total() == 1) score = &m;
  }
  if (!landmarks || !score) return std::nullopt;
  FaceMeshPoints result;
  result.presence = 1 / (1 + std::exp(-score->ptr<float>()[0]));
  const float* v = landmarks->ptr<float>();
  result.points.reserve(kMeshPoints);
  result.depth.reserve(kMeshPoints);
  for (int i = 0; i < kMeshPoints; ++i) {
    const cv::Point2d p(v[3 * i], v[3 * i + 1]);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    result.points.push_back(FromSquare(p, crop.centre, crop.side, crop.angle, kMeshInput));
    // Depth gets the same scaling as x and y, so the three stay comparable: with a side of 384, a
    // depth of 10 becomes 20 picture pixels.
    result.depth.push_back(double(v[3 * i + 2]) * crop.side / kMeshInput);
  }
  return result;
}

double EyeLineAngle(cv::Point2d rightEye, cv::Point2d leftEye) {
  return std::atan2(leftEye.y - rightEye.y, leftEye.x - rightEye.x);
}

std::optional<FaceMeshPoints> MeshOfDetection(const FaceBox& face, const cv::Mat& rgb, cv::dnn::Net& net,
                                              float minPresence, const std::atomic<bool>* cancel) {
  MeshCrop crop;
  crop.centre = (face.box.tl() + face.box.br()) * 0.5;
  crop.side = 1.5 * std::max(face.box.width, face.box.height);
  crop.angle = EyeLineAngle(face.points[0], face.points[1]);
  std::optional<FaceMeshPoints> mesh;
  for (int pass = 0; pass < 2; ++pass) {
    if (cancel && cancel->load(std::memory_order_relaxed)) return std::nullopt;
    mesh = RunFaceMesh(rgb, crop, net);
    if (!mesh || mesh->presence < minPresence) return std::nullopt;
    const auto& p = mesh->points;
    // The outer eye corners of the mesh replace the detector's eye points, so the second pass is
    // turned by the mesh's own eye line.
    crop = CropAroundPoints(p, EyeLineAngle(p[kRightEyeOuter], p[kLeftEyeOuter]));
  }
  return mesh;
}

}  // namespace kadrio::vision
