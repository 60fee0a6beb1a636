// The sharpness of the face: how much of its detail survives at the finest scale the photo holds,
// against the next coarser scale, with the photo's own noise taken out.
#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "vision/PhotoCheckScene.h"

namespace kadrio::vision {
namespace {

constexpr double kDetailPass = 0.25, kDetailWarn = 0.12;  // fine over middle band energy
// A face larger than this (eye distance, px) is shrunk first: finer detail than that is not
// asked of an ID photo, and a large photo made elsewhere would otherwise read as soft.
constexpr double kDetailEyeDistance = 256;

struct Bands {
  double fine = 0, middle = 0, noise = 0;
};

Bands MeasureBands(const Scene& s) {
  Bands b;
  const cv::Rect box = cv::boundingRect(s.face);
  if (box.width < 8 || box.height < 8) return b;
  const double f = std::min(1.0, kDetailEyeDistance / std::max(1.0, s.eyeDistance));
  cv::Mat grey, mask, g1, g2;
  cv::resize(s.grey(box), grey, Scaled(box.size(), f), 0, 0, f < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
  cv::resize(s.face(box), mask, grey.size(), 0, 0, cv::INTER_NEAREST);
  cv::erode(mask, mask, cv::getStructuringElement(cv::MORPH_RECT, {5, 5}));
  grey.convertTo(grey, CV_32F);
  cv::GaussianBlur(grey, g1, cv::Size(), 1.0);
  cv::GaussianBlur(grey, g2, cv::Size(), 2.0);
  std::vector<float> magnitudes;
  double fine = 0, middle = 0;
  for (int y = 0; y < grey.rows; ++y) {
    const float* a = grey.ptr<float>(y);
    const float* p = g1.ptr<float>(y);
    const float* q = g2.ptr<float>(y);
    const uchar* m = mask.ptr<uchar>(y);
    for (int x = 0; x < grey.cols; ++x) {
      if (!m[x]) continue;
      const double d0 = a[x] - p[x], d1 = p[x] - q[x];
      fine += d0 * d0;
      middle += d1 * d1;
      magnitudes.push_back(std::abs(float(d0)));
    }
  }
  if (magnitudes.size() < 32) return b;
  const double n = double(magnitudes.size());
  // Most of the face is smooth skin, where the finest band holds only noise (grain, JPEG blocks):
  // its median gives the noise, which the edges of eyes, lashes and lips stand out from.
  auto middleOf = magnitudes.begin() + magnitudes.size() / 2;
  std::nth_element(magnitudes.begin(), middleOf, magnitudes.end());
  const double sigma = 1.4826 * *middleOf;
  b.fine = fine / n;
  b.middle = middle / n;
  b.noise = sigma * sigma;
  return b;
}

}  // namespace

CheckResult SharpnessCheck(const CheckContext& c, const Scene& s) {
  const Bands b = MeasureBands(s);
  if (!(b.middle > 0)) return NotChecked("sharpness", "The face is too small or too flat to measure");
  const double detail = std::max(0.0, b.fine - b.noise) / b.middle;
  const Verdict v = AtLeast(detail, kDetailPass, kDetailWarn);
  std::string advice;
  if (v != Verdict::Pass)
    advice = c.rules.enlargement >= 1.5
                 ? "The face is soft: the photo was enlarged " + Fixed(c.rules.enlargement, 1) +
                       "×; use a photo with more pixels across the face"
                 : "The face is blurred: hold the camera still and focus on the eyes";
  return Result("sharpness", v, detail, "",
                "fine detail at least " + Fixed(kDetailPass, 2) + " of the next coarser scale's (" +
                    Fixed(kDetailWarn, 2) + " at least), noise taken out",
                advice);
}

}  // namespace kadrio::vision
