#include "vision/HeadFinder.h"

#include <algorithm>
#include <cmath>

#include "vision/FaceDetector.h"
#include "vision/FaceMesh.h"
#include "vision/FaceModels.h"
#include "vision/HeadCrown.h"
#include "vision/Sampling.h"

namespace kadrio::vision {
namespace {

// The working copy is shrunk by a whole factor to a longer side of 1024 to 2047 pixels: a face
// of 1/20 of the photo keeps 50 pixels or more, and the crops never start from a big picture.
constexpr int kWorkingSide = 1024;
// A picture smaller than this across cannot hold a face the detector finds.
constexpr int kSmallestPicture = 16;
// The mesh network's own face-presence score a face needs: weeds out detector mistakes.
constexpr float kMinPresence = 0.5f;

bool Cancelled(const std::atomic<bool>* cancel) {
  return cancel && cancel->load(std::memory_order_relaxed);
}

double EyeLineAngle(cv::Point2d rightEye, cv::Point2d leftEye) {
  return std::atan2(leftEye.y - rightEye.y, leftEye.x - rightEye.x);
}

// The mesh points of the largest face: a first pass around the detection, a second around
// the first pass's points. Nothing when the mesh sees no face there.
std::optional<FaceMeshPoints> MeshOfLargest(const std::vector<FaceBox>& faces, const cv::Mat& rgb,
                                            cv::dnn::Net& net, const std::atomic<bool>* cancel) {
  const FaceBox& face = *std::max_element(faces.begin(), faces.end(), [](const auto& a, const auto& b) {
    return a.box.area() < b.box.area();
  });
  MeshCrop crop;
  crop.centre = (face.box.tl() + face.box.br()) * 0.5;
  crop.side = 1.5 * std::max(face.box.width, face.box.height);
  crop.angle = EyeLineAngle(face.points[0], face.points[1]);
  std::optional<FaceMeshPoints> mesh;
  for (int pass = 0; pass < 2; ++pass) {
    if (Cancelled(cancel)) return std::nullopt;
    mesh = RunFaceMesh(rgb, crop, net);
    if (!mesh || mesh->presence < kMinPresence) return std::nullopt;
    const auto& p = mesh->points;
    crop = CropAroundPoints(p, EyeLineAngle(p[kRightEyeOuter], p[kLeftEyeOuter]));
  }
  return mesh;
}

}  // namespace

std::optional<HeadSuggestion> FindHead(const QImage& picture, const std::atomic<bool>* cancel) {
  if (picture.isNull() || picture.width() < kSmallestPicture ||
      picture.height() < kSmallestPicture)
    return std::nullopt;
  FaceModels* models = SharedFaceModels();
  if (!models || Cancelled(cancel)) return std::nullopt;

  const WorkingCopy work = MakeWorkingCopy(picture, kWorkingSide);
  if (work.rgb.empty() || Cancelled(cancel)) return std::nullopt;

  std::unique_lock lock(models->mutex);
  if (Cancelled(cancel)) return std::nullopt;
  // The short-range detector first; the full-range one when it finds nothing, or when what
  // it found is no face to the mesh (a small face can make it see the whole figure as one).
  std::optional<FaceMeshPoints> mesh;
  for (bool fullRange : {false, true}) {
    if (Cancelled(cancel)) return std::nullopt;
    const std::vector<FaceBox> faces =
        DetectFaces(work.rgb, fullRange ? models->fullRange : models->shortRange, fullRange);
    if (faces.empty()) continue;
    mesh = MeshOfLargest(faces, work.rgb, models->mesh, cancel);
    if (mesh || Cancelled(cancel)) break;
  }
  if (!mesh) return std::nullopt;
  const std::vector<cv::Point2d>& points = mesh->points;

  double chinY = points[kJawOutline[0]].y;
  for (int i : kJawOutline) chinY = std::max(chinY, points[i].y);
  double faceLeft = points[0].x, faceRight = points[0].x;
  for (const cv::Point2d& p : points) {
    faceLeft = std::min(faceLeft, p.x);
    faceRight = std::max(faceRight, p.x);
  }
  const cv::Point2d chin = points[kChinTip], forehead = points[kForeheadTop];

  if (Cancelled(cancel)) return std::nullopt;
  const std::optional<double> crownY =
      FindCrownRow(work.rgb, chin, forehead, faceLeft, faceRight, models->segmentation);
  lock.unlock();
  if (!crownY || !(*crownY < chinY)) return std::nullopt;

  // The crown point sits on the face's middle line (through the chin tip and the forehead
  // top), at the crown's height.
  const cv::Point2d axis = forehead - chin;
  const double crownX =
      std::abs(axis.y) > 1e-9 ? chin.x + axis.x * (*crownY - chin.y) / axis.y : forehead.x;

  HeadSuggestion s;
  s.crownX = std::clamp(crownX / work.scale, 0.0, double(picture.width()));
  s.crownY = std::clamp(*crownY / work.scale, 0.0, double(picture.height()));
  s.chinY = std::clamp(chinY / work.scale, 0.0, double(picture.height()));
  if (!(s.chinY > s.crownY) || Cancelled(cancel)) return std::nullopt;
  return s;
}

}  // namespace kadrio::vision
