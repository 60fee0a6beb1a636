#include "vision/FaceAnalysis.h"
#include "vision/EyeLine.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "vision/FaceDetector.h"
#include "vision/FaceModels.h"
#include "vision/HeadCrown.h"

namespace kadrio::vision {
namespace {

// A finished photo is small; a photo made elsewhere may be large, and is shrunk for the
// networks and the pixel measures alike.
constexpr int kWorkingSide = 1024;
constexpr int kSmallestPicture = 16;
constexpr int kMaskInput = 256;
constexpr double kCoarsestMask = 2;
constexpr float kMinPresence = 0.5f;

// A null flag means the work cannot be cancelled. Relaxed order is enough because the flag guards
// no other data.
bool Cancelled(const std::atomic<bool>* cancel) {
  return cancel && cancel->load(std::memory_order_relaxed);
}

// A square mask (probabilities, float) over the picture square of `side` centred on `centre`,
// mapped to the picture's pixels by bilinear sampling.
cv::Mat MaskOver(const cv::Mat& square, cv::Size picture, cv::Point2d centre, double side) {
  const int n = square.rows;
  // Square pixel (u, v) covers picture (x0 + u * step, ...).
  const double step = side / n;
  const double x0 = centre.x - side / 2, y0 = centre.y - side / 2;
  std::vector<int> u0s(size_t(picture.width)), u1s(size_t(picture.width));
  std::vector<float> fus(size_t(picture.width));
  for (int x = 0; x < picture.width; ++x) {
    const double u = std::clamp((x + 0.5 - x0) / step - 0.5, 0.0, n - 1.0);
    u0s[size_t(x)] = int(u);
    u1s[size_t(x)] = std::min(int(u) + 1, n - 1);
    fus[size_t(x)] = float(u - int(u));
  }
  cv::Mat mask(picture, CV_32F);
  for (int y = 0; y < picture.height; ++y) {
    float* row = mask.ptr<float>(y);
    const double v = std::clamp((y + 0.5 - y0) / step - 0.5, 0.0, n - 1.0);
    const int v0 = int(v);
    const int v1 = std::min(v0 + 1, n - 1);
    const float fv = float(v - v0);
    const float* a = square.ptr<float>(v0);
    const float* b = square.ptr<float>(v1);
    for (int x = 0; x < picture.width; ++x) {
      const int u0 = u0s[size_t(x)], u1 = u1s[size_t(x)];
      const float fu = fus[size_t(x)];
      const float top = a[u0] + (a[u1] - a[u0]) * fu, bottom = b[u0] + (b[u1] - b[u0]) * fu;
      row[x] = top + (bottom - top) * fv;
    }
  }
  return mask;
}

// The person mask over the whole picture: one pass on the square around it (its edge pixels
// repeated), mapped back to the picture's pixels.
cv::Mat WholeMask(const cv::Mat& rgb, cv::dnn::Net& segmentation) {
  const double side = std::max(rgb.cols, rgb.rows);
  const cv::Point2d centre(rgb.cols / 2.0, rgb.rows / 2.0);
  const cv::Mat input = SampleSquare(rgb, centre, side, 0, kMaskInput);
  segmentation.setInput(cv::dnn::blobFromImage(input, 1.0 / 255, cv::Size(), cv::Scalar(), false,
                                               false, CV_32F));
  const cv::Mat out = segmentation.forward();
  if (out.total() != size_t(kMaskInput) * kMaskInput) return {};
  const cv::Mat square(kMaskInput, kMaskInput, CV_32F, const_cast<float*>(out.ptr<float>()));
  return MaskOver(square, rgb.size(), centre, side);
}

// Whether the crown's window holds the whole picture, as it does on a finished photo: its mask
// then serves as the person mask, at no more than this coarser sampling than the picture's own.
bool Covers(const CrownWindow& w, cv::Size picture) {
  const double half = w.side / 2;
  return w.centre.x - half <= 0 && w.centre.y - half <= 0 && w.centre.x + half >= picture.width &&
         w.centre.y + half >= picture.height && w.side <= kCoarsestMask * std::max(picture.width, picture.height);
}

}  // namespace

std::optional<FaceAnalysis> AnalyseFaces(const QImage& photo, const std::atomic<bool>* cancel) {
  FaceAnalysis result;
  if (photo.isNull()) return result;
  result.work = MakeWorkingCopy(photo, kWorkingSide);
  if (result.work.rgb.empty() || photo.width() < kSmallestPicture ||
      photo.height() < kSmallestPicture)
    return result;
  FaceModels* models = SharedFaceModels();
  if (!models) {
    result.modelsMissing = true;
    return result;
  }
  const cv::Mat& rgb = result.work.rgb;
  std::unique_lock lock(models->mutex);
  for (bool fullRange : {false, true}) {
    if (Cancelled(cancel)) return std::nullopt;
    std::vector<FaceBox> faces =
        DetectFaces(rgb, fullRange ? models->fullRange : models->shortRange, fullRange);
    if (faces.empty()) continue;
    std::stable_sort(faces.begin(), faces.end(),
                     [](const FaceBox& a, const FaceBox& b) { return a.box.area() > b.box.area(); });
    result.mesh = MeshOfDetection(faces.front(), rgb, models->mesh, kMinPresence);
    if (!result.mesh) continue;
    for (const FaceBox& f : faces) result.faces.push_back(f.box);
    // A smaller second face (a passer-by, a picture on the wall) may be below what the
    // short-range network sees: the full-range one adds the faces it finds elsewhere.
    if (!fullRange) {
      for (const FaceBox& f : DetectFaces(rgb, models->fullRange, true)) {
        const bool known = std::any_of(result.faces.begin(), result.faces.end(), [&](const cv::Rect2d& k) {
          return (k & f.box).area() > 0.3 * std::min(k.area(), f.box.area());
        });
        if (!known) result.faces.push_back(f.box);
      }
      std::stable_sort(result.faces.begin() + 1, result.faces.end(),
                       [](const cv::Rect2d& a, const cv::Rect2d& b) { return a.area() > b.area(); });
    }
    break;
  }
  if (Cancelled(cancel)) return std::nullopt;
  if (!result.mesh) return result;

  const std::vector<cv::Point2d>& p = result.mesh->points;
  double faceLeft = p[0].x, faceRight = p[0].x;
  for (const cv::Point2d& q : p) {
    faceLeft = std::min(faceLeft, q.x);
    faceRight = std::max(faceRight, q.x);
  }
  CrownMask crownMask;
  result.crownY = FindCrownRow(rgb, p[kChinTip], p[kForeheadTop], faceLeft, faceRight,
                               models->segmentation, &crownMask);
  if (Cancelled(cancel)) return std::nullopt;
  result.personMask = !crownMask.mask.empty() && Covers(crownMask.window, rgb.size())
                          ? MaskOver(crownMask.mask, rgb.size(), crownMask.window.centre, crownMask.window.side)
                          : WholeMask(rgb, models->segmentation);
  return result;
}

}  // namespace kadrio::vision

namespace kadrio::vision {

std::optional<EyeLine> FindEyeLine(const QImage& photo) {
  const std::optional<FaceAnalysis> a = AnalyseFaces(photo, nullptr);
  if (!a || !a->mesh) return std::nullopt;
  const std::vector<cv::Point2d>& p = a->mesh->points;
  const cv::Point2d right = (p[33] + p[133]) * 0.5, left = (p[362] + p[263]) * 0.5;
  EyeLine e;
  // Picture y grows downwards, so a positive angle means the right-hand side as seen is lower: 10
  // down over 100 across gives about 5.7 degrees. Uniform shrinking leaves the angle alone, so
  // only the centre is divided by the scale.
  e.rollDegrees = std::atan2(left.y - right.y, left.x - right.x) * 180 / M_PI;
  e.centreX = (right.x + left.x) / 2 / a->work.scale;
  e.centreY = (right.y + left.y) / 2 / a->work.scale;
  return e;
}

}  // namespace kadrio::vision
