#pragma once
// How much of each eye shows: the eye's own pixels (iris, pupil, the white) inside the mesh's eye
// outline, told from the lid by their colour against the skin below the eye.
#include <vector>

#include <opencv2/core.hpp>

namespace kadrio::vision {

struct EyeView {
  double visible = 0;   // share of the outline's pixels that are not skin, 0..1
  double irisX = 0;     // where the darkest part lies across the eye: -1 outer corner ... 1 inner
  bool measured = false;
};

// The photo's right-hand eye as seen (the person's right) when `right`, else the other.
EyeView ViewEye(const cv::Mat& rgb, const std::vector<cv::Point2d>& points, bool right);

}  // namespace kadrio::vision
