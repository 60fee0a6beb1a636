#pragma once
// CIELAB (D65) of sRGB colours, computed directly: OpenCV's own conversion fills large tables on
// its first call, which costs more than all of a photo check's colour measures together.
#include <opencv2/core.hpp>

namespace kadrio::vision {

// L* (0..100), a*, b* of an sRGB colour given as R, G, B in 0..255 (fractions allowed).
cv::Vec3d SrgbToLab(double r, double g, double b);

}  // namespace kadrio::vision
