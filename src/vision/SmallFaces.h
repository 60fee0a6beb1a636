#pragma once
// The second search, for faces too small for the detectors on the whole picture (a full-length
// or group photo): the person mask of the whole picture shows where people are, and the
// full-range detector runs again on a square around the top of each, at its own scale, and on
// tiles over the whole picture for the people the mask misses.
#include <atomic>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include "vision/FaceDetector.h"
#include "vision/FaceModels.h"

namespace kadrio::vision {

// The squares (in the picture's pixels) to look for a face in, for people whose mask bounding
// boxes are given: around the top of each, side 1.5 x the larger of its width and a third of
// its height (a head is about 1/7 of a standing person), larger people first, at most `most`.
std::vector<cv::Rect2d> HeadSquaresFor(const std::vector<cv::Rect2d>& people, size_t most);

// The square tiles the full-range detector looks at besides the people's squares: as large as
// lets a head of 1/25 of the picture's shorter side (a face of about 1/40) keep the height the
// detector needs, overlapping by such a head, and leaving out tiles without local contrast
// (a wall, a clear sky), which hold no face.
std::vector<cv::Rect> SmallFaceTiles(const cv::Mat& rgb);

// The faces found in the people's squares and on SmallFaceTiles, in the picture's pixels,
// overlapping ones merged. The crops are looked at by as many copies of the full-range
// detector at once as OpenCV has threads (up to 4). Stops early, with what it has, once
// `cancel` is true. The caller holds the networks' lock.
std::vector<FaceBox> DetectSmallFaces(const cv::Mat& rgb, FaceModels& models,
                                      const std::atomic<bool>* cancel = nullptr);

}  // namespace kadrio::vision
