// The checks of the background around the person: plain, its colour, a shadow beside the head.
#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "vision/Colour.h"
#include "vision/PhotoCheckScene.h"

namespace kadrio::vision {
namespace {

constexpr double kPlainPass = 8, kPlainWarn = 16;         // mean gradient at an eye distance of 64 px
constexpr double kSpreadPass = 5, kSpreadWarn = 10;       // mean ΔE76 from the background's own mean
constexpr double kSpreadEyeDistance = 16;                 // the scale the spread is taken at
constexpr double kColourPass = 6, kColourWarn = 12;       // ΔE76 to the document's colour
constexpr double kLightPass = 70, kLightWarn = 55;        // L* of a light background (no colour named)
constexpr double kShadowPass = 5, kShadowWarn = 10;       // L* lost next to the head
constexpr double kShadowHue = 6;                          // a*b* off the background's shade: not a shadow

// The mean gradient over the background at a fixed eye distance: fine clutter, edges, texture.
double MeanGradient(const Scene& s) {
  const double f = std::clamp(kFixedEyeDistance / std::max(1.0, s.eyeDistance), 0.1, 4.0);
  cv::Mat grey, mask, gx, gy, mag;
  cv::resize(s.grey, grey, Scaled(s.grey.size(), f), 0, 0, f < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
  cv::resize(s.background, mask, grey.size(), 0, 0, cv::INTER_NEAREST);
  cv::erode(mask, mask, cv::Mat());  // no gradient across the mask's own edge or the photo's
  mask.row(0).setTo(0);
  mask.row(mask.rows - 1).setTo(0);
  mask.col(0).setTo(0);
  mask.col(mask.cols - 1).setTo(0);
  cv::Sobel(grey, gx, CV_32F, 1, 0);
  cv::Sobel(grey, gy, CV_32F, 0, 1);
  cv::magnitude(gx, gy, mag);
  return cv::mean(mag, mask)[0] / 4;  // Sobel weighs a step of one level as 4
}

// How far the background's colour strays from its own mean, on a copy so coarse (an eye
// distance of 16 px) that grain and fine texture are averaged away: what is left is what a
// gradient misses, a blurred room, a lightness running across the wall, objects, streaks.
double ColourSpread(const Scene& s, const cv::Mat& rgb, const cv::Mat& background) {
  const double f = std::clamp(kSpreadEyeDistance / std::max(1.0, s.eyeDistance), 0.02, 1.0);
  cv::Mat small, mask, lab;
  cv::resize(rgb, small, Scaled(rgb.size(), f), 0, 0, cv::INTER_AREA);
  cv::resize(background, mask, small.size(), 0, 0, cv::INTER_AREA);
  mask = mask >= 255;  // cells wholly of the background
  if (cv::countNonZero(mask) < 4) return 0;
  lab = LabImage(small);
  const cv::Scalar mean = cv::mean(lab, mask);
  double sum = 0;
  int64_t n = 0;
  for (int y = 0; y < lab.rows; ++y) {
    const cv::Vec3f* p = lab.ptr<cv::Vec3f>(y);
    const uchar* m = mask.ptr<uchar>(y);
    for (int x = 0; x < lab.cols; ++x)
      if (m[x]) {
        sum += std::sqrt(std::pow(p[x][0] - mean[0], 2) + std::pow(p[x][1] - mean[1], 2) +
                         std::pow(p[x][2] - mean[2], 2));
        ++n;
      }
  }
  return sum / double(n);
}

// background_plain: the colour's spread across the background and its mean gradient; the
// worse of the two decides.
CheckResult PlainCheck(const Scene& s, const cv::Mat& rgb) {
  const double spread = ColourSpread(s, rgb, s.background), gradient = MeanGradient(s);
  const Verdict v = std::max(AtMost(spread, kSpreadPass, kSpreadWarn), AtMost(gradient, kPlainPass, kPlainWarn),
                             [](Verdict a, Verdict b) { return int(a) < int(b); });
  return Result("background_plain", v, spread, "ΔE",
                "colour within ΔE 5 of its mean across the background (10 at most), mean gradient at most 8 "
                "(16 at most; now " + Fixed(gradient, 1) + ")",
                v == Verdict::Pass ? "" : "Stand in front of a plain wall, with nothing behind the head");
}

// background_shadow: the background next to the head against the background further off, above
// the chin (below it the shoulders and the frame's edge interfere). A shadow is the background's
// own colour made darker; on a background that is not plain far from the head, something behind
// the head cannot be told from a shadow, and the check says so rather than guess.
CheckResult ShadowCheck(const CheckContext& c, const Scene& s) {
  const cv::Mat& rgb = c.analysis.work.rgb;
  cv::Mat notPerson = c.analysis.personMask <= 0.5f, distance;
  cv::distanceTransform(notPerson, distance, cv::DIST_L2, 3);
  const int chinRow = std::clamp(cvRound(c.analysis.mesh->points[kChinTip].y), 0, rgb.rows);
  cv::Mat nearMask = cv::Mat::zeros(rgb.size(), CV_8U), farMask = cv::Mat::zeros(rgb.size(), CV_8U);
  const float nearTo = float(0.15 * s.faceHeight), farFrom = float(0.3 * s.faceHeight);
  for (int y = 0; y < chinRow; ++y) {
    const float* d = distance.ptr<float>(y);
    const uchar* b = s.background.ptr<uchar>(y);
    uchar* near = nearMask.ptr<uchar>(y);
    uchar* far = farMask.ptr<uchar>(y);
    for (int x = 0; x < rgb.cols; ++x) {
      if (!b[x]) continue;
      if (d[x] <= nearTo) near[x] = 255;
      else if (d[x] >= farFrom) far[x] = 255;
    }
  }
  if (cv::countNonZero(nearMask) < 50 || cv::countNonZero(farMask) < 50)
    return NotChecked("background_shadow", "Too little background shows beside the head");
  if (ColourSpread(s, rgb, farMask) > kSpreadPass)
    return NotChecked("background_shadow",
                      "The background is not plain: a shadow cannot be told from what is behind the head");
  // Only the pixels beside the head that keep the far background's hue count: hair, a collar
  // or an object there is darker too, but of its own colour.
  const cv::Scalar farMean = cv::mean(rgb, farMask);
  const cv::Vec3d far = Lab({farMean[0], farMean[1], farMean[2]});
  const cv::Rect band = cv::boundingRect(nearMask);
  cv::Mat lab;
  lab = LabImage(rgb(band));
  double nearL = 0;
  int64_t alike = 0;
  for (int y = 0; y < band.height; ++y) {
    const cv::Vec3f* p = lab.ptr<cv::Vec3f>(y);
    const uchar* near = nearMask.ptr<uchar>(band.y + y) + band.x;
    for (int x = 0; x < band.width; ++x) {
      if (!near[x]) continue;
      // A shade of the background: its chroma shrinks with its lightness.
      const double k = std::clamp(double(p[x][0]) / std::max(1.0, far[0]), 0.0, 1.0);
      if (std::hypot(p[x][1] - k * far[1], p[x][2] - k * far[2]) > kShadowHue) continue;
      nearL += p[x][0];
      ++alike;
    }
  }
  const double drop = alike < 50 ? 0 : far[0] - nearL / double(alike);
  const Verdict v = AtMost(drop, kShadowPass, kShadowWarn);
  return Result("background_shadow", v, drop, "L*", "at most 5 L* darker beside the head (10 at most)",
                v == Verdict::Pass ? "" : "Stand further from the wall, or light the wall behind the head");
}

}  // namespace

void BackgroundChecks(const CheckContext& c, const Scene& s, std::vector<CheckResult>& out) {
  const cv::Mat& rgb = c.analysis.work.rgb;
  if (s.background.empty() || CountOf(s.background) < 0.02 * rgb.total()) {
    for (const char* id : {"background_plain", "background_colour", "background_shadow"})
      out.push_back(NotChecked(id, "Too little background shows around the person"));
    return;
  }
  out.push_back(PlainCheck(s, rgb));

  // background_colour: the mean colour against the document's.
  const cv::Scalar mean = cv::mean(rgb, s.background);
  const cv::Vec3d lab = Lab({mean[0], mean[1], mean[2]});
  std::vector<Background> choices = c.rules.backgrounds;
  if (choices.empty()) choices.push_back(c.rules.background);
  const bool anyLight = std::any_of(choices.begin(), choices.end(), [](Background b) {
    return b == Background::General || b == Background::Any;
  });
  if (anyLight) {
    const Verdict v = AtLeast(lab[0], kLightPass, kLightWarn);
    out.push_back(Result("background_colour", v, lab[0], "L*",
                         c.rules.background == Background::Any ? "any light colour (L* at least 70)"
                                                               : "a plain light colour (L* at least 70; ICAO)",
                         v == Verdict::Pass ? "" : "Stand in front of a lighter wall, or light the wall too"));
  } else {
    struct Target { Background rule; std::vector<cv::Vec3d> colours; };
    static const std::vector<Target> targets = {
        {Background::White, {{255, 255, 255}, {245, 245, 240}}},
        {Background::OffWhite, {{255, 255, 255}, {245, 245, 240}, {240, 238, 228}}},
        {Background::LightGrey, {{211, 211, 211}, {200, 200, 200}, {225, 225, 225}}},
        {Background::Cream, {{255, 253, 230}, {245, 240, 220}, {250, 245, 215}}},
        {Background::LightBlue, {{200, 225, 240}, {173, 216, 230}, {215, 230, 245}}}};
    double best = 1e9;
    std::string names;
    for (Background rule : choices) {
      names += (names.empty() ? "" : " or ") + std::string(BackgroundName(rule));
      for (const Target& t : targets)
        if (t.rule == rule)
          for (const cv::Vec3d& col : t.colours) best = std::min(best, DeltaE(lab, Lab(col)));
    }
    const Verdict v = AtMost(best, kColourPass, kColourWarn);
    out.push_back(Result("background_colour", v, best, "ΔE", names + ", within ΔE 6 (12 at most)",
                         v == Verdict::Pass ? "" : "Stand in front of a plain " + names + " wall"));
  }

  out.push_back(ShadowCheck(c, s));
}

}  // namespace kadrio::vision
