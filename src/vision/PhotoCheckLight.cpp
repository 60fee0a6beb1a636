// The checks of the background and the light on the face, from the pixels, the mesh and the
// person mask.
#include <algorithm>
#include <array>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "vision/Colour.h"
#include "vision/PhotoCheckParts.h"

namespace kadrio::vision {
namespace {

// Thresholds calibrated on the test portraits and their variants (README: "Photo check").
constexpr double kPlainPass = 8, kPlainWarn = 16;         // mean gradient at an eye distance of 64 px
constexpr double kColourPass = 6, kColourWarn = 12;       // ΔE76 to the document's colour
constexpr double kLightPass = 70, kLightWarn = 55;        // L* of a light background (no colour named)
constexpr double kShadowPass = 5, kShadowWarn = 10;       // L* lost next to the head
constexpr double kEvenPass = 15, kEvenWarn = 22.5;        // % between the cheeks
constexpr double kExposureLow = 0.10, kExposureLowWarn = 0.05;   // linear face luminance
constexpr double kExposureHigh = 0.70, kExposureHighWarn = 0.85;
constexpr double kClippedPass = 0.1, kClippedWarn = 1;    // % of face pixels clipped
constexpr double kRangePass = 128, kRangeWarn = 96;       // grey levels, 1st to 99th percentile
constexpr double kSharpPass = 100, kSharpWarn = 40;        // Laplacian variance at an eye distance of 64 px
constexpr double kCastWarn = 10;                          // a*, b* outside the natural box by this: warn
constexpr double kFixedEyeDistance = 64;

// The face's outline, mesh points around the oval.
constexpr std::array<int, 36> kFaceOval = {10,  338, 297, 332, 284, 251, 389, 356, 454, 323, 361, 288,
                                           397, 365, 379, 378, 400, 377, 152, 148, 176, 149, 150, 136,
                                           172, 58,  132, 93,  234, 127, 162, 21,  54,  103, 67,  109};
constexpr int kRightCheek = 205, kLeftCheek = 425;

double Linear(double srgb) {
  const double v = srgb / 255;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

const std::array<float, 256>& LinearTable() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = float(Linear(i));
    return t;
  }();
  return table;
}

// CIELAB of a mean sRGB colour (0..255 each).
cv::Vec3d Lab(cv::Vec3d rgb) { return SrgbToLab(rgb[0], rgb[1], rgb[2]); }

double DeltaE(cv::Vec3d a, cv::Vec3d b) { return cv::norm(a - b); }

struct Scene {
  cv::Mat grey;         // 8-bit luma of the work copy
  cv::Mat face;         // 8-bit mask of the face inside its outline
  cv::Mat background;   // 8-bit mask of the background away from the person
  double eyeDistance = 0;  // in work pixels
  double faceHeight = 0;
};

Scene MakeScene(const CheckContext& c) {
  const FaceAnalysis& a = c.analysis;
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
  s.eyeDistance = std::hypot((p[362].x + p[263].x - p[33].x - p[133].x) / 2,
                             (p[362].y + p[263].y - p[33].y - p[133].y) / 2);
  s.faceHeight = std::hypot(p[kChinTip].x - p[kForeheadTop].x, p[kChinTip].y - p[kForeheadTop].y);
  // The background: well clear of the person mask.
  if (!a.personMask.empty()) {
    cv::Mat person = a.personMask > 0.2f;
    const int reach = std::max(1, cvRound(0.04 * s.faceHeight));
    cv::dilate(person, person, cv::getStructuringElement(cv::MORPH_ELLIPSE, {2 * reach + 1, 2 * reach + 1}));
    s.background = ~person;
  }
  return s;
}

double CountOf(const cv::Mat& mask) { return double(cv::countNonZero(mask)); }

void BackgroundChecks(const CheckContext& c, const Scene& s, std::vector<CheckResult>& out) {
  const cv::Mat& rgb = c.analysis.work.rgb;
  if (s.background.empty() || CountOf(s.background) < 0.02 * rgb.total()) {
    for (const char* id : {"background_plain", "background_colour", "background_shadow"})
      out.push_back(NotChecked(id, "Too little background shows around the person"));
    return;
  }
  // background_plain: mean gradient over the background, at a fixed eye distance.
  const double f = std::clamp(kFixedEyeDistance / std::max(1.0, s.eyeDistance), 0.1, 4.0);
  cv::Mat grey, mask, gx, gy, mag;
  cv::resize(s.grey, grey, cv::Size(), f, f, f < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
  cv::resize(s.background, mask, grey.size(), 0, 0, cv::INTER_NEAREST);
  cv::erode(mask, mask, cv::Mat());  // no gradient across the mask's own edge or the photo's
  mask.row(0).setTo(0);
  mask.row(mask.rows - 1).setTo(0);
  mask.col(0).setTo(0);
  mask.col(mask.cols - 1).setTo(0);
  cv::Sobel(grey, gx, CV_32F, 1, 0);
  cv::Sobel(grey, gy, CV_32F, 0, 1);
  cv::magnitude(gx, gy, mag);
  const double gradient = cv::mean(mag, mask)[0] / 4;  // Sobel weighs a step of one level as 4
  const Verdict pv = AtMost(gradient, kPlainPass, kPlainWarn);
  out.push_back(Result("background_plain", pv, gradient, "", "mean gradient at most 8 (16 at most)",
                       pv == Verdict::Pass ? "" : "Stand in front of a plain wall, with nothing behind the head"));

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

  // background_shadow: the background next to the head against the background further off,
  // above the chin (below it the shoulders and the frame's edge interfere).
  cv::Mat notPerson = c.analysis.personMask <= 0.5f, distance;
  cv::distanceTransform(notPerson, distance, cv::DIST_L2, 3);
  const int chinRow = std::clamp(cvRound(c.analysis.mesh->points[kChinTip].y), 0, rgb.rows);
  const float nearTo = float(0.15 * s.faceHeight), farFrom = float(0.3 * s.faceHeight);
  double nearSum = 0, farSum = 0;
  int64_t nearCount = 0, farCount = 0;
  for (int y = 0; y < chinRow; ++y) {
    const float* d = distance.ptr<float>(y);
    const uchar* b = s.background.ptr<uchar>(y);
    const uchar* g = s.grey.ptr<uchar>(y);
    for (int x = 0; x < rgb.cols; ++x) {
      if (!b[x]) continue;
      if (d[x] <= nearTo) nearSum += g[x], ++nearCount;
      else if (d[x] >= farFrom) farSum += g[x], ++farCount;
    }
  }
  if (nearCount < 50 || farCount < 50) {
    out.push_back(NotChecked("background_shadow", "Too little background shows beside the head"));
  } else {
    const double near = Lab({nearSum / nearCount, nearSum / nearCount, nearSum / nearCount})[0];
    const double far = Lab({farSum / farCount, farSum / farCount, farSum / farCount})[0];
    const double drop = far - near;
    const Verdict v = AtMost(drop, kShadowPass, kShadowWarn);
    out.push_back(Result("background_shadow", v, drop, "L*", "at most 5 L* darker beside the head (10 at most)",
                         v == Verdict::Pass ? "" : "Stand further from the wall, or light the wall behind the head"));
  }
}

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

  // colour_cast: the cheeks' a*, b* against natural skin.
  {
    const double a = (right.lab[1] + left.lab[1]) / 2, b = (right.lab[2] + left.lab[2]) / 2;
    const double da = std::max({0.0, 5 - a, a - 25}), db = std::max({0.0, 5 - b, b - 35});
    const double outside = std::hypot(da, db);
    const Verdict cv = outside == 0 ? Verdict::Pass : outside <= kCastWarn ? Verdict::Warn : Verdict::Fail;
    std::string advice;
    if (cv != Verdict::Pass)
      advice = b < 5 ? "The skin looks blue: set the camera's white balance, or use daylight"
               : b > 35 ? "The skin looks yellow: set the camera's white balance"
               : a < 5 ? "The skin looks green: set the camera's white balance"
                       : "The skin looks red: set the camera's white balance";
    out.push_back(Result("colour_cast", cv, outside, "ΔE", "cheeks' a* 5–25, b* 5–35 (natural skin; within 10 warns)",
                         advice));
  }
}

}  // namespace

void LightChecks(const CheckContext& c, std::vector<CheckResult>& out) {
  const Scene s = MakeScene(c);
  BackgroundChecks(c, s, out);
  FaceLightChecks(c, s, out);
}

}  // namespace kadrio::vision
