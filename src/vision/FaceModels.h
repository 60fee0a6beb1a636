#pragma once
// The four face networks, loaded once from the program's resources. cv::dnn::Net is not
// thread-safe, so every forward pass holds `mutex`.
#include <mutex>
#include <vector>

#include <opencv2/dnn.hpp>

namespace kadrio::vision {

struct FaceModels {
  std::mutex mutex;
  cv::dnn::Net shortRange;    // face detector, 128 x 128 input
  cv::dnn::Net fullRange;     // face detector for small faces, 192 x 192 input
  cv::dnn::Net mesh;          // 468 face points, 192 x 192 input
  cv::dnn::Net segmentation;  // person mask, 256 x 256 input
  cv::Mat segmentationInput;  // the person matte's input planes, made once and filled anew
  // More copies of the full-range detector, loaded on first need by FullRangeNets.
  std::vector<cv::dnn::Net> fullRangeCopies;
};

// `count` (1 or more) independent full-range detectors, `fullRange` first: one network runs one
// pass at a time, and a pass of this small network keeps little more than one core busy, so the
// search over many crops runs several at once. Copies missing are loaded now (once); fewer
// are given when loading fails. The caller holds `mutex`.
std::vector<cv::dnn::Net*> FullRangeNets(FaceModels& models, int count);

// The shared networks, or null when they could not be loaded (the reason goes to the log
// once). Loading happens on the first call; later calls return at once.
FaceModels* SharedFaceModels();

}  // namespace kadrio::vision
