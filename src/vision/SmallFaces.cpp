#include "vision/SmallFaces.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <opencv2/core/utility.hpp>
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
// The full-range detector's input, and the height (crown to chin) a head needs in it to be
// found reliably: from 21 pixels on, every face of a trial on busy grounds was.
constexpr int kDetectorInput = 192;
constexpr double kHeadInInput = 21;
// The score a face needs in these crops, below the first search's 0.5: the faces
// here are at the detector's smallest, and the mesh's presence score still weeds out mistakes.
constexpr float kCropScore = 0.4f;
// The smallest head the tiles look for, as a part of the picture's shorter side (a face of
// about 1/40 of it), and how many such heads neighbouring tiles overlap by, so that each
// lies whole in one tile (larger faces across a tile's edge are the people's squares' part).
constexpr double kSmallestHead = 1.0 / 25;
constexpr double kOverlapHeads = 1.0;

// A tile whose local contrast stays below this many grey levels holds no face (a wall, a clear sky).
constexpr int kFlatRange = 12;
// More networks at once than this gain little on a crop this small.
constexpr int kMostNets = 4;

// A square of the picture the detector looks at: centred on `centre`, `side` picture pixels
// across, sampled into `pixels` x `pixels`.
struct Crop {
  cv::Point2d centre;
  double side = 0;
  int pixels = 0;
};

cv::Mat PixelsOf(const cv::Mat& rgb, const Crop& c) {
  // A tile inside the picture at its own scale is a view of it, no copy.
  const cv::Rect whole(int(std::lround(c.centre.x - c.side / 2)), int(std::lround(c.centre.y - c.side / 2)),
                       c.pixels, c.pixels);
  if (c.pixels == c.side && (whole & cv::Rect(0, 0, rgb.cols, rgb.rows)) == whole) return rgb(whole);
  return SampleSquare(rgb, c.centre, c.side, 0, c.pixels);
}

// The faces the full-range detector finds in each crop, in the picture's pixels, crops in the
// order given. The crops are shared out among the networks, which run at once; none is started
// once `cancel` is true.
std::vector<FaceBox> DetectInCrops(const cv::Mat& rgb, const std::vector<Crop>& crops,
                                   const std::vector<cv::dnn::Net*>& nets, const std::atomic<bool>* cancel) {
  std::vector<std::vector<FaceBox>> perCrop(crops.size());
  std::atomic<size_t> next{0};
  const auto work = [&](const cv::Range& range) {
    for (int n = range.start; n < range.end; ++n)
      for (size_t i; (i = next.fetch_add(1)) < crops.size();) {
        if (cancel && cancel->load(std::memory_order_relaxed)) break;
        const Crop& c = crops[i];
        for (FaceBox f : DetectFaces(PixelsOf(rgb, c), *nets[size_t(n)], true, kCropScore)) {
          const auto back = [&](cv::Point2d p) { return FromSquare(p, c.centre, c.side, 0, c.pixels); };
          f.box = cv::Rect2d(back(f.box.tl()), back(f.box.br()));
          for (cv::Point2d& p : f.points) p = back(p);
          perCrop[i].push_back(f);
        }
      }
  };
  const int count = int(std::min(nets.size(), crops.size()));
  if (count > 1)
    cv::parallel_for_(cv::Range(0, count), work, count);
  else if (count == 1)
    work(cv::Range(0, 1));
  std::vector<FaceBox> found;
  for (const std::vector<FaceBox>& faces : perCrop) found.insert(found.end(), faces.begin(), faces.end());
  return found;
}

// Where `count` tiles of `tile` pixels start along `length`, spread evenly with both ends covered.
std::vector<int> TileStarts(int length, int tile, int count) {
  std::vector<int> at;
  for (int i = 0; i < count; ++i)
    at.push_back(count == 1 ? 0 : int(std::lround(double(length - tile) * i / (count - 1))));
  return at;
}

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

std::vector<cv::Rect> SmallFaceTiles(const cv::Mat& rgb) {
  const int shorter = std::min(rgb.cols, rgb.rows);
  if (shorter < 1) return {};
  const double head = shorter * kSmallestHead;
  const int tile = std::clamp(int(head * kDetectorInput / kHeadInInput), std::min(kDetectorInput, shorter), shorter);
  const int overlap = std::min(int(std::ceil(head * kOverlapHeads)), tile / 2);
  const auto count = [&](int length) {
    return length <= tile ? 1 : int(std::ceil(double(length - overlap) / (tile - overlap)));
  };
  // The local contrast: the grey levels' range over 3 x 3 pixels of a copy shrunk so that the
  // smallest head is about 8 pixels tall. A sky's or a lit wall's slow shading stays low there.
  cv::Mat grey, small, high, low;
  cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
  const int shrink = std::max(1, int(head / 8));
  cv::resize(grey, small, cv::Size(std::max(1, rgb.cols / shrink), std::max(1, rgb.rows / shrink)), 0, 0, cv::INTER_AREA);
  cv::dilate(small, high, cv::Mat());
  cv::erode(small, low, cv::Mat());
  const cv::Mat contrast = high - low;
  std::vector<cv::Rect> tiles;
  for (int y : TileStarts(rgb.rows, tile, count(rgb.rows)))
    for (int x : TileStarts(rgb.cols, tile, count(rgb.cols))) {
      const cv::Rect r(x, y, tile, tile);
      const cv::Rect inSmall = cv::Rect(x / shrink, y / shrink, tile / shrink + 1, tile / shrink + 1) &
                               cv::Rect(0, 0, contrast.cols, contrast.rows);
      double most = 0;
      cv::minMaxLoc(contrast(inSmall), nullptr, &most);
      if (most >= kFlatRange) tiles.push_back(r);
    }
  return tiles;
}

std::vector<FaceBox> DetectSmallFaces(const cv::Mat& rgb, FaceModels& models, const std::atomic<bool>* cancel) {
  if (rgb.empty()) return {};
  const double side = std::max(rgb.cols, rgb.rows);
  const cv::Point2d centre(rgb.cols / 2.0, rgb.rows / 2.0);
  const cv::Mat input = SampleSquare(rgb, centre, side, 0, kMaskInput);
  models.segmentation.setInput(
      cv::dnn::blobFromImage(input, 1.0 / 255, cv::Size(), cv::Scalar(), false, false, CV_32F));
  const cv::Mat out = models.segmentation.forward();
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
  const std::vector<cv::dnn::Net*> nets = FullRangeNets(models, std::clamp(cv::getNumThreads(), 1, kMostNets));
  std::vector<Crop> crops;
  for (const cv::Rect2d& square : HeadSquaresFor(people, kMostPeople))
    crops.push_back({cv::Point2d(square.x + square.width / 2, square.y + square.height / 2), square.width,
                     std::clamp(int(std::lround(square.width)), 1, kSquarePixels)});
  // The tiles too, in the same batch: a face the people's squares find says nothing of the people
  // the mask missed (far off, or beside a nearer one), and the tiles cost about what a faceless
  // picture's search costs anyway.
  for (const cv::Rect& t : SmallFaceTiles(rgb))
    crops.push_back({cv::Point2d(t.x + t.width / 2.0, t.y + t.height / 2.0), double(t.width), t.width});
  return KeepBest(DetectInCrops(rgb, crops, nets, cancel));
}

}  // namespace kadrio::vision
