// The checks of the light on the face, from the pixels and the mesh.
#include <algorithm>
#include <array>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "vision/PhotoCheckScene.h"

namespace kadrio::vision {
namespace {

// Thresholds calibrated on the test portraits and their variants (README: "Photo check").
constexpr double kEvenPass = 15, kEvenWarn = 22.5;        // % between the cheeks
constexpr double kExposureLow = 0.10, kExposureLowWarn = 0.05;   // linear face luminance
constexpr double kExposureHigh = 0.70, kExposureHighWarn = 0.85;
constexpr double kClippedPass = 0.1, kClippedWarn = 1;    // % of face pixels clipped
constexpr double kRangePass = 128, kRangeWarn = 96;       // grey levels, 1st to 99th percentile
constexpr double kSharpPass = 100, kSharpWarn = 40;        // Laplacian variance at an eye distance of 64 px
constexpr double kSkinHueMin = 20, kSkinHueMax = 85;     // CIELAB hue angle of skin, degrees
constexpr double kCastWarn = 15;                          // hue outside the band by this: warn
constexpr double kGreyChroma = 4;                         // below: the photo has no colour
constexpr int kRightCheek = 205, kLeftCheek = 425;

// The mean of a square of side 0.3 x the eye distance on a cheek: linear luminance and Lab.
struct Cheek { double luminance = 0; cv::Vec3d lab; };

Cheek CheekAt(const cv::Mat& rgb, cv::Point2d centre, double eyeDistance) {
  const int half = std::max(1, cvRound(0.15 * eyeDistance));
  const cv::Rect box = cv::Rect(cvRound(centre.x) - half, cvRound(centre.y) - half, 2 * half, 2 * half) &
                       cv::Rect(0, 0, rgb.cols, rgb.rows);
  Cheek cheek;
  if (box.empty()) return cheek;
  const auto& lin = LinearTable();
  double y = 0;
  for (int r = box.y; r < box.y + box.height; ++r) {
    const uchar* p = rgb.ptr<uchar>(r) + 3 * box.x;
    for (int k = 0; k < box.width; ++k, p += 3)
      y += 0.2126 * lin[p[0]] + 0.7152 * lin[p[1]] + 0.0722 * lin[p[2]];
  }
  cheek.luminance = y / box.area();
  const cv::Scalar m = cv::mean(rgb(box));
  cheek.lab = Lab({m[0], m[1], m[2]});
  return cheek;
}

void FaceLightChecks(const CheckContext& c, const Scene& s, std::vector<CheckResult>& out) {
  const cv::Mat& rgb = c.analysis.work.rgb;
  const std::vector<cv::Point2d>& p = c.analysis.mesh->points;
  const Cheek right = CheekAt(rgb, p[kRightCheek], s.eyeDistance);
  const Cheek left = CheekAt(rgb, p[kLeftCheek], s.eyeDistance);

  // face_light: the two cheeks alike.
  const double brighter = std::max(right.luminance, left.luminance);
  const double asym = brighter > 0 ? std::abs(right.luminance - left.luminance) / brighter * 100 : 0;
  const Verdict lv = AtMost(asym, kEvenPass, kEvenWarn);
  out.push_back(Result("face_light", lv, asym, "%", "cheeks within 15 % of each other (22.5 % at most)",
                       lv == Verdict::Pass ? ""
                           : std::string("Light the ") + (right.luminance < left.luminance ? "left" : "right") +
                                 " side of the face too (as seen in the photo)"));

  // exposure, dynamic_range: over the face.
  const auto& lin = LinearTable();
  std::array<int64_t, 256> histogram{};
  double sum = 0;
  int64_t n = 0, clipped = 0;
  for (int y = 0; y < rgb.rows; ++y) {
    const uchar* m = s.face.ptr<uchar>(y);
    const uchar* q = rgb.ptr<uchar>(y);
    const uchar* g = s.grey.ptr<uchar>(y);
    for (int x = 0; x < rgb.cols; ++x) {
      if (!m[x]) continue;
      const uchar* px = q + 3 * x;
      sum += 0.2126 * lin[px[0]] + 0.7152 * lin[px[1]] + 0.0722 * lin[px[2]];
      if (g[x] >= 250 || g[x] <= 5) ++clipped;
      ++histogram[g[x]];
      ++n;
    }
  }
  if (n < 100) {
    out.push_back(NotChecked("exposure", "The face is too small to measure"));
    out.push_back(NotChecked("dynamic_range", "The face is too small to measure"));
  } else {
    const double mean = sum / n, clippedPct = double(clipped) / n * 100;
    Verdict ev = AtMost(clippedPct, kClippedPass, kClippedWarn);
    if (mean < kExposureLowWarn || mean > kExposureHighWarn) ev = Verdict::Fail;
    else if ((mean < kExposureLow || mean > kExposureHigh) && ev == Verdict::Pass) ev = Verdict::Warn;
    std::string advice;
    if (ev != Verdict::Pass)
      advice = clippedPct > kClippedPass && mean > 0.3 ? "Parts of the face are burnt out white: use less light or exposure"
               : mean < kExposureLow ? "The face is too dark: add light in front of the face"
               : mean > kExposureHigh ? "The face is too bright: use less light or exposure"
                                      : "Parts of the face are clipped: use softer light";
    out.push_back(Result("exposure", ev, mean * 100, "%",
                         "face luminance 10–70 % (linear), at most 0.1 % of it clipped (now " + Fixed(clippedPct, 2) + " %)",
                         advice));
    const auto percentile = [&](double share) {
      int64_t acc = 0;
      for (int i = 0; i < 256; ++i)
        if ((acc += histogram[i]) >= share * n) return i;
      return 255;
    };
    const double range = percentile(0.99) - percentile(0.01);
    const Verdict rv = AtLeast(range, kRangePass, kRangeWarn);
    out.push_back(Result("dynamic_range", rv, range, "levels", "at least 128 grey levels on the face (96 at least)",
                         rv == Verdict::Pass ? "" : "The face looks flat: light it better, or use a better camera setting"));
  }

  // sharpness: the Laplacian's variance over the face at a fixed eye distance.
  {
    const cv::Rect box = cv::boundingRect(s.face);
    const double f = std::clamp(kFixedEyeDistance / std::max(1.0, s.eyeDistance), 0.05, 4.0);
    cv::Mat grey, mask, lap;
    cv::resize(s.grey(box), grey, cv::Size(), f, f, f < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    cv::resize(s.face(box), mask, grey.size(), 0, 0, cv::INTER_NEAREST);
    cv::erode(mask, mask, cv::Mat());
    cv::Laplacian(grey, lap, CV_32F);
    cv::Scalar mean, dev;
    cv::meanStdDev(lap, mean, dev, mask);
    const double variance = dev[0] * dev[0];
    const Verdict sv = AtLeast(variance, kSharpPass, kSharpWarn);
    out.push_back(Result("sharpness", sv, variance, "", "Laplacian variance at least 100 (40 at least)",
                         sv == Verdict::Pass ? "" : "The face is blurred: hold the camera still and focus on the eyes"));
  }

  // colour_cast: the cheeks' hue. Skin of every shade lies in a narrow band of hue, orange to
  // yellow-red, whatever its lightness and chroma; a magenta, green or blue light turns the hue out
  // of it, while a warm or pale skin only moves along it. A photo without colour says so.
  {
    const double a = (right.lab[1] + left.lab[1]) / 2, b = (right.lab[2] + left.lab[2]) / 2;
    const double chroma = std::hypot(a, b), hue = std::atan2(b, a) * 180 / M_PI;
    const double outside = std::max({0.0, kSkinHueMin - hue, hue - kSkinHueMax});
    const std::string requirement = "skin hue " + Fixed(kSkinHueMin, 0) + "–" + Fixed(kSkinHueMax, 0) +
                                    "° (now " + Fixed(hue, 0) + "°, chroma " + Fixed(chroma, 0) + ")";
    if (chroma < kGreyChroma) {
      out.push_back(Result("colour_cast", Verdict::Warn, 0, "°", requirement,
                           "The photo has no colour: authorities ask for a colour photo"));
    } else {
      const Verdict cv = AtMost(outside, 0, kCastWarn);
      std::string advice;
      if (cv != Verdict::Pass)
        advice = hue > kSkinHueMax ? (a < 0 ? "The skin looks green: set the camera's white balance"
                                            : "The skin looks yellow: set the camera's white balance")
                 : b < 0 ? "The skin looks blue or magenta: set the camera's white balance, or use daylight"
                         : "The skin looks red or magenta: set the camera's white balance";
      out.push_back(Result("colour_cast", cv, outside, "°", requirement, advice));
    }
  }
}

}  // namespace

void LightChecks(const CheckContext& c, std::vector<CheckResult>& out) {
  const Scene s = MakeScene(c);
  BackgroundChecks(c, s, out);
  FaceLightChecks(c, s, out);
}

}  // namespace kadrio::vision
