#pragma once
// What the checks of PhotoCheck.cpp share: the photo's analysis, unit conversions and grading.
#include <string>
#include <vector>

#include "vision/FaceAnalysis.h"
#include "vision/PhotoCheck.h"

namespace kadrio::vision {

struct CheckContext {
  const FaceAnalysis& analysis;
  const PhotoRules& rules;
  int width = 0;   // the photo's own pixels
  int height = 0;
  double dpi = 0;

  // Work pixels -> the photo's own pixels, and -> millimetres of the template's frame.
  double Px(double work) const { return work / analysis.work.scale; }
  double Mm(double work) const { return Px(work) / height * rules.heightMm; }
};

CheckResult Result(const char* id, Verdict verdict, std::optional<double> value, std::string unit,
                   std::string requirement, std::string advice);
CheckResult NotChecked(const char* id, std::string reason);

// Pass up to `pass`, warn up to `warn`, else fail.
Verdict AtMost(double value, double pass, double warn);
// Pass from `pass` up, warn from `warn` up, else fail.
Verdict AtLeast(double value, double pass, double warn);

std::string Fixed(double value, int decimals);

// The checks of the face's place and pose (head_height .. eye_distance), and of the light and
// background (background_plain .. colour_cast). Need the mesh.
void FaceChecks(const CheckContext& c, std::vector<CheckResult>& out);
void LightChecks(const CheckContext& c, std::vector<CheckResult>& out);
// What the person wears and the eyes' colour (glasses, red_eye, hair_over_eyes, head_cover),
// and who else is in the frame and whether the chin is in it (another_person, chin_visible).
void WearChecks(const CheckContext& c, std::vector<CheckResult>& out);
void PeopleChecks(const CheckContext& c, std::vector<CheckResult>& out);
// The document's own rules over the general ones, on the results found (a smile allowed).
void ApplyDocumentRules(const CheckContext& c, std::vector<CheckResult>& out);

// The longer side, in pixels, of a blank triangle at a corner of an 8-bit RGB picture (a cut
// turned past the photo's edge leaves one); 0 when no corner holds one.
int BlankWedge(const cv::Mat& rgb);

// The thresholds, in one place (README: "Photo check").
namespace limits {
inline constexpr double kSecondFaceFail = 0.25;     // area of the second face over the first
inline constexpr double kHeadWarnMm = 1;            // outside Min-Max by at most this: warn
inline constexpr double kEyeLineWarnMm = 1;
inline constexpr double kEyeLineMinPct = 50, kEyeLineMaxPct = 70;  // ISO, when the document is silent
inline constexpr double kCentreMinPct = 45, kCentreMaxPct = 55, kCentreWarnPct = 2;
inline constexpr double kRollPass = 3, kRollWarn = 8;
// Yaw and pitch: ICAO asks for 5 degrees, but the mesh's pose of a frontal face scatters by up to
// about 12 (pitch) and 15 (yaw) degrees, so a pass is given within that scatter and a failure only
// well beyond it.
inline constexpr double kYawPass = 15, kYawWarn = 20;
inline constexpr double kPitchPass = 12, kPitchWarn = 20;
// The lid gap: OFIQ's open eyes read 0.05 and more, its closed ones 0.023.
inline constexpr double kEyesOpenPass = 0.05, kEyesOpenWarn = 0.025;
// The eye's own pixels, of its outline: an eye painted over with skin reads nearly 0, open eyes
// 0.4 to 1 (dark lashes of a squeezed eye count too, so this sees shut eyes, not half-shut ones).
inline constexpr double kEyeShownPass = 0.35, kEyeShownWarn = 0.2;
inline constexpr double kGazePass = 0.35;  // irises off the eye's middle, of half its width
inline constexpr double kMouthPass = 0.02, kMouthWarn = 0.05;
inline constexpr double kEyeDistancePass = 120, kEyeDistanceWarn = 90;   // online photos (Pixels)
inline constexpr double kPrintDpiPass = 295, kPrintDpiWarn = 200;         // prints: their density
}  // namespace limits

}  // namespace kadrio::vision
