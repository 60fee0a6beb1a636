#pragma once
// What the light and background checks share: the photo's grey copy, the face and background
// masks, and colour conversions.
#include <array>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/PhotoCheckParts.h"

namespace kadrio::vision {

inline constexpr double kFixedEyeDistance = 64;  // the scale pixel measures are taken at

struct Scene {
  cv::Mat grey;         // 8-bit luma of the work copy
  cv::Mat face;         // 8-bit mask of the face inside its outline
  cv::Mat skin;         // the face without its eyes, brows, nostrils and mouth: where clipping is
                        // burnt-out skin, not the white of an eye or a tooth
  cv::Mat background;   // 8-bit mask of the background away from the person
  double eyeDistance = 0;  // in work pixels
  double faceHeight = 0;
};

Scene MakeScene(const CheckContext& c);

// sRGB (0..255) decoded to linear light, by table.
const std::array<float, 256>& LinearTable();
// CIELAB of a mean sRGB colour (0..255 each).
cv::Vec3d Lab(cv::Vec3d rgb);
double DeltaE(cv::Vec3d a, cv::Vec3d b);
double CountOf(const cv::Mat& mask);
// `size` times `factor`, at least one pixel each way.
cv::Size Scaled(cv::Size size, double factor);

// sharpness.
CheckResult SharpnessCheck(const CheckContext& c, const Scene& s);

// background_plain, background_colour, background_shadow.
void BackgroundChecks(const CheckContext& c, const Scene& s, std::vector<CheckResult>& out);

}  // namespace kadrio::vision
