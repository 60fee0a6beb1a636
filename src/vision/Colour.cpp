#include "vision/Colour.h"

#include <cmath>

namespace kadrio::vision {
namespace {

double Linear(double v) {
  v /= 255;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double F(double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; }

}  // namespace

cv::Vec3d SrgbToLab(double r, double g, double b) {
  const double R = Linear(r), G = Linear(g), B = Linear(b);
  // sRGB to XYZ, each divided by the D65 white's.
  const double x = (0.412453 * R + 0.357580 * G + 0.180423 * B) / 0.950456;
  const double y = 0.212671 * R + 0.715160 * G + 0.072169 * B;
  const double z = (0.019334 * R + 0.119193 * G + 0.950227 * B) / 1.088754;
  const double fy = F(y);
  const double l = y > 0.008856 ? 116 * fy - 16 : 903.3 * y;
  return {l, 500 * (F(x) - fy), 200 * (fy - F(z))};
}

}  // namespace kadrio::vision
