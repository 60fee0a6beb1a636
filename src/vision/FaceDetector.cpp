/*
 * Turns a picture into face boxes. DetectFaces picks the anchor table and input size for the
 * network, and Run letterboxes the picture, runs the network and hands its raw outputs to
 * DecodeDetections. That gives boxes in 0..1 of the input, thinned by KeepBest, which Run then
 * maps back to picture pixels. Scores, regressors and anchors are matched by index alone, so the
 * anchor order must stay that of the network's outputs.
 */
#include "vision/FaceDetector.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace kadrio::vision {
namespace {

constexpr double kOverlap = 0.3;

double Iou(const cv::Rect2d& a, const cv::Rect2d& b) {
  const double inter = (a & b).area();
  const double uni = a.area() + b.area() - inter;
  // Two empty boxes have no union; they count as not overlapping instead of dividing by zero.
  return uni > 0 ? inter / uni : 0;
}

// The picture letterboxed (centred, black bars) into a size x size network input in [-1, 1].
cv::Mat Letterbox(const cv::Mat& rgb, int size, double& scale, cv::Point2d& pad) {
  scale = double(size) / std::max(rgb.cols, rgb.rows);
  // The lower bound matters for very long pictures: 1000 x 2 into 128 would round to a height of
  // 0, which cannot be resized to.
  const cv::Size fitted(std::clamp(int(std::lround(rgb.cols * scale)), 1, size),
                        std::clamp(int(std::lround(rgb.rows * scale)), 1, size));
  cv::Mat square(size, size, CV_8UC3, cv::Scalar::all(0));
  const int x = (size - fitted.width) / 2, y = (size - fitted.height) / 2;
  cv::resize(rgb, square(cv::Rect(x, y, fitted.width, fitted.height)), fitted, 0, 0,
             cv::INTER_AREA);
  pad = cv::Point2d(x, y);
  // Work out the exact scale of the fitted area (rounding made it differ slightly).
  scale = double(fitted.width) / rgb.cols;
  // The mean is subtracted before scaling, so 0 (the bars too) becomes -1 and 255 becomes 1.
  return cv::dnn::blobFromImage(square, 1.0 / 127.5, cv::Size(), cv::Scalar::all(127.5), false,
                                false, CV_32F);
}

std::vector<FaceBox> Run(const cv::Mat& rgb, cv::dnn::Net& net, int size,
                         const std::vector<cv::Point2f>& anchors, float threshold) {
  double scale = 1;
  cv::Point2d pad;
  net.setInput(Letterbox(rgb, size, scale, pad));
  std::vector<cv::Mat> outs;
  net.forward(outs, net.getUnconnectedOutLayersNames());
  // Regressors have 16 values per anchor, scores one.
  const cv::Mat* regressors = nullptr;
  const cv::Mat* scores = nullptr;
  for (const cv::Mat& m : outs) {
    // Outputs are told apart by size, not by name or order: with 896 anchors, 14336 values are
    // regressors and 896 are scores.
    if (m.total() == anchors.size() * 16) regressors = &m;
    if (m.total() == anchors.size()) scores = &m;
  }
  if (!regressors || !scores) return {};
  std::vector<FaceBox> faces = DecodeDetections(scores->ptr<float>(), regressors->ptr<float>(),
                                                anchors, size, threshold);
  const auto toPicture = [&](cv::Point2d p) {
    // Undoes Letterbox. For 1000 x 750 in a 128 input, scale is 0.128 and pad (0, 16), so (0.5,
    // 0.5) goes to (500, 375). Boxes are not clipped and may reach past the picture.
    return cv::Point2d((p.x * size - pad.x) / scale, (p.y * size - pad.y) / scale);
  };
  for (FaceBox& f : faces) {
    const cv::Point2d tl = toPicture(f.box.tl()), br = toPicture(f.box.br());
    f.box = cv::Rect2d(tl, br);
    for (cv::Point2d& p : f.points) p = toPicture(p);
  }
  return faces;
}

}  // namespace

std::vector<cv::Point2f> DetectorAnchors(const std::vector<std::pair<int, int>>& layers) {
  std::vector<cv::Point2f> anchors;
  for (const auto& [cells, perCell] : layers)
    for (int y = 0; y < cells; ++y)
      for (int x = 0; x < cells; ++x)
        for (int k = 0; k < perCell; ++k)
          anchors.emplace_back((x + 0.5f) / cells, (y + 0.5f) / cells);
  return anchors;
}

std::vector<FaceBox> KeepBest(std::vector<FaceBox> found) {
  std::stable_sort(found.begin(), found.end(),
                   [](const FaceBox& a, const FaceBox& b) { return a.score > b.score; });
  std::vector<FaceBox> kept;
  // Each box is compared with kept ones only, so a box overlapping just a dropped one stays.
  for (const FaceBox& f : found) {
    const bool overlaps = std::any_of(kept.begin(), kept.end(),
                                      [&](const FaceBox& k) { return Iou(k.box, f.box) >= kOverlap; });
    if (!overlaps) kept.push_back(f);
  }
  return kept;
}

std::vector<FaceBox> DecodeDetections(const float* scores, const float* regressors,
                                      const std::vector<cv::Point2f>& anchors, int inputSize,
                                      float threshold) {
  // Compare logits rather than taking the logistic of every anchor.
  const float logitThreshold = std::log(threshold / (1 - threshold));
  std::vector<FaceBox> found;
  for (size_t i = 0; i < anchors.size(); ++i) {
    if (!(scores[i] > logitThreshold)) continue;  // also skips NaN
    const float* r = regressors + i * 16;
    // Offsets are in input pixels: 12.8 of 128 from an anchor at 0.5 gives 0.6.
    const double cx = r[0] / inputSize + anchors[i].x, cy = r[1] / inputSize + anchors[i].y;
    const double w = r[2] / inputSize, h = r[3] / inputSize;
    // Written as a negated test so that a NaN width or height is dropped as well.
    if (!(w > 0 && h > 0 && std::isfinite(cx) && std::isfinite(cy))) continue;
    FaceBox f;
    f.box = cv::Rect2d(cx - w / 2, cy - h / 2, w, h);
    for (int k = 0; k < 6; ++k)
      f.points[k] = cv::Point2d(r[4 + 2 * k] / inputSize + anchors[i].x,
                                r[5 + 2 * k] / inputSize + anchors[i].y);
    f.score = 1 / (1 + std::exp(-scores[i]));
    found.push_back(f);
  }
  return KeepBest(std::move(found));
}

std::vector<FaceBox> DetectFaces(const cv::Mat& rgb, cv::dnn::Net& net, bool fullRange, float threshold) {
  // Built once and shared by later calls: 16 x 16 x 2 + 8 x 8 x 6 = 896 anchors here, 48 x 48 =
  // 2304 below.
  static const std::vector<cv::Point2f> shortAnchors = DetectorAnchors({{16, 2}, {8, 6}});
  static const std::vector<cv::Point2f> fullAnchors = DetectorAnchors({{48, 1}});
  return fullRange ? Run(rgb, net, 192, fullAnchors, threshold) : Run(rgb, net, 128, shortAnchors, threshold);
}

}  // namespace kadrio::vision
