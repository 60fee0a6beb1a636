#include "vision/HeadFinder.h"

#include <algorithm>
#include <cmath>

#include "vision/FaceDetector.h"
#include "vision/FaceMesh.h"
#include "vision/FaceModels.h"
#include "vision/HeadChin.h"
#include "vision/HeadCrown.h"
#include "vision/Sampling.h"
#include "vision/SmallFaces.h"

namespace kadrio::vision {
namespace {

// The working copy is shrunk by a whole factor to a longer side of 1024 to 2047 pixels: a face
// of 1/40 of the photo's shorter side keeps 17 pixels or more, and the crops never start from a
// big picture.
constexpr int kWorkingSide = 1024;
// A picture smaller than this across cannot hold a face the detector finds.
constexpr int kSmallestPicture = 16;
// The mesh network's own face-presence score a face needs: weeds out detector mistakes.
constexpr float kMinPresence = 0.5f;
// At most this many faces are followed through the mesh (the largest ones).
constexpr size_t kMostFaces = 12;

bool Cancelled(const std::atomic<bool>* cancel) {
  return cancel && cancel->load(std::memory_order_relaxed);
}

// Two meshes of one face (two detections that the mesh drew onto the same face).
bool SameFace(const FaceMeshPoints& a, const FaceMeshPoints& b) {
  const cv::Point2d d = a.points[kChinTip] - b.points[kChinTip];
  const cv::Point2d h = a.points[kForeheadTop] - a.points[kChinTip];
  return std::hypot(d.x, d.y) < 0.3 * std::hypot(h.x, h.y);
}

// The crown and chin of one face in working-copy pixels, or nothing when the person mask does
// not hold it.
std::optional<HeadSuggestion> HeadOf(const FaceMeshPoints& mesh, const cv::Mat& rgb,
                                     cv::dnn::Net& segmentation) {
  const std::vector<cv::Point2d>& points = mesh.points;
  const cv::Point2d chin = points[kChinTip], forehead = points[kForeheadTop];
  double faceLeft = points[0].x, faceRight = points[0].x;
  for (const cv::Point2d& p : points) {
    faceLeft = std::min(faceLeft, p.x);
    faceRight = std::max(faceRight, p.x);
  }
  const std::optional<double> chinRow = ChinRow(rgb, points);
  if (!chinRow) return std::nullopt;
  const double chinY = *chinRow;

  const std::optional<double> crownY = FindCrownRow(rgb, chin, forehead, faceLeft, faceRight, segmentation);
  if (!crownY || !(*crownY < chinY)) return std::nullopt;
  // The crown point and the chin's point sit on the face's middle line (through the chin tip and
  // the forehead top), at the crown's and the chin's heights.
  const cv::Point2d axis = forehead - chin;
  const auto onAxis = [&](double y) {
    return std::abs(axis.y) > 1e-9 ? chin.x + axis.x * (y - chin.y) / axis.y : forehead.x;
  };
  HeadSuggestion head{onAxis(*crownY), *crownY, *chinRow, 1};
  head.chinX = onAxis(*chinRow);
  // The eyes as the photo check finds them: the middle of each eye's corners.
  const cv::Point2d right = (points[33] + points[133]) * 0.5, left = (points[362] + points[263]) * 0.5;
  head.eyesX = (right.x + left.x) / 2;
  head.eyesY = (right.y + left.y) / 2;
  head.rollDegrees = std::atan2(left.y - right.y, left.x - right.x) * 180 / M_PI;
  return head;
}

}  // namespace

std::vector<HeadSuggestion> FindHeads(const QImage& picture, const std::atomic<bool>* cancel) {
  if (picture.isNull() || picture.width() < kSmallestPicture ||
      picture.height() < kSmallestPicture)
    return {};
  FaceModels* models = SharedFaceModels();
  if (!models || Cancelled(cancel)) return {};

  const WorkingCopy work = MakeWorkingCopy(picture, kWorkingSide);
  if (work.rgb.empty() || Cancelled(cancel)) return {};

  std::unique_lock lock(models->mutex);
  // Both detectors (the short-range one sees large faces best, the full-range one smaller faces
  // beside them), their boxes merged; when neither finds a face the mesh accepts, a second
  // search around the people the person mask shows, for faces too small for the whole picture.
  std::vector<FaceMeshPoints> meshes;
  for (int pass = 0; pass < 2 && meshes.empty(); ++pass) {
    if (Cancelled(cancel)) return {};
    std::vector<FaceBox> faces;
    if (pass == 0) {
      faces = DetectFaces(work.rgb, models->shortRange, false);
      if (Cancelled(cancel)) return {};
      const std::vector<FaceBox> more = DetectFaces(work.rgb, models->fullRange, true);
      faces.insert(faces.end(), more.begin(), more.end());
      faces = KeepBest(std::move(faces));
    } else {
      faces = DetectSmallFaces(work.rgb, *models, cancel);
    }
    std::stable_sort(faces.begin(), faces.end(),
                     [](const FaceBox& a, const FaceBox& b) { return a.box.area() > b.box.area(); });
    if (faces.size() > kMostFaces) faces.resize(kMostFaces);
    for (const FaceBox& face : faces) {
      std::optional<FaceMeshPoints> mesh = MeshOfDetection(face, work.rgb, models->mesh, kMinPresence, cancel);
      if (Cancelled(cancel)) return {};
      if (mesh && std::none_of(meshes.begin(), meshes.end(), [&](const auto& m) { return SameFace(m, *mesh); }))
        meshes.push_back(std::move(*mesh));
    }
  }

  std::vector<HeadSuggestion> heads;
  for (const FaceMeshPoints& mesh : meshes) {
    if (Cancelled(cancel)) return {};
    std::optional<HeadSuggestion> head = HeadOf(mesh, work.rgb, models->segmentation);
    if (!head) continue;
    HeadSuggestion s;
    s.crownX = std::clamp(head->crownX / work.scale, 0.0, double(picture.width()));
    s.crownY = std::clamp(head->crownY / work.scale, 0.0, double(picture.height()));
    s.chinY = std::clamp(head->chinY / work.scale, 0.0, double(picture.height()));
    s.chinX = std::clamp(head->chinX / work.scale, 0.0, double(picture.width()));
    s.eyesX = head->eyesX / work.scale;
    s.eyesY = head->eyesY / work.scale;
    s.rollDegrees = head->rollDegrees;
    if (s.chinY > s.crownY) heads.push_back(s);
  }
  lock.unlock();
  std::stable_sort(heads.begin(), heads.end(), [](const HeadSuggestion& a, const HeadSuggestion& b) {
    return a.chinY - a.crownY > b.chinY - b.crownY;
  });
  for (HeadSuggestion& h : heads) h.facesFound = int(heads.size());
  if (Cancelled(cancel)) return {};
  return heads;
}

std::optional<HeadSuggestion> FindHead(const QImage& picture, const std::atomic<bool>* cancel) {
  std::vector<HeadSuggestion> heads = FindHeads(picture, cancel);
  if (heads.empty()) return std::nullopt;
  return heads.front();
}

}  // namespace kadrio::vision
