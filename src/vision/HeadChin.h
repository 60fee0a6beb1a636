#pragma once
// The chin as a person marks it: the lower edge of the chin (of a beard, its lower edge) as
// seen in the picture. The mesh's chin point lies on the jaw's surface, a little above that edge.
#include <vector>

#include <opencv2/core.hpp>

namespace kadrio::vision {

// Colour change along a profile of mean colours (one per row of a strip down the face's
// axis): the distance between the colours `reach` rows below and above each row, 0 where
// either lies outside.
std::vector<float> EdgeStrength(const std::vector<cv::Vec3f>& profile, int reach);

// The row of the chin's lower edge in `strength`: of the peaks between rows `first` and `last`
// at least a faint edge strong, the one strongest once weighed by how near it lies to
// `usualRow` (a bell of width `spreadRows`); `usualRow` when there is none.
double ChinEdgeRow(const std::vector<float>& strength, int first, int last, double usualRow, double spreadRows);

// How far (in picture pixels, along the face's axis from the forehead down to the chin) the
// chin's lower edge lies below the mesh's chin point, for an 8-bit RGB picture. `halfWidth` is
// half the width of the strip looked at, across the axis.
double ChinEdgeOffset(const cv::Mat& rgb, cv::Point2d chin, cv::Point2d forehead, double halfWidth);

}  // namespace kadrio::vision
