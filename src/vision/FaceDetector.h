#pragma once
// Face boxes from the two detector networks, and the decoding of their raw outputs.
#include <array>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

namespace kadrio::vision {

struct FaceBox {
  cv::Rect2d box;                      // in the pixels of the picture given to DetectFaces
  std::array<cv::Point2d, 6> points;   // right eye, left eye, nose tip, mouth, right ear, left ear
  float score = 0;
};

// Anchor centres (in 0..1 of the network input) of one detector: `layers` lists the
// (cells across, anchors per cell) of each output layer, in output order.
std::vector<cv::Point2f> DetectorAnchors(const std::vector<std::pair<int, int>>& layers);

// Boxes scoring above `threshold` from the raw scores (logits, one per anchor) and regressors
// (16 per anchor, in input pixels relative to the anchor), in 0..1 of the input; overlapping
// boxes (intersection over union >= 0.3) keep only the best.
std::vector<FaceBox> DecodeDetections(const float* scores, const float* regressors,
                                      const std::vector<cv::Point2f>& anchors, int inputSize,
                                      float threshold);

// Of boxes that overlap (intersection over union >= 0.3), the best scoring only, best first.
std::vector<FaceBox> KeepBest(std::vector<FaceBox> found);

// The faces in an 8-bit RGB picture, in its pixels, by the short-range network (faces of
// about 1/8 of the picture and more) or the full-range one (down to about 1/20). The caller
// holds the network's lock. `threshold` is the score (0..1) a face needs.
std::vector<FaceBox> DetectFaces(const cv::Mat& rgb, cv::dnn::Net& net, bool fullRange, float threshold = 0.5f);

}  // namespace kadrio::vision
