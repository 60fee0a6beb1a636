#include "vision/HeadCrown.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "vision/AxisProfile.h"
#include "vision/Sampling.h"

namespace kadrio::vision {
namespace {
constexpr int kMaskInput = 256;
constexpr float kPerson = 0.75f;
// The crown lies this far above the forehead's top at the least and at the most, in fractions
// of the face's height (forehead top to chin): a shaved head to a face looking down.
constexpr double kLowestCrown = 0.2, kHighestCrown = 1.4;
// Above the head the mask is sure where its mean falls from kSure to kGone within kSureFall of
// the face's height, over a strip kFallWidth of the face's width either side of the face's
// middle. Seen on photos, a head against a plain or a blurred background falls within 0.1; the
// mask fades out slowly where the background is busy (leaves, a patterned wall, a second head
// behind) and runs on past the hair.
constexpr float kSure = 0.95f, kGone = 0.05f;
constexpr double kSureFall = 0.1, kFallWidth = 1.0 / 16;
// Where the mask is unsure, the strongest colour edge in a strip kEdgeWidth of the face's width
// either side is taken, from kEdgeBelow of the face's height below the start of the fade up to
// kEdgeIntoFall of the fade: the hair ends where the mask first starts to doubt.
constexpr double kEdgeWidth = 0.2, kEdgeBelow = 0.03, kEdgeIntoFall = 0.8;
constexpr int kEdgeRows = 64;

}  // namespace

CrownWindow CrownWindowFor(cv::Point2d chin, cv::Point2d forehead) {
  const cv::Point2d up = forehead - chin;
  return {forehead + 0.05 * up, 2.6 * std::hypot(up.x, up.y)};
}

std::optional<double> TopOfMask(const cv::Mat& mask, int left, int right, int startRow) {
  left = std::max(left, 0);
  right = std::min(right, mask.cols - 1);
  if (startRow < 0 || startRow >= mask.rows || left > right) return std::nullopt;
  // The top edge of the mask in each column, walking up from the start row.
  std::vector<double> tops;
  for (int x = left; x <= right; ++x) {
    if (!(mask.at<float>(startRow, x) > kPerson)) continue;
    int y = startRow;
    while (y > 0 && mask.at<float>(y - 1, x) > kPerson) --y;
    // The edge lies where the probability crosses the threshold between row y-1 and row y
    // (pixel centres at y - 0.5 and y + 0.5).
    double edge = y;
    if (y > 0) {
      const float inside = mask.at<float>(y, x), outside = mask.at<float>(y - 1, x);
      edge = y + 0.5 - double(inside - kPerson) / std::max(1e-6, double(inside - outside));
    }
    tops.push_back(edge);
  }
  if (tops.empty()) return std::nullopt;
  // A thin spike (a bright thing behind the head touching the hair) would win a plain
  // minimum; the median over a few neighbouring columns ignores it and hardly lowers a
  // round head's top.
  const int n = int(tops.size());
  const int reach = std::max(1, n / 8);
  double top = mask.rows;
  std::vector<double> window;
  for (int i = 0; i < n; ++i) {
    window.assign(tops.begin() + std::max(0, i - reach), tops.begin() + std::min(n, i + reach + 1));
    std::nth_element(window.begin(), window.begin() + window.size() / 2, window.end());
    top = std::min(top, window[window.size() / 2]);
  }
  return top;
}

double CrownInBand(double crown, cv::Point2d chin, cv::Point2d forehead) {
  const double rise = std::abs(chin.y - forehead.y);
  return std::clamp(crown, forehead.y - kHighestCrown * rise, forehead.y - kLowestCrown * rise);
}

std::optional<MaskFall> FallAbove(const cv::Mat& mask, int column, int reach, int startRow) {
  const int left = std::max(column - reach, 0), right = std::min(column + reach, mask.cols - 1);
  if (startRow < 0 || startRow >= mask.rows || left > right) return std::nullopt;
  std::optional<int> sureEnds;
  for (int y = startRow; y >= 0; --y) {
    const float* row = mask.ptr<float>(y);
    float sum = 0;
    for (int x = left; x <= right; ++x) sum += row[x];
    const float mean = sum / float(right - left + 1);
    if (!sureEnds && mean < kSure) sureEnds = y;
    if (mean < kGone) return MaskFall{*sureEnds, y};
  }
  return std::nullopt;
}

std::optional<double> FindCrownRow(const cv::Mat& rgb, cv::Point2d chin, cv::Point2d forehead,
                                   double faceLeft, double faceRight, cv::dnn::Net& segmentation,
                                   CrownMask* used) {
  const CrownWindow window = CrownWindowFor(chin, forehead);
  if (!(window.side >= 1)) return std::nullopt;
  const cv::Mat input = SampleSquare(rgb, window.centre, window.side, 0, kMaskInput);
  segmentation.setInput(cv::dnn::blobFromImage(input, 1.0 / 255, cv::Size(), cv::Scalar(), false,
                                               false, CV_32F));
  const cv::Mat out = segmentation.forward();
  if (out.total() != size_t(kMaskInput) * kMaskInput) return std::nullopt;
  const cv::Mat mask(kMaskInput, kMaskInput, CV_32F, const_cast<float*>(out.ptr<float>()));
  if (used) *used = CrownMask{mask.clone(), window};

  // Picture -> mask pixels.
  const double step = kMaskInput / window.side;
  const double x0 = window.centre.x - window.side / 2, y0 = window.centre.y - window.side / 2;
  const double quarter = (faceRight - faceLeft) / 4;
  const double middle = (faceLeft + faceRight) / 2;
  const int left = int(std::floor((middle - quarter - x0) * step));
  const int right = int(std::ceil((middle + quarter - x0) * step)) - 1;
  const int start = int(std::floor((forehead.y - y0) * step));
  const std::optional<double> top = TopOfMask(mask, left, right, start);
  if (!top) return std::nullopt;
  double crown = y0 + *top / step;

  const cv::Point2d along = chin - forehead;
  const double height = std::hypot(along.x, along.y);
  // Where the mask fades out slowly above the face's middle it is unsure where the head ends:
  // the colour edge down that column decides.
  const double faceWidth = faceRight - faceLeft;
  const int column = (left + right) / 2;
  const int reach = std::max(1, int(std::lround(kFallWidth * faceWidth * step)));
  const std::optional<MaskFall> fall = FallAbove(mask, column, reach, start);
  if (fall && height >= 8 && (fall->sureEnds - fall->gone) / step > kSureFall * height) {
    const double fadeStarts = y0 + (fall->sureEnds + 1) / step;
    const double from = fadeStarts + kEdgeBelow * height;
    const double to = fadeStarts - kEdgeIntoFall * (fall->sureEnds - fall->gone) / step;
    const double length = from - to;
    const double x = x0 + (column + 0.5) / step;
    const std::vector<float> strength = EdgeStrength(
        AxisColours(rgb, cv::Point2d(x, (from + to) / 2), cv::Point2d(0, 1), length, kEdgeWidth * faceWidth, kEdgeRows),
        2);
    // Every edge in reach counts alike: the strongest wins.
    if (const std::optional<double> row = EdgeNear(strength, 0, kEdgeRows - 1, kEdgeRows / 2.0, kEdgeRows * 1e3))
      crown = to + (*row + 0.5) * length / kEdgeRows;
  }
  // Whatever the mask says, the crown lies in a band above the forehead that the face's own
  // height bounds.
  return CrownInBand(crown, chin, forehead);
}

}  // namespace kadrio::vision
