// The checks of what the person wears and of the eyes' colour: glasses (their glare and tint),
// red eyes, hair over the eyes and a head cover. The eye region is measured on a crop turned
// level at a fixed eye distance, so the limits hold at any size and lean.
#include <algorithm>
#include <array>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "vision/Colour.h"
#include "vision/PhotoCheckParts.h"
#include "vision/Sampling.h"

namespace kadrio::vision {
namespace {

constexpr int kCropSize = 160;
constexpr double kCropSide = 2.2;  // eye distances across the crop

// Calibrated on the public-domain portraits, painted variants and the labelled faces
// (README: "Photo check"). A frame's line stands out from the skin by this many grey levels.
constexpr double kGlassesSeen = 25, kGlassesMaybe = 18;
constexpr double kGlarePass = 0.3, kGlareWarn = 1.5;      // % of the lenses near white
constexpr double kTintWarn = 60, kTintFail = 90;          // grey levels the lenses lose to the cheeks
constexpr double kRedPass = 10, kRedWarn = 30;            // % of the pupils red
constexpr double kHairPass = 15;                          // % of the lids' skin dark (warn above)
constexpr double kCoverMaybe = 30, kCoverSeen = 40;       // ΔE of the head's top to hair and skin

constexpr std::array<int, 16> kRightEyeRing = {33, 7, 163, 144, 145, 153, 154, 155, 133, 173, 157, 158, 159, 160, 161, 246};
constexpr std::array<int, 16> kLeftEyeRing = {263, 249, 390, 373, 374, 380, 381, 382, 362, 398, 384, 385, 386, 387, 388, 466};
constexpr std::array<int, 10> kRightBrow = {70, 63, 105, 66, 107, 55, 65, 52, 53, 46};
constexpr std::array<int, 10> kLeftBrow = {300, 293, 334, 296, 336, 285, 295, 282, 283, 276};
constexpr std::array<int, 5> kRightBrowLower = {46, 53, 52, 65, 55};
constexpr std::array<int, 5> kLeftBrowLower = {276, 283, 282, 295, 285};
constexpr int kRightCheek = 205, kLeftCheek = 425, kRightFaceSide = 234, kLeftFaceSide = 454;

// The eye region turned level, the eyes `ied` pixels apart.
struct EyeCrop {
  cv::Mat rgb, grey;
  cv::Point2d centre;
  double side = 0, angle = 0, ied = kCropSize / kCropSide;

