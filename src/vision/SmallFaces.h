#pragma once
// The second search, for faces too small for the detectors on the whole picture (a full-length
// or group photo): the person mask of the whole picture shows where people are, and the
// full-range detector runs again on a square around the top of each, at its own scale.
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include "vision/FaceDetector.h"

namespace kadrio::vision {

// The squares (in the picture's pixels) to look for a face in, for people whose mask bounding
// boxes are given: around the top of each, side 1.5 x the larger of its width and a third of
// its height (a head is about 1/7 of a standing person), larger people first, at most `most`.
std::vector<cv::Rect2d> HeadSquaresFor(const std::vector<cv::Rect2d>& people, size_t most);

// The faces found in those squares, in the picture's pixels; when there are none, the faces the
// full-range detector finds on overlapping tiles of a third of the picture's shorter side.
// The caller holds the networks' lock.
std::vector<FaceBox> DetectSmallFaces(const cv::Mat& rgb, cv::dnn::Net& segmentation, cv::dnn::Net& fullRange);

}  // namespace kadrio::vision
