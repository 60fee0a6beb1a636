#include "vision/PhotoCheckEyes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "vision/Colour.h"

namespace kadrio::vision {
namespace {

// The eye outlines of the mesh, round each eye, and a point on the cheek below it.
constexpr std::array<int, 16> kRightEye = {33, 7, 163, 144, 145, 153, 154, 155, 133, 173, 157, 158, 159, 160, 161, 246};
constexpr std::array<int, 16> kLeftEye = {263, 249, 390, 373, 374, 380, 381, 382, 362, 398, 384, 385, 386, 387, 388, 466};
constexpr int kRightBelow = 118, kLeftBelow = 347;
// A pixel this far (ΔE76) from the skin below the eye is the eye's own: the white, the iris.
constexpr float kNotSkin = 22;

cv::Vec3f LabOf(const uchar* rgb) {
  return SrgbToLab(rgb[0], rgb[1], rgb[2]);
}

}  // namespace

EyeView ViewEye(const cv::Mat& rgb, const std::vector<cv::Point2d>& p, bool right) {
  EyeView view;
  const auto& ring = right ? kRightEye : kLeftEye;
  std::vector<cv::Point> outline;
  for (int i : ring) outline.emplace_back(cvRound(p[i].x), cvRound(p[i].y));
  const cv::Rect box = cv::boundingRect(outline) & cv::Rect(0, 0, rgb.cols, rgb.rows);
  const cv::Point2d outer = p[ring[0]], inner = p[ring[8]];
  const double width = std::hypot(inner.x - outer.x, inner.y - outer.y);
  if (box.area() < 4 || width < 4) return view;
  // The skin: the median of a square below the eye, a third of the eye's width.
  const cv::Point2d below = p[right ? kRightBelow : kLeftBelow];
  const int half = std::max(1, cvRound(width / 6));
  const cv::Rect skinBox = cv::Rect(cvRound(below.x) - half, cvRound(below.y) - half, 2 * half, 2 * half) &
                           cv::Rect(0, 0, rgb.cols, rgb.rows);
  if (skinBox.area() < 4) return view;
  std::array<std::vector<uchar>, 3> channels;
  for (int y = skinBox.y; y < skinBox.br().y; ++y)
    for (int x = skinBox.x; x < skinBox.br().x; ++x)
      for (int k = 0; k < 3; ++k) channels[k].push_back(rgb.ptr<uchar>(y)[3 * x + k]);
  uchar skinRgb[3];
  for (int k = 0; k < 3; ++k) {
    auto& v = channels[k];
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    skinRgb[k] = v[v.size() / 2];
  }
  const cv::Vec3f skin = LabOf(skinRgb);

  cv::Mat inside = cv::Mat::zeros(box.size(), CV_8U);
  std::vector<cv::Point> local;
  for (const cv::Point& q : outline) local.push_back(q - box.tl());
  cv::fillPoly(inside, std::vector<std::vector<cv::Point>>{local}, cv::Scalar(255));
  cv::Mat lab;
  lab = LabImage(rgb(box));
  int64_t total = 0, eye = 0;
  double darkSum = 0, darkX = 0;
  const cv::Point2d axis = (inner - outer) * (1 / width);
  const cv::Point2d middle = (inner + outer) * 0.5;
  for (int y = 0; y < box.height; ++y) {
    const cv::Vec3f* q = lab.ptr<cv::Vec3f>(y);
    const uchar* m = inside.ptr<uchar>(y);
    for (int x = 0; x < box.width; ++x) {
      if (!m[x]) continue;
      ++total;
      if (cv::norm(q[x] - skin) > kNotSkin) ++eye;
      // The iris and pupil: weighted by how much darker than the skin they are.
      const double dark = std::max(0.0, double(skin[0] - q[x][0]) - 15);
      const cv::Point2d at(box.x + x - middle.x, box.y + y - middle.y);
      darkSum += dark;
      darkX += dark * (at.x * axis.x + at.y * axis.y);
    }
  }
  if (total < 8) return view;
  view.visible = double(eye) / double(total);
  view.irisX = darkSum > 0 ? std::clamp(darkX / darkSum / (width / 2), -1.0, 1.0) : 0;
  view.measured = true;
  return view;
}

}  // namespace kadrio::vision
