/*
 * Converts sRGB to CIELAB by way of linear light and XYZ. SrgbToLab computes the curve for each
 * channel and so takes fractions, while LabImage looks up the 256 possible byte values; both
 * finish in LinearToLab.
 */
#include "vision/Colour.h"

#include <array>
#include <cmath>

namespace kadrio::vision {
namespace {

double Linear(double v) {
  v /= 255;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The cube root grows too steep near 0, so a straight line replaces it there; the two meet at
// about 0.2069.
double F(double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; }

const std::array<double, 256>& LinearTable() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i) t[size_t(i)] = Linear(i);
    return t;
  }();
  return table;
}

}  // namespace

namespace {

cv::Vec3d LinearToLab(double R, double G, double B) {
  // sRGB to XYZ, each divided by the D65 white's.
  const double x = (0.412453 * R + 0.357580 * G + 0.180423 * B) / 0.950456;
  // Needs no division, as its factors already add up to 1. White therefore gives y = 1, L* = 100,
  // and a* and b* of about 0.
  const double y = 0.212671 * R + 0.715160 * G + 0.072169 * B;
  const double z = (0.019334 * R + 0.119193 * G + 0.950227 * B) / 1.088754;
  const double fy = F(y);
  const double l = y > 0.008856 ? 116 * fy - 16 : 903.3 * y;
  return {l, 500 * (F(x) - fy), 200 * (fy - F(z))};
}

}  // namespace

cv::Vec3d SrgbToLab(double r, double g, double b) { return LinearToLab(Linear(r), Linear(g), Linear(b)); }

cv::Mat LabImage(const cv::Mat& rgb8) {
  // The loop steps three bytes a pixel, which holds only for this type.
  CV_Assert(rgb8.type() == CV_8UC3);
  const std::array<double, 256>& lin = LinearTable();
  cv::Mat lab(rgb8.size(), CV_32FC3);
  for (int y = 0; y < rgb8.rows; ++y) {
    const uchar* p = rgb8.ptr<uchar>(y);
    cv::Vec3f* out = lab.ptr<cv::Vec3f>(y);
    for (int x = 0; x < rgb8.cols; ++x, p += 3) out[x] = LinearToLab(lin[p[0]], lin[p[1]], lin[p[2]]);
  }
  return lab;
}

}  // namespace kadrio::vision
