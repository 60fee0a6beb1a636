// A blank corner: the triangle of white a cut turned past the photo's edge leaves.
#include <algorithm>
#include <cmath>

#include "vision/PhotoCheckParts.h"

namespace kadrio::vision {
namespace {

// White as the fill is after a JPEG round trip: the fill is 255, its blocks' ringing a few less.
constexpr int kBlankLevel = 245;
constexpr int kSmallestLeg = 3;
constexpr double kPureShare = 0.6;
constexpr int kPureLevel = 252;
constexpr int kGapRows = 3;  // rows without blank that end the corner (a JPEG block may break one)

// The triangle's longer leg at the corner whose row and column step from (x0, y0) by (dx, dy);
// 0 when the blank there is no triangle narrowing away from the corner along a straight edge.
int WedgeAt(const cv::Mat& rgb, int x0, int y0, int dx, int dy) {
  const auto blank = [&](int x, int y) {
    const uchar* p = rgb.ptr<uchar>(y) + 3 * x;
    return p[0] >= kBlankLevel && p[1] >= kBlankLevel && p[2] >= kBlankLevel;
  };
  const auto run = [&](int k) {  // blank pixels from the edge along row k from the corner
    const int y = y0 + dy * k;
    int n = 0;
    while (n < rgb.cols && blank(x0 + dx * n, y)) ++n;
    return n;
  };
  std::vector<int> runs;
  int empty = 0;
  while (int(runs.size()) < rgb.rows && empty < kGapRows) {
    runs.push_back(run(int(runs.size())));
    empty = runs.back() ? 0 : empty + 1;
  }
  if (empty < kGapRows) return 0;  // blank down the whole side: a band, not a corner
  runs.resize(runs.size() - size_t(kGapRows));
  const int side = int(runs.size()), top = runs.empty() ? 0 : *std::max_element(runs.begin(), runs.end());
  if (side < kSmallestLeg || runs.front() < kSmallestLeg || top >= rgb.cols - 1) return 0;
  // A straight edge narrowing away from the corner: the runs on a falling line.
  double sk = 0, sr = 0, skk = 0, skr = 0;
  for (int k = 0; k < side; ++k) sk += k, sr += runs[size_t(k)], skk += double(k) * k, skr += double(k) * runs[size_t(k)];
  const double slope = (side * skr - sk * sr) / std::max(1e-9, side * skk - sk * sk);
  const double start = (sr - slope * sk) / side;
  if (!(slope < 0)) return 0;
  double squares = 0;
  for (int k = 0; k < side; ++k) squares += std::pow(runs[size_t(k)] - (start + slope * k), 2);
  if (std::sqrt(squares / side) > 1.2 + 0.02 * top) return 0;  // a JPEG block's worth off, no curve
  // The fill is white to within JPEG's ringing on most of the corner; a bright wall or blinds,
  // even clipped, seldom are.
  int64_t all = 0, pure = 0;
  for (int k = 0; k < side; ++k)
    for (int n = 0; n < runs[size_t(k)]; ++n, ++all) {
      const uchar* p = rgb.ptr<uchar>(y0 + dy * k) + 3 * (x0 + dx * n);
      if (std::min({p[0], p[1], p[2]}) >= kPureLevel) ++pure;
    }
  if (pure < kPureShare * all) return 0;
  return std::max(top, side);
}

}  // namespace

int BlankWedge(const cv::Mat& rgb) {
  if (rgb.empty() || rgb.type() != CV_8UC3) return 0;
  const int r = rgb.cols - 1, b = rgb.rows - 1;
  return std::max({WedgeAt(rgb, 0, 0, 1, 1), WedgeAt(rgb, r, 0, -1, 1), WedgeAt(rgb, 0, b, 1, -1),
                   WedgeAt(rgb, r, b, -1, -1)});
}

}  // namespace kadrio::vision
