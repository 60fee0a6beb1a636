// The checks of where the face is and how it is held, from the mesh points.
#include <algorithm>
#include <cmath>

#include "vision/FacePose.h"
#include "vision/HeadChin.h"
#include "vision/PhotoCheckEyes.h"
#include "vision/PhotoCheckParts.h"

namespace kadrio::vision {
namespace {

using namespace limits;

constexpr double kDegrees = 180 / M_PI;

cv::Point2d Mid(cv::Point2d a, cv::Point2d b) { return (a + b) * 0.5; }

// "as seen in the photo": left and right are the viewer's.
std::string Side(double sign) { return sign > 0 ? "right" : "left"; }

std::string RangeMm(double a, double b) { return Fixed(a, a == std::floor(a) ? 0 : 1) + "–" + Fixed(b, b == std::floor(b) ? 0 : 1) + " mm"; }

// Inside [lo, hi] passes, within `warn` outside warns, further fails.
Verdict Between(double v, double lo, double hi, double warn) {
  if (v >= lo && v <= hi) return Verdict::Pass;
  return (v >= lo - warn && v <= hi + warn) ? Verdict::Warn : Verdict::Fail;
}

double Dist(cv::Point2d a, cv::Point2d b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The largest gap between pairs of points, over `t`.
double Gap(const std::vector<cv::Point2d>& p, std::initializer_list<std::pair<int, int>> pairs, double t) {
  double most = 0;
  for (const auto& [a, b] : pairs) most = std::max(most, Dist(p[a], p[b]));
  return most / t;
}

Verdict Worse(Verdict a, Verdict b) { return int(a) > int(b) ? a : b; }

// eyes_open: the lids apart (the mesh's lid points), the eyes' own pixels showing between them
// (the mesh's lids do not follow a squeezed, lowered or half-shut eye, its pixels do), and the
// irises towards the camera rather than to one side.
CheckResult EyesCheck(const CheckContext& c, double lidGap) {
  const std::vector<cv::Point2d>& p = c.analysis.mesh->points;
  const EyeView right = ViewEye(c.analysis.work.rgb, p, true), left = ViewEye(c.analysis.work.rgb, p, false);
  Verdict v = AtLeast(lidGap, kEyesOpenPass, kEyesOpenWarn);
  std::string advice = v == Verdict::Pass ? "" : "Keep both eyes open, looking into the camera";
  if (!right.measured || !left.measured)
    return Result("eyes_open", v, lidGap, "", "lid gap at least 0.05 of eyes-to-chin", advice);
  const double visible = std::min(right.visible, left.visible);
  const Verdict shown = AtLeast(visible, kEyeShownPass, kEyeShownWarn);
  if (int(shown) > int(v)) advice = "The eyes look half shut or lowered: open them, looking into the camera";
  v = Worse(v, shown);
  // Towards the photo's right when above 0: both irises move the same way as seen.
  const double aside = (right.irisX - left.irisX) / 2;
  const Verdict looking = std::abs(aside) <= kGazePass ? Verdict::Pass : Verdict::Warn;
  if (int(looking) > int(v)) advice = "Look straight into the camera, not to the " + Side(aside) + " (as seen in the photo)";
  v = Worse(v, looking);
  return Result("eyes_open", v, visible, "",
                "the eyes' own colour in at least " + Fixed(kEyeShownPass * 100, 0) + " % of each eye's outline (now " +
                    Fixed(visible * 100, 0) + " %), lid gap at least 0.05 of eyes-to-chin (now " + Fixed(lidGap, 3) +
                    "), looking at the camera (irises " + Fixed(std::abs(aside) * 100, 0) + " % aside)",
                advice);
}

}  // namespace

void FaceChecks(const CheckContext& c, std::vector<CheckResult>& out) {
  const FaceAnalysis& a = c.analysis;
  const std::vector<cv::Point2d>& p = a.mesh->points;
  const cv::Point2d rightEye = Mid(p[33], p[133]), leftEye = Mid(p[362], p[263]);
  const cv::Point2d eyes = Mid(rightEye, leftEye);
  const double workHeight = a.work.rgb.rows, workWidth = a.work.rgb.cols;

  // head_height: the crown from the person mask down to the chin's lower edge, measured as the
  // head finder marks it (vision/HeadChin.h).
  const std::optional<double> chinRow = ChinRow(a.work.rgb, p);
  if (a.crownY && chinRow) {
    const double mm = c.Mm(*chinRow - *a.crownY);
    const Verdict v = Between(mm, c.rules.headMinMm, c.rules.headMaxMm, kHeadWarnMm);
    std::string advice;
    if (mm < c.rules.headMinMm) advice = "The head is too small: mark it again, or come closer to the camera";
    if (mm > c.rules.headMaxMm) advice = "The head is too large: mark it again, or step back from the camera";
    out.push_back(Result("head_height", v, mm, "mm",
                         RangeMm(c.rules.headMinMm, c.rules.headMaxMm) + " from chin to crown", advice));
  } else {
    out.push_back(NotChecked("head_height", "The top of the head was not found"));
  }

  // eye_line: above the bottom edge, in mm where the document says, else ISO's share of the height.
  const double eyeFromBottom = workHeight - eyes.y;
  if (c.rules.eyeLineMinMm && c.rules.eyeLineMaxMm) {
    const double mm = c.Mm(eyeFromBottom);
    const double lo = *c.rules.eyeLineMinMm, hi = *c.rules.eyeLineMaxMm;
    const Verdict v = Between(mm, lo, hi, kEyeLineWarnMm);
    out.push_back(Result("eye_line", v, mm, "mm", RangeMm(lo, hi) + " above the bottom edge",
                         v == Verdict::Pass ? "" : mm < lo ? "The eyes sit too low in the frame: less room is needed above the head"
                                                           : "The eyes sit too high in the frame: more room is needed above the head"));
  } else {
    const double pct = eyeFromBottom / workHeight * 100;
    const bool in = pct >= kEyeLineMinPct && pct <= kEyeLineMaxPct;
    out.push_back(Result("eye_line", in ? Verdict::Pass : Verdict::Warn, pct, "%",
                         "50–70 % of the height above the bottom edge (ICAO)",
                         in ? "" : pct < kEyeLineMinPct ? "The eyes sit low in the photo" : "The eyes sit high in the photo"));
  }

  // centring: the eyes' midpoint across.
  const double across = eyes.x / workWidth * 100;
  out.push_back(Result("centring", Between(across, kCentreMinPct, kCentreMaxPct, kCentreWarnPct), across, "%",
                       "eyes' midpoint at 45–55 % of the width",
                       across >= kCentreMinPct && across <= kCentreMaxPct ? ""
                           : "Centre the face: it sits " + Side(across - 50) + " of the middle"));

  // roll: the eye line's angle.
  const double roll = std::atan2(leftEye.y - rightEye.y, leftEye.x - rightEye.x) * kDegrees;
  const Verdict rollVerdict = AtMost(std::abs(roll), kRollPass, kRollWarn);
  // A positive angle drops the photo's right-hand eye: the head leans to the right.
  out.push_back(Result("roll", rollVerdict, roll, "°", "eye line level within 3° (8° at most)",
                       rollVerdict == Verdict::Pass ? ""
                           : "Tilt the head about " + Fixed(std::abs(roll), 0) + "° to the " + Side(-roll) +
                                 " (as seen in the photo), or turn on Straighten"));

  // yaw and pitch: the rigid fit to the canonical face.
  if (const std::optional<HeadPose> pose = FitHeadPose(*a.mesh)) {
    const Verdict yv = AtMost(std::abs(pose->yaw), kYawPass, kYawWarn);
    out.push_back(Result("yaw", yv, pose->yaw, "°",
                         "facing the camera (ICAO: within 5°; measured within 15°, 20° at most)",
                         yv == Verdict::Pass ? ""
                             : "Turn the head about " + Fixed(std::abs(pose->yaw), 0) + "° to the " +
                                   Side(-pose->yaw) + " (as seen in the photo), to face the camera"));
    const Verdict pv = AtMost(std::abs(pose->pitch), kPitchPass, kPitchWarn);
    out.push_back(Result("pitch", pv, pose->pitch, "°",
                         "chin level (ICAO: within 5°; measured within 12°, 20° at most)",
                         pv == Verdict::Pass ? ""
                             : pose->pitch > 0 ? "Lower the chin about " + Fixed(pose->pitch, 0) + "°"
                                               : "Raise the chin about " + Fixed(-pose->pitch, 0) + "°"));
  } else {
    out.push_back(NotChecked("yaw", "The face's depth was not measured"));
    out.push_back(NotChecked("pitch", "The face's depth was not measured"));
  }

  // eyes_open, mouth_closed: lid and lip gaps over the eyes-to-chin distance.
  const double t = std::max(1e-9, Dist(eyes, p[kChinTip]));
  const double eyesOpen = std::min(Gap(p, {{160, 144}, {159, 145}, {158, 153}}, t),
                                   Gap(p, {{385, 380}, {386, 374}, {387, 373}}, t));
  out.push_back(EyesCheck(c, eyesOpen));
  const double mouth = Gap(p, {{82, 87}, {13, 14}, {312, 317}}, t);
  const Verdict mv = AtMost(mouth, kMouthPass, kMouthWarn);
  // Between the limits the mesh cannot tell lips parted a little from closed lips drawn into a
  // smile: a warning there is advice.
  out.push_back(Result("mouth_closed", mv, mouth, "", "lip gap at most 0.02 of eyes-to-chin (0.05 at most)",
                       mv == Verdict::Pass ? ""
                       : mv == Verdict::Warn ? "The lips may be apart (a closed smile can read so too): close the mouth, with a neutral expression"
                                             : "Close the mouth, with a neutral expression"));

  // eye_distance: in the photo's own pixels, for a photo sent to an online form (a template with
  // Pixels), counted in the pixels the cut held (an enlarged cut holds no more detail than
  // those). A print at its own density cannot reach it (a 32 mm head at 300 dpi has the eyes
  // about 90 px apart): there the density the pixels print at is what counts.
  const double enlarged = std::max(1.0, c.rules.enlargement);
  const double ied = c.Px(Dist(rightEye, leftEye)) / enlarged;
  if (c.rules.pixels.kind != PixelsRule::Kind::None) {
    const Verdict iv = AtLeast(ied, kEyeDistancePass, kEyeDistanceWarn);
    out.push_back(Result("eye_distance", iv, ied, "px",
                         std::string("at least 120 px between the eye centres (90 px at least)") +
                             (enlarged > 1 ? ", in the pixels the photo was enlarged " + Fixed(enlarged, 1) + "× from" : ""),
                         iv == Verdict::Pass ? "" : "Use more pixels: a larger Pixels size, or a sharper original"));
  } else if (c.dpi > 0) {
    // The detail a print holds: its density over the enlargement of its cut.
    const double dpi = c.dpi / enlarged;
    const Verdict iv = AtLeast(dpi, kPrintDpiPass, kPrintDpiWarn);
    out.push_back(Result("eye_distance", iv, dpi, "dpi",
                         "a print: at least 300 dpi of detail (200 at least)" +
                             (enlarged > 1 ? ", its " + Fixed(c.dpi, 0) + " dpi enlarged " + Fixed(enlarged, 1) + "× from the cut" : std::string()) +
                             "; the eyes are " + Fixed(ied, 0) + " px apart (120 px is the rule for online photos)",
                         iv == Verdict::Pass ? "" : "Print with more detail: a photo with more pixels across the head, or a higher Capture_Dpi"));
  } else {
    out.push_back(NotChecked("eye_distance", "The print density is not known (see the density check)"));
  }
}

}  // namespace kadrio::vision
