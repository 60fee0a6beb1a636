#pragma once
// The chin as a person marks it: the lower edge of the chin (of a beard, its lower edge) as
// seen in the picture. The mesh's chin point lies on the jaw's surface, a little above that edge.
#include <optional>
#include <vector>

#include <opencv2/core.hpp>

namespace kadrio::vision {

// How far (in picture pixels, along the face's axis from the forehead down to the chin) the
// chin's lower edge lies below the mesh's chin point, for an 8-bit RGB picture. `halfWidth` is
// half the width of the strip looked at, across the axis.
double ChinEdgeOffset(const cv::Mat& rgb, cv::Point2d chin, cv::Point2d forehead, double halfWidth);

// The chin's row for a face's 468 mesh points: the lowest point of the jaw line, moved down the
// face's axis by ChinEdgeOffset. The head finder marks the chin there and the photo check
// measures the head down to it, so the head a frame is laid for is the head the check sees.
// Nothing when the face has no height.
std::optional<double> ChinRow(const cv::Mat& rgb, const std::vector<cv::Point2d>& points);

}  // namespace kadrio::vision
