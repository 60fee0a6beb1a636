#pragma once
// The 468 face points from the mesh network on a turned square crop.
#include <array>
#include <atomic>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include "vision/FaceDetector.h"

namespace kadrio::vision {

// Mesh point numbers this program uses.
inline constexpr int kChinTip = 152;
inline constexpr int kForeheadTop = 10;
inline constexpr int kRightEyeOuter = 33;
inline constexpr int kLeftEyeOuter = 263;
// The jaw outline from ear to ear.
inline constexpr std::array<int, 17> kJawOutline = {361, 288, 397, 365, 379, 378, 400, 377, 152,
                                                    148, 176, 149, 150, 136, 172, 58, 132};
// The face's outline, mesh points around the oval.
inline constexpr std::array<int, 36> kFaceOval = {10,  338, 297, 332, 284, 251, 389, 356, 454, 323, 361, 288,
                                                  397, 365, 379, 378, 400, 377, 152, 148, 176, 149, 150, 136,
                                                  172, 58,  132, 93,  234, 127, 162, 21,  54,  103, 67,  109};

struct MeshCrop {
  cv::Point2d centre;
  double side = 0;
  double angle = 0;  // radians; the crop's x axis along the eye line
};

struct FaceMeshPoints {
  std::vector<cv::Point2d> points;  // 468, in the picture's pixels
  std::vector<double> depth;        // 468, in the picture's pixels: smaller is nearer the camera
  float presence = 0;               // 0..1: how sure the network is that a face is there
};

// The crop to run the mesh on for points found before: centred on their bounding box in the
// frame of the eye line, side 1.5 x its larger extent.
MeshCrop CropAroundPoints(const std::vector<cv::Point2d>& points, double angle);

// The mesh on `crop` of an 8-bit RGB picture. The caller holds the network's lock.
std::optional<FaceMeshPoints> RunFaceMesh(const cv::Mat& rgb, const MeshCrop& crop,
                                          cv::dnn::Net& mesh);

// The angle of the line from the right eye to the left, in radians.
double EyeLineAngle(cv::Point2d rightEye, cv::Point2d leftEye);

// The mesh points of one detected face: a first pass around the detection, a second around the
// first pass's points. Nothing when the mesh's presence score falls below `minPresence` (no
// face there), or when `cancel` becomes true. The caller holds the network's lock.
std::optional<FaceMeshPoints> MeshOfDetection(const FaceBox& face, const cv::Mat& rgb, cv::dnn::Net& net,
                                              float minPresence, const std::atomic<bool>* cancel = nullptr);

}  // namespace kadrio::vision
