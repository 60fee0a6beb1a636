/*
 * Turns one face analysis into the masks and lengths that the checks measure with, beside a few
 * colour and size helpers. MakeScene works in a fixed order: the face mask comes first, the skin
 * mask is cut from a copy of it, and the face height then sets how far the background keeps from
 * the person. Lengths scale with the face, so the masks fit a small or a large work copy alike.
 */
#include "vision/PhotoCheckScene.h"

#include "vision/Colour.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <opencv2/imgproc.hpp>

namespace kadrio::vision {
namespace {

// The face's parts that are not skin, each as mesh points round it: the eyes, the brows, the
// nostrils, the mouth.
const std::vector<std::vector<int>> kNotSkin = {
    {33, 7, 163, 144, 145, 153, 154, 155, 133, 173, 157, 158, 159, 160, 161, 246},
    {263, 249, 390, 373, 374, 380, 381, 382, 362, 398, 384, 385, 386, 387, 388, 466},
    {70, 63, 105, 66, 107, 55, 65, 52, 53, 46},
    {300, 293, 334, 296, 336, 285, 295, 282, 283, 276},
    {48, 64, 98, 97, 2, 326, 327, 294, 278, 4},
    {61, 146, 91, 181, 84, 17, 314, 405, 321, 375, 291, 409, 270, 269, 267, 0, 37, 39, 40, 185}};

// The sRGB curve is straight near black and a power above: 10 gives 0.0392 and is divided, 11
// gives 0.0431 and takes the power.
double Linear(double srgb) {
  const double v = srgb / 255;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

}  // namespace

const std::array<float, 256>& LinearTable() {
  // Built on the first call, even if threads race for it; the returned reference stays valid
  // afterwards.
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = float(Linear(i));
    return t;
  }();
  return table;
}

// CIELAB of a mean sRGB colour (0..255 each).
cv::Vec3d Lab(cv::Vec3d rgb) {
  return SrgbToLab(rgb[0], rgb[1], rgb[2]);
}

void PrepareColourTables() {
  static std::once_flag once;
  std::call_once(once, [] {
    (void)LabImage(cv::Mat(1, 1, CV_8UC3, cv::Scalar(128, 128, 128)));
  });
}

// Plain distance in Lab, so both arguments must already be converted: (50, 3, 4) to (50, 0, 0) is
// 5.
double DeltaE(cv::Vec3d a, cv::Vec3d b) { return cv::norm(a - b); }

Scene MakeScene(const CheckContext& c) {
  const FaceAnalysis& a = c.analysis;
  // The mesh is read unchecked, so the caller must have found a face.
  const std::vector<cv::Point2d>& p = a.mesh->points;
  Scene s;
  cv::cvtColor(a.work.rgb, s.grey, cv::COLOR_RGB2GRAY);
  // The face: its outline drawn 10 % in towards its middle, so no hair or background is in.
  cv::Point2d middle(0, 0);
  for (int i : kFaceOval) middle += p[i];
  middle *= 1.0 / kFaceOval.size();
  std::vector<cv::Point> outline;
  for (int i : kFaceOval) outline.push_back(cv::Point(cvRound(middle.x + 0.9 * (p[i].x - middle.x)),
                                                      cvRound(middle.y + 0.9 * (p[i].y - middle.y))));
  s.face = cv::Mat::zeros(a.work.rgb.size(), CV_8U);
  cv::fillConvexPoly(s.face, outline, cv::Scalar(255));
  // A cv::Mat assignment shares pixels: without the clone, cutting out the eyes would also cut
  // them from `face`.
  s.skin = s.face.clone();
  const int grow = std::max(1, cvRound(0.03 * std::hypot(p[kChinTip].x - p[kForeheadTop].x, p[kChinTip].y - p[kForeheadTop].y)));
  for (const auto& part : kNotSkin) {
    std::vector<cv::Point> ring;
    for (int i : part) ring.push_back(cv::Point(cvRound(p[i].x), cvRound(p[i].y)));
    std::vector<cv::Point> hull;
    // The fill needs a convex outline, which the listed points need not form.
    cv::convexHull(ring, hull);
    cv::fillConvexPoly(s.skin, hull, cv::Scalar(0));
    // The stroke is centred on the hull's edge, so half of it reaches outwards: a face 400 px high
    // clears 12 px more.
    cv::polylines(s.skin, std::vector<std::vector<cv::Point>>{hull}, true, cv::Scalar(0), 2 * grow);
  }
  s.eyeDistance = std::hypot((p[362].x + p[263].x - p[33].x - p[133].x) / 2,
                             (p[362].y + p[263].y - p[33].y - p[133].y) / 2);
  s.faceHeight = std::hypot(p[kChinTip].x - p[kForeheadTop].x, p[kChinTip].y - p[kForeheadTop].y);
  // The background: well clear of the person mask.
  if (!a.personMask.empty()) {
    // The low threshold counts doubtful edge pixels as person; without a mask `background` stays
    // empty.
    cv::Mat person = a.personMask > 0.2f;
    const int reach = std::max(1, cvRound(0.04 * s.faceHeight));
    cv::dilate(person, person, cv::getStructuringElement(cv::MORPH_ELLIPSE, {2 * reach + 1, 2 * reach + 1}));
    s.background = ~person;
  }
  return s;
}

double CountOf(const cv::Mat& mask) { return double(cv::countNonZero(mask)); }

cv::Size Scaled(cv::Size size, double factor) {
  return {std::max(1, cvRound(size.width * factor)), std::max(1, cvRound(size.height * factor))};
}

}  // namespace kadrio::vision