  cv::Point2d To(cv::Point2d work) const {
    const double c = std::cos(angle), s = std::sin(angle), dx = work.x - centre.x, dy = work.y - centre.y;
    const double step = side / kCropSize;
    return {(c * dx + s * dy) / step + kCropSize * 0.5, (-s * dx + c * dy) / step + kCropSize * 0.5};
  }
  template <size_t N>
  std::vector<cv::Point> Ring(const std::vector<cv::Point2d>& p, const std::array<int, N>& ids) const {
    std::vector<cv::Point> ring;
    for (int i : ids) ring.push_back(To(p[size_t(i)]));
    return ring;
  }
  cv::Rect Box(double x0, double y0, double x1, double y1) const {
    return cv::Rect(cv::Point(cvRound(x0), cvRound(y0)), cv::Point(cvRound(x1), cvRound(y1))) &
           cv::Rect(0, 0, kCropSize, kCropSize);
  }
};

cv::Point2d Mid(cv::Point2d a, cv::Point2d b) { return (a + b) * 0.5; }

EyeCrop MakeEyeCrop(const FaceAnalysis& a) {
  const std::vector<cv::Point2d>& p = a.mesh->points;
  const cv::Point2d right = Mid(p[33], p[133]), left = Mid(p[362], p[263]);
  EyeCrop e;
  e.centre = Mid(right, left);
  e.side = kCropSide * std::max(1.0, std::hypot(left.x - right.x, left.y - right.y));
  e.angle = std::atan2(left.y - right.y, left.x - right.x);
  e.rgb = SampleSquare(a.work.rgb, e.centre, e.side, e.angle, kCropSize);
  cv::cvtColor(e.rgb, e.grey, cv::COLOR_RGB2GRAY);
  return e;
}

double MeanIn(const cv::Mat& grey, const cv::Rect& box) {
  return box.empty() ? 0 : cv::mean(grey(box))[0];
}

// How far the strongest line across `box` (running left to right) stands out from the rows
// `k` above and below it: a frame's rim or bridge is such a line, skin shades smoothly.
double LineContrast(const cv::Mat& grey, const cv::Rect& box, int k) {
  if (box.height <= 2 * k || box.width < 1) return 0;
  std::vector<double> rows;
  for (int y = box.y; y < box.y + box.height; ++y) rows.push_back(cv::mean(grey(cv::Rect(box.x, y, box.width, 1)))[0]);
  double best = 0;
  for (size_t i = size_t(k); i + size_t(k) < rows.size(); ++i)
    best = std::max(best, std::abs(rows[i] - (rows[i - size_t(k)] + rows[i + size_t(k)]) / 2));
  return best;
}

struct EyeRegion {
  double frame = 0;   // the weakest of a frame's three lines: the bridge and the two lower rims
  double glare = 0;   // % of the lenses near white
  double tint = 0;    // grey levels the lenses are darker than the cheeks
  double hair = 0;    // % of the skin around the eyes dark
  double skin = 0;    // the cheeks' grey level
};

// Where the eyes are in the crop: their centres, lower lids and the eye distance.
struct EyePlaces {
  cv::Point2d eyes[2], lowerLid[2];
  double d = 0;
};

EyePlaces PlacesOf(const EyeCrop& e, const std::vector<cv::Point2d>& p) {
  EyePlaces at;
  at.d = e.ied;
  at.eyes[0] = Mid(e.To(p[33]), e.To(p[133]));
  at.eyes[1] = Mid(e.To(p[362]), e.To(p[263]));
  at.lowerLid[0] = e.To(p[145]);
  at.lowerLid[1] = e.To(p[374]);
  return at;
}

// The weakest of a frame's three lines: the bridge and the two lower rims. Shadows under the
// eyes or beside the nose make one of these lines, seldom all three.
double FrameLines(const EyeCrop& e, const std::vector<cv::Point2d>& p, const EyePlaces& at) {
  const double d = at.d;
  const int k = std::max(2, cvRound(0.05 * d));
  const cv::Point2d ri = e.To(p[133]), li = e.To(p[362]);
  const double eyeY = (ri.y + li.y) / 2, midX = (ri.x + li.x) / 2;
  double weakest = LineContrast(e.grey, e.Box(midX - 0.1 * d, eyeY - 0.4 * d, midX + 0.1 * d, eyeY + 0.2 * d), k);
  for (int i = 0; i < 2; ++i)
    weakest = std::min(weakest, LineContrast(e.grey, e.Box(at.eyes[i].x - 0.2 * d, at.lowerLid[i].y + 0.06 * d,
                                                           at.eyes[i].x + 0.2 * d, at.lowerLid[i].y + 0.55 * d), k));
  return weakest;
}

// The eye openings or the brows (`rings`), widened by the lashes' reach.
cv::Mat Widened(const EyeCrop& e, const std::vector<std::vector<cv::Point>>& rings, double d, bool hulls) {
  cv::Mat mask = cv::Mat::zeros(e.grey.size(), CV_8U);
  std::vector<cv::Point> hull;
  for (const auto& ring : rings) {
    if (hulls) cv::convexHull(ring, hull);
    cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{hulls ? hull : ring}, 255);
  }
  const int lash = std::max(1, cvRound(0.04 * d));
  cv::dilate(mask, mask, cv::getStructuringElement(cv::MORPH_ELLIPSE, {2 * lash + 1, 2 * lash + 1}));
  return mask;
}

EyeRegion MeasureEyes(const EyeCrop& e, const std::vector<cv::Point2d>& p) {
  EyeRegion m;
  const EyePlaces at = PlacesOf(e, p);
  const double d = at.d;
  m.frame = FrameLines(e, p, at);
  const cv::Mat openings = Widened(e, {e.Ring(p, kRightEyeRing), e.Ring(p, kLeftEyeRing)}, d, false);
  const cv::Mat brows = Widened(e, {e.Ring(p, kRightBrow), e.Ring(p, kLeftBrow)}, d, true);
  const double cheekHalf = 0.1 * d;
  for (int id : {kRightCheek, kLeftCheek}) {
    const cv::Point2d q = e.To(p[size_t(id)]);
    m.skin += MeanIn(e.grey, e.Box(q.x - cheekHalf, q.y - cheekHalf, q.x + cheekHalf, q.y + cheekHalf)) / 2;
  }

  // The lenses: an ellipse about each eye, its opening left out.
  cv::Mat lenses = cv::Mat::zeros(e.grey.size(), CV_8U);
  for (const cv::Point2d& eye : at.eyes)
    cv::ellipse(lenses, cv::Point(eye), cv::Size(cvRound(0.42 * d), cvRound(0.3 * d)), 0, 0, 360, 255, cv::FILLED);
  lenses &= ~openings;
  int64_t lensCount = 0, glare = 0;
  double lensSum = 0;
  for (int y = 0; y < kCropSize; ++y) {
    const uchar* l = lenses.ptr<uchar>(y);
    const uchar* g = e.grey.ptr<uchar>(y);
    const uchar* c = e.rgb.ptr<uchar>(y);
    for (int x = 0; x < kCropSize; ++x) {
      if (!l[x]) continue;
      ++lensCount;
      lensSum += g[x];
      if (std::min({c[3 * x], c[3 * x + 1], c[3 * x + 2]}) >= 235) ++glare;
    }
  }
  if (lensCount) {
    m.glare = double(glare) / lensCount * 100;
    m.tint = m.skin - lensSum / lensCount;
  }

  // The lids: from under the brows to a little below each eye, the openings and brows left out.
  int64_t lidCount = 0, dark = 0;
  for (int i = 0; i < 2; ++i) {
    double browLower = 0;
    for (int id : i == 0 ? kRightBrowLower : kLeftBrowLower) browLower += e.To(p[size_t(id)]).y / 5;
    const cv::Rect box = e.Box(at.eyes[i].x - 0.3 * d, browLower, at.eyes[i].x + 0.3 * d, at.lowerLid[i].y + 0.25 * d);
    for (int y = box.y; y < box.y + box.height; ++y)
      for (int x = box.x; x < box.x + box.width; ++x) {
        if (openings.at<uchar>(y, x) || brows.at<uchar>(y, x)) continue;
        ++lidCount;
        if (e.grey.at<uchar>(y, x) < 0.55 * m.skin) ++dark;
      }
  }
  if (lidCount) m.hair = double(dark) / lidCount * 100;
  return m;
}

CheckResult GlassesCheck(const CheckContext& c, const EyeRegion& m) {
  const std::string rule = c.rules.glassesForbidden ? "no glasses (the document forbids them)"
                                                    : "glasses allowed without glare or tinted lenses";
  const bool seen = m.frame >= kGlassesSeen;
  if (c.rules.glassesForbidden || !seen) {
    Verdict v = Verdict::Pass;
    std::string advice;
    if (c.rules.glassesForbidden && seen) {
      v = Verdict::Fail;
      advice = "Take the glasses off: this document does not allow them";
    } else if (c.rules.glassesForbidden && m.frame >= kGlassesMaybe) {
      v = Verdict::Warn;
      advice = "Glasses may be worn: this document does not allow them";
    } else if (m.glare > kGlareWarn) {
      v = Verdict::Warn;
      advice = "Bright spots around the eyes: if glasses are worn, tilt them down a little to lose the glare";
    }
    return Result("glasses", v, m.frame, "", rule + " (seen by their frame: rimless ones are not)", advice);
  }
  const Verdict glare = AtMost(m.glare, kGlarePass, kGlareWarn);
  const Verdict tint = AtMost(m.tint, kTintWarn, kTintFail) == Verdict::Pass ? Verdict::Pass
                       : m.tint > kTintFail                                 ? Verdict::Fail
                                                                             : Verdict::Warn;
  const Verdict v = std::max(glare, tint, [](Verdict a, Verdict b) { return int(a) < int(b); });
  std::string advice;
  if (glare != Verdict::Pass) advice = "Glare on the glasses: tilt them down a little, or light the face from higher or the side";
  else if (tint != Verdict::Pass) advice = "The lenses look tinted: wear clear glasses, or none";
  return Result("glasses", v, m.glare, "%",
                "glasses seen: glare on at most " + Fixed(kGlarePass, 1) + " % of the lenses (" + Fixed(kGlareWarn, 1) +
                    " % at most), clear lenses (now " + Fixed(std::max(0.0, m.tint), 0) + " grey levels darker than the cheeks)",
                advice);
}

CheckResult HairCheck(const EyeRegion& m) {
  const bool clear = m.hair <= kHairPass;
  return Result("hair_over_eyes", clear ? Verdict::Pass : Verdict::Warn, m.hair, "%",
                "at most " + Fixed(kHairPass, 0) + " % of the skin around the eyes dark (a warning only: shadows count too)",
                clear ? "" : "Keep the hair away from the eyes and brows");
}

// A flash's red in the pupil: bright, saturated, and red or a little towards magenta. A brown
// iris, and skin, lean towards orange (green above blue) or are darker.
bool RedPupil(int r, int g, int b) {
  const int least = std::min(g, b);
  if (r < 90 || r <= std::max(g, b) || r - least < 0.45 * r) return false;
  const double hue = 60.0 * (g - b) / (r - least);  // degrees from red, positive towards yellow
  return hue <= 8 && hue >= -30;
}

// The share of each pupil that is red, the larger of the two: a disc about each eye's middle,
// clear of the lids' red rims and the inner corners.
CheckResult RedEyeCheck(const CheckContext& c) {
  const cv::Mat& rgb = c.analysis.work.rgb;
  const std::vector<cv::Point2d>& p = c.analysis.mesh->points;
  const std::string tooSmall = "The eyes are too small or too closed to judge";
  double worst = 0;
  for (const auto& [outer, inner, upper, lower] : {std::array<int, 4>{33, 133, 159, 145}, std::array<int, 4>{263, 362, 386, 374}}) {
    const cv::Point2d across = Mid(p[size_t(outer)], p[size_t(inner)]), upDown = Mid(p[size_t(upper)], p[size_t(lower)]);
    const cv::Point2d centre(across.x, upDown.y);
    const double gap = std::hypot(p[size_t(upper)].x - p[size_t(lower)].x, p[size_t(upper)].y - p[size_t(lower)].y);
    const double radius = 0.4 * gap;
    if (radius < 1.5) return NotChecked("red_eye", tooSmall);
    int64_t n = 0, red = 0;
    for (int y = int(std::floor(centre.y - radius)); y <= int(std::ceil(centre.y + radius)); ++y) {
      if (y < 0 || y >= rgb.rows) continue;
      const uchar* q = rgb.ptr<uchar>(y);
      for (int x = int(std::floor(centre.x - radius)); x <= int(std::ceil(centre.x + radius)); ++x) {
        if (x < 0 || x >= rgb.cols || std::hypot(x - centre.x, y - centre.y) > radius) continue;
        ++n;
        if (RedPupil(q[3 * x], q[3 * x + 1], q[3 * x + 2])) ++red;
      }
    }
    if (n < 5) return NotChecked("red_eye", tooSmall);
    worst = std::max(worst, double(red) / n * 100);
  }
  const Verdict v = AtMost(worst, kRedPass, kRedWarn);
  return Result("red_eye", v, worst, "%", "at most " + Fixed(kRedPass, 0) + " % of each pupil red (" + Fixed(kRedWarn, 0) + " % at most)",
                v == Verdict::Pass ? "" : "Red eyes: turn off the flash, or light the room more brightly");
}

cv::Vec3d LabOf(const cv::Scalar& rgb) { return SrgbToLab(rgb[0], rgb[1], rgb[2]); }

// The person's pixels (the mask over one half) in `box`: their mean colour and how many there are.
std::pair<cv::Scalar, int> PersonMean(const CheckContext& c, const cv::Rect& box) {
  const cv::Rect b = box & cv::Rect(0, 0, c.analysis.work.rgb.cols, c.analysis.work.rgb.rows);
  if (b.empty() || c.analysis.personMask.empty()) return {cv::Scalar(), 0};
  const cv::Mat person = c.analysis.personMask(b) > 0.5f;
  return {cv::mean(c.analysis.work.rgb(b), person), cv::countNonZero(person)};
}

// The top of the head against the hair beside the face and the skin: a hat, cap or hood is
// neither. Hair of the cover's colour, or a cover of the hair's, is not seen.
CheckResult HeadCoverCheck(const CheckContext& c) {
  const FaceAnalysis& a = c.analysis;
  if (!a.crownY) return NotChecked("head_cover", "The top of the head was not found");
  const std::vector<cv::Point2d>& p = a.mesh->points;
  const cv::Point2d forehead = p[kForeheadTop];
  const double faceWidth = std::hypot(p[kLeftFaceSide].x - p[kRightFaceSide].x, p[kLeftFaceSide].y - p[kRightFaceSide].y);
  const double faceHeight = std::hypot(p[kChinTip].x - forehead.x, p[kChinTip].y - forehead.y);
  const double above = forehead.y - *a.crownY;
  const std::string rule = c.rules.headCoverForbidden ? "no head cover (the document allows none)"
                                                      : "no head cover but a religious one";
  const std::string how = " (a cover of the hair's colour is not seen)";
  if (above < 0.08 * faceHeight) return Result("head_cover", Verdict::Pass, 0, "ΔE", rule + how, "");
  const double cx = (p[kLeftFaceSide].x + p[kRightFaceSide].x) / 2;
  const auto [top, topCount] = PersonMean(c, cv::Rect(cv::Point(cvRound(cx - 0.3 * faceWidth), cvRound(*a.crownY + 0.2 * above)),
                                                      cv::Point(cvRound(cx + 0.3 * faceWidth), cvRound(forehead.y - 0.1 * above))));
  if (topCount < 20) return Result("head_cover", Verdict::Pass, 0, "ΔE", rule + how, "");
  const double eyeY = (p[33].y + p[263].y) / 2;
  cv::Scalar sideSum;
  int sideCount = 0;
  const double skinHalf = 0.05 * faceWidth;
  std::vector<cv::Vec3d> skins;
  for (int id : {kRightCheek, kLeftCheek})
    skins.push_back(LabOf(cv::mean(a.work.rgb(cv::Rect(cv::Point(cvRound(p[size_t(id)].x - skinHalf), cvRound(p[size_t(id)].y - skinHalf)),
                                                       cv::Point(cvRound(p[size_t(id)].x + skinHalf), cvRound(p[size_t(id)].y + skinHalf))) &
                                               cv::Rect(0, 0, a.work.rgb.cols, a.work.rgb.rows)))));
  // Beside the face, the hair: the person's pixels there that are not skin (ears, temples).
  for (const auto& [x, dir] : {std::pair{p[kRightFaceSide].x, -1.0}, std::pair{p[kLeftFaceSide].x, 1.0}}) {
    if (a.personMask.empty()) break;
    const double x0 = x + dir * 0.05 * faceWidth, x1 = x + dir * 0.25 * faceWidth;
    const cv::Rect box = cv::Rect(cv::Point(cvRound(std::min(x0, x1)), cvRound(forehead.y)),
                                  cv::Point(cvRound(std::max(x0, x1)), cvRound(eyeY))) &
                         cv::Rect(0, 0, a.work.rgb.cols, a.work.rgb.rows);
    for (int y = box.y; y < box.y + box.height; ++y)
      for (int xx = box.x; xx < box.x + box.width; ++xx) {
        if (a.personMask.at<float>(y, xx) < 0.8f) continue;
        const cv::Vec3b q = a.work.rgb.at<cv::Vec3b>(y, xx);
        const cv::Vec3d lab = LabOf(cv::Scalar(q[0], q[1], q[2]));
        if (std::any_of(skins.begin(), skins.end(), [&](const cv::Vec3d& s) { return cv::norm(lab - s) < 15; })) continue;
        sideSum += cv::Scalar(q[0], q[1], q[2]);
        ++sideCount;
      }
  }
  const cv::Vec3d topLab = LabOf(top);
  std::vector<cv::Vec3d> likes;
  if (sideCount >= 0.1 * 0.2 * faceWidth * (eyeY - forehead.y) * 2) {
    likes.push_back(LabOf(sideSum * (1.0 / sideCount)));
  } else {
    // No hair beside the face: the hair colours people have, from black to white and red.
    likes = {{12, 1, 2}, {25, 5, 10}, {40, 9, 18}, {62, 6, 24}, {58, 0, 3}, {82, 0, 6}, {40, 24, 30}};
  }
  likes.insert(likes.end(), skins.begin(), skins.end());
  // Light falls on the top of the head more than on its sides: lightness counts half.
  double nearest = 1e9;
  for (const cv::Vec3d& like : likes) {
    const cv::Vec3d d = topLab - like;
    nearest = std::min(nearest, std::sqrt(0.25 * d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
  }
  Verdict v = Verdict::Pass;
  std::string advice;
  if (nearest >= kCoverSeen && c.rules.headCoverForbidden) {
    v = Verdict::Fail;
    advice = "Take off the hat or cap: this document allows no head cover";
  } else if (nearest >= kCoverMaybe) {
    v = Verdict::Warn;
    advice = c.rules.headCoverForbidden ? "The head may be covered: this document allows no head cover"
                                        : "Take off a hat, cap or hood; one worn for religious reasons may stay, with the whole face showing";
  }
  return Result("head_cover", v, nearest, "ΔE", rule + how, advice);
}

}  // namespace

void WearChecks(const CheckContext& c, std::vector<CheckResult>& out) {
  const EyeCrop crop = MakeEyeCrop(c.analysis);
  const EyeRegion m = MeasureEyes(crop, c.analysis.mesh->points);
  out.push_back(GlassesCheck(c, m));
  out.push_back(RedEyeCheck(c));
  out.push_back(HairCheck(m));
  out.push_back(HeadCoverCheck(c));
}

}  // namespace kadrio::vision
