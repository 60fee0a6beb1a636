#pragma once
// CIELAB (D65) of sRGB colours, computed directly: OpenCV's own conversion fills large tables on
// its first call, which costs more than all of a photo check's colour measures together.
#include <opencv2/core.hpp>

namespace kadrio::vision {

// L* (0..100), a*, b* of an sRGB colour given as R, G, B in 0..255 (fractions allowed).
cv::Vec3d SrgbToLab(double r, double g, double b);

// The same for every pixel of an 8-bit RGB picture: 32-bit float L*, a*, b* (as OpenCV's
// COLOR_RGB2Lab gives them from the picture scaled to 0..1).
cv::Mat LabImage(const cv::Mat& rgb8);

}  // namespace kadrio::vision
