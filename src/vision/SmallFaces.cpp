#include "vision/SmallFaces.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "vision/Sampling.h"

namespace kadrio::vision {
namespace {
constexpr int kMaskInput = 256;
constexpr float kPerson = 0.5f;
// At most this many people are looked at, and none smaller than this many mask pixels.
constexpr size_t kMostPeople = 6;
constexpr int kSmallestPerson = 6;
// The square a face is looked for in is sampled to this many pixels across before the
// detector letterboxes it: enough that a face of a fifth of it keeps its detail.
constexpr int kSquarePixels = 384;
}  // namespace

std::vector<cv::Rect2d> HeadSquaresFor(const std::vector<cv::Rect2d>& people, size_t most) {
  std::vector<cv::Rect2d> sorted = people;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const cv::Rect2d& a, const cv::Rect2d& b) { return a.area() > b.area(); });
  if (sorted.size() > most) sorted.resize(most);
  std::vector<cv::Rect2d> squares;
  for (const cv::Rect2d& p : sorted) {
    const double side = 1.5 * std::max(p.width, p.height / 3);
    if (!(side > 0)) continue;
    const double cx = p.x + p.width / 2;
    squares.emplace_back(cx - side / 2, p.y - 0.15 * side, side, side);
  }
  return squares;
}

std::vector<FaceBox> DetectSmallFaces(const cv::Mat& rgb, cv::dnn::Net& segmentation, cv::dnn::Net& fullRange) {
  if (rgb.empty()) return {};
  const double side = std::max(rgb.cols, rgb.rows);
  const cv::Point2d centre(rgb.cols / 2.0, rgb.rows / 2.0);
  const cv::Mat input = SampleSquare(rgb, centre, side, 0, kMaskInput);
  segmentation.setInput(cv::dnn::blobFromImage(input, 1.0 / 255, cv::Size(), cv::Scalar(), false, false, CV_32F));
  const cv::Mat out = segmentation.forward();
  if (out.total() != size_t(kMaskInput) * kMaskInput) return {};
  const cv::Mat mask(kMaskInput, kMaskInput, CV_32F, const_cast<float*>(out.ptr<float>()));
  cv::Mat person = mask > kPerson;
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(person, labels, stats, centroids, 8, CV_32S);
  std::vector<cv::Rect2d> people;
  const double step = side / kMaskInput;
  for (int i = 1; i < count; ++i) {
    if (stats.at<int>(i, cv::CC_STAT_AREA) < kSmallestPerson) continue;
    const cv::Point2d tl = FromSquare(cv::Point2d(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP)),
                                      centre, side, 0, kMaskInput);
    people.emplace_back(tl.x, tl.y, stats.at<int>(i, cv::CC_STAT_WIDTH) * step,
                        stats.at<int>(i, cv::CC_STAT_HEIGHT) * step);
  }
  std::vector<FaceBox> found;
  for (const cv::Rect2d& square : HeadSquaresFor(people, kMostPeople)) {
    const cv::Point2d mid(square.x + square.width / 2, square.y + square.height / 2);
    const int pixels = std::clamp(int(std::lround(square.width)), 1, kSquarePixels);
    const cv::Mat crop = SampleSquare(rgb, mid, square.width, 0, pixels);
    for (FaceBox f : DetectFaces(crop, fullRange, true)) {
      const auto back = [&](cv::Point2d p) { return FromSquare(p, mid, square.width, 0, pixels); };
      f.box = cv::Rect2d(back(f.box.tl()), back(f.box.br()));
      for (cv::Point2d& p : f.points) p = back(p);
      found.push_back(f);
    }
  }
  if (found.empty()) {
    // No person the mask shows holds a face: overlapping tiles, a third of the shorter side
    // across, so a face of 1/40 of that side is 1/13 of a tile.
    const int shorter = std::min(rgb.cols, rgb.rows);
    const int tile = std::min(std::max(shorter / 3, 192), shorter);
    const auto starts = [tile](int length) {
      std::vector<int> at;
      const int count = std::max(1, int(std::ceil((length - tile) / (tile * 2.0 / 3))) + 1);
      for (int i = 0; i < count; ++i) at.push_back(count == 1 ? 0 : int(std::lround(double(length - tile) * i / (count - 1))));
      return at;
    };
    for (int y : starts(rgb.rows))
      for (int x : starts(rgb.cols))
        for (FaceBox f : DetectFaces(rgb(cv::Rect(x, y, tile, tile)), fullRange, true)) {
          f.box.x += x;
          f.box.y += y;
          for (cv::Point2d& p : f.points) p += cv::Point2d(x, y);
          found.push_back(f);
        }
  }
  return KeepBest(std::move(found));
}

}  // namespace kadrio::vision
