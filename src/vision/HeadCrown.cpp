#include "vision/HeadCrown.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "vision/Sampling.h"

namespace kadrio::vision {
namespace {
constexpr int kMaskInput = 256;
constexpr float kPerson = 0.75f;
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
    // The edge lies where the probability crosses one half between row y-1 and row y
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

std::optional<double> FindCrownRow(const cv::Mat& rgb, cv::Point2d chin, cv::Point2d forehead,
                                   double faceLeft, double faceRight, cv::dnn::Net& segmentation) {
  const CrownWindow window = CrownWindowFor(chin, forehead);
  if (!(window.side >= 1)) return std::nullopt;
  const cv::Mat input = SampleSquare(rgb, window.centre, window.side, 0, kMaskInput);
  segmentation.setInput(cv::dnn::blobFromImage(input, 1.0 / 255, cv::Size(), cv::Scalar(), false,
                                               false, CV_32F));
  const cv::Mat out = segmentation.forward();
  if (out.total() != size_t(kMaskInput) * kMaskInput) return std::nullopt;
  const cv::Mat mask(kMaskInput, kMaskInput, CV_32F, const_cast<float*>(out.ptr<float>()));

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
  return y0 + *top / step;
}

}  // namespace kadrio::vision
