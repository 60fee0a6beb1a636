#pragma once
// Everything the photo check reads of the faces in a photo: every face the detector sees, the
// mesh of the largest, its crown, and the person mask over the whole photo.
#include <QImage>
#include <atomic>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/FaceMesh.h"
#include "vision/Sampling.h"

namespace kadrio::vision {

struct FaceAnalysis {
  WorkingCopy work;                  // the photo as 8-bit RGB (shrunk when large)
  std::vector<cv::Rect2d> faces;     // every face found, largest first, in work pixels
  std::optional<FaceMeshPoints> mesh;  // the largest face's 468 points, in work pixels
  std::optional<double> crownY;      // the top of the head, in work pixels
  cv::Mat personMask;                // work-sized, float 0..1: how sure a pixel is the person
  bool modelsMissing = false;        // the face networks could not be loaded
};

// Nothing only when cancelled. Any picture from 1 x 1 up is accepted (a tiny one holds no face).
std::optional<FaceAnalysis> AnalyseFaces(const QImage& photo, const std::atomic<bool>* cancel);

}  // namespace kadrio::vision
