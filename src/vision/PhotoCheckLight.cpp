// The checks of the light on the face, from the pixels and the mesh.
#include <algorithm>
#include <array>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "vision/CanonicalFace.h"
#include "vision/Colour.h"
#include "vision/FacePose.h"
#include "vision/PhotoCheckScene.h"

namespace kadrio::vision {
namespace {

// Thresholds calibrated on the test portraits and their variants (README: "Photo check").
constexpr double kEvenPass = 15, kEvenWarn = 22.5;        // % between the cheeks
constexpr double kExposureLow = 0.10, kExposureLowWarn = 0.05;   // linear face luminance
constexpr double kExposureHigh = 0.70, kExposureHighWarn = 0.85;
constexpr double kClippedPass = 0.1, kClippedWarn = 1;    // % of the face's skin clipped
constexpr double kRangePass = 128, kRangeWarn = 96;       // grey levels, 1st to 99th percentile
constexpr double kSkinHueMin = 20, kSkinHueMax = 85;     // CIELAB hue angle of skin, degrees
constexpr double kCastWarn = 15;                          // hue outside the band by this: warn
constexpr double kGreyChroma = 4;                         // below: the photo has no colour
// The cheekbones, below the eyes' outer halves: above where a beard grows.
constexpr int kRightCheek = 118, kLeftCheek = 347;
// Beside the nose and out towards the ear across the right cheekbone, in the canonical face.
constexpr int kCheekMedial = 119, kCheekLateral = 111;
constexpr double kSkinChromaShare = 0.5;      // a skin pixel has at least this of the face's chroma
constexpr double kSkinHueSpread = 25 * M_PI / 180;  // and a hue this near the face's
constexpr double kSkinSeen = 0.3;             // of each cheek's square, for the light to be judged

// The skin of a square of side 0.4 x the eye distance on a cheekbone: its mean linear luminance
// and colour over the pixels of the face's own hue (a beard, a shadowed fold or hair across the
// cheek is left out), and how much of the square they were.
struct Cheek {
  double luminance = 0;
  cv::Vec3d lab;
  double skinShare = 0;
};

// The face's mean colour inside its outline: the hue the cheeks' skin is told by.
cv::Vec3d FaceColour(const cv::Mat& rgb, const cv::Mat& face) {
  const cv::Scalar m = cv::mean(rgb, face);
  return Lab({m[0], m[1], m[2]});
}

Cheek CheekAt(const cv::Mat& rgb, cv::Point2d centre, double eyeDistance, cv::Vec3d face) {
  const int half = std::max(1, cvRound(0.2 * eyeDistance));
  const cv::Rect box = cv::Rect(cvRound(centre.x) - half, cvRound(centre.y) - half, 2 * half, 2 * half) &
                       cv::Rect(0, 0, rgb.cols, rgb.rows);
  Cheek cheek;
  if (box.empty()) return cheek;
  cv::Mat lab;
  lab = LabImage(rgb(box));
  const double faceChroma = std::hypot(face[1], face[2]), faceHue = std::atan2(face[2], face[1]);
  const bool colourless = faceChroma < kGreyChroma;
  const auto& lin = LinearTable();
  double y = 0;
  cv::Vec3d labSum(0, 0, 0);
  int64_t n = 0;
  for (int r = 0; r < box.height; ++r) {
    const uchar* p = rgb.ptr<uchar>(box.y + r) + 3 * box.x;
    const cv::Vec3f* q = lab.ptr<cv::Vec3f>(r);
    for (int k = 0; k < box.width; ++k, p += 3) {
      const double chroma = std::hypot(q[k][1], q[k][2]);
      const double hueOff = std::abs(std::remainder(std::atan2(q[k][2], q[k][1]) - faceHue, 2 * M_PI));
      if (!colourless && (chroma < kSkinChromaShare * faceChroma || hueOff > kSkinHueSpread)) continue;
      y += 0.2126 * lin[p[0]] + 0.7152 * lin[p[1]] + 0.0722 * lin[p[2]];
      labSum += cv::Vec3d(q[k][0], q[k][1], q[k][2]);
      ++n;
    }
  }
  cheek.skinShare = double(n) / box.area();
  if (n == 0) return cheek;
  cheek.luminance = y / double(n);
  cheek.lab = labSum / double(n);
  return cheek;
}

// How much light each cheekbone takes from a light beside the camera when the head is turned by
// `yaw` degrees: the cheekbones face out from the face's front by the canonical face's slope
// there, so the cheek turned towards the camera takes more. Right, left (as in the photo).
std::pair<double, double> TurnShading(double yaw) {
  const auto& f = CanonicalFace();
  // The surface across the right cheekbone, from beside the nose out towards the ear.
  const double slope = std::atan2(f[kCheekMedial].z - f[kCheekLateral].z, f[kCheekMedial].x - f[kCheekLateral].x);
  const double turn = std::clamp(yaw, -30.0, 30.0) * M_PI / 180;
  return {std::cos(slope - turn), std::cos(slope + turn)};
}

// face_light: the two cheekbones' skin alike, once the shading the head's turn gives them is taken
// out.
CheckResult FaceLightCheck(const CheckContext& c, const Cheek& right, const Cheek& left) {
  if (right.skinShare < kSkinSeen || left.skinShare < kSkinSeen)
    return NotChecked("face_light", "Too little skin shows on the cheeks");
  const std::optional<HeadPose> pose = FitHeadPose(*c.analysis.mesh);
  const auto [rightShade, leftShade] = TurnShading(pose ? pose->yaw : 0);
  // Compared as lightness (L*), as the eye sees the difference: linear light doubles it in the
  // mid-tones.
  const auto lightness = [](double y) { return y > 0.008856 ? 116 * std::cbrt(y) - 16 : 903.3 * y; };
  const double r = lightness(right.luminance / rightShade), l = lightness(left.luminance / leftShade);
  const double brighter = std::max(r, l);
  const double asym = brighter > 0 ? std::abs(r - l) / brighter * 100 : 0;
  const Verdict lv = AtMost(asym, kEvenPass, kEvenWarn);
  return Result("face_light", lv, asym, "%",
                "cheeks' lightness within 15 % of each other (22.5 % at most), the head's turn taken into account",
                lv == Verdict::Pass ? ""
                    : std::string("Light the ") + (r < l ? "left" : "right") + " side of the face too (as seen in the photo)");
}

void FaceLightChecks(const CheckContext& c, const Scene& s, std::vector<CheckResult>& out) {
  const cv::Mat& rgb = c.analysis.work.rgb;
  const std::vector<cv::Point2d>& p = c.analysis.mesh->points;
  const cv::Vec3d face = FaceColour(rgb, s.face);
  const Cheek right = CheekAt(rgb, p[kRightCheek], s.eyeDistance, face);
  const Cheek left = CheekAt(rgb, p[kLeftCheek], s.eyeDistance, face);
  out.push_back(FaceLightCheck(c, right, left));

  // exposure, dynamic_range: over the face.
  const auto& lin = LinearTable();
  std::array<int64_t, 256> histogram{};
  double sum = 0;
  int64_t n = 0, clipped = 0, skin = 0;
  for (int y = 0; y < rgb.rows; ++y) {
    const uchar* m = s.face.ptr<uchar>(y);
    const uchar* k = s.skin.ptr<uchar>(y);
    const uchar* q = rgb.ptr<uchar>(y);
    const uchar* g = s.grey.ptr<uchar>(y);
    for (int x = 0; x < rgb.cols; ++x) {
      if (!m[x]) continue;
      const uchar* px = q + 3 * x;
      sum += 0.2126 * lin[px[0]] + 0.7152 * lin[px[1]] + 0.0722 * lin[px[2]];
      if (k[x]) {
        ++skin;
        if (g[x] >= 250 || g[x] <= 5) ++clipped;
      }
      ++histogram[g[x]];
      ++n;
    }
  }
  if (n < 100) {
    out.push_back(NotChecked("exposure", "The face is too small to measure"));
    out.push_back(NotChecked("dynamic_range", "The face is too small to measure"));
  } else {
    const double mean = sum / n, clippedPct = double(clipped) / double(std::max<int64_t>(1, skin)) * 100;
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
                         "face luminance 10–70 % (linear), at most 0.1 % of its skin clipped (now " + Fixed(clippedPct, 2) + " %)",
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

  out.push_back(SharpnessCheck(c, s));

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

// The scene is measured once and passed to both groups. Background comes first because results are
// appended in the order the report lists them.
void LightChecks(const CheckContext& c, std::vector<CheckResult>& out) {
  const Scene s = MakeScene(c);
  BackgroundChecks(c, s, out);
  FaceLightChecks(c, s, out);
}

}  // namespace kadrio::vision
