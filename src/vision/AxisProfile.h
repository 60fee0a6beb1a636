#pragma once
// Colour profiles along a face's axis (from the forehead down to the chin, or above the
// forehead towards the crown), and the colour edges in them: where a person sees the chin's
// lower edge or the top of the hair against what lies beyond.
#include <optional>
#include <vector>

#include <opencv2/core.hpp>

namespace kadrio::vision {

// The mean colours of `rows` rows of a strip of an 8-bit RGB picture: the strip is `length`
// pixels long, centred on `centre`, runs along the unit vector `down` (row 0 first) and is
// 2 x `halfWidth` pixels wide across it. Where the strip leaves the picture its edge pixels are
// repeated. Each row is `length` / `rows` pixels of the picture.
std::vector<cv::Vec3f> AxisColours(const cv::Mat& rgb, cv::Point2d centre, cv::Point2d down, double length,
                                   double halfWidth, int rows);

// Colour change along a profile: the distance between the colours `reach` rows after and
// before each row, 0 where either lies outside.
std::vector<float> EdgeStrength(const std::vector<cv::Vec3f>& profile, int reach);

// Of the peaks of `strength` between rows `first` and `last` that are at least a faint edge,
// the one strongest once weighed by how near it lies to `usualRow` (a bell of width
// `spreadRows`); nothing when there is none.
std::optional<double> EdgeNear(const std::vector<float>& strength, int first, int last, double usualRow, double spreadRows);

}  // namespace kadrio::vision
