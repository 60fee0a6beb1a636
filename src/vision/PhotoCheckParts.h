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
inline constexpr double kTurnPass = 5, kTurnWarn = 8;              // yaw and pitch
inline constexpr double kEyesOpenPass = 0.04, kEyesOpenWarn = 0.025;
inline constexpr double kMouthPass = 0.02, kMouthWarn = 0.05;
inline constexpr double kEyeDistancePass = 120, kEyeDistanceWarn = 90;   // online photos (Pixels)
inline constexpr double kPrintDpiPass = 295, kPrintDpiWarn = 200;         // prints: their density
}  // namespace limits

}  // namespace kadrio::vision
