// The checks' names as a person reads them, the uncut photo, and the document's own rules laid
// over the general ones.
#include <algorithm>
#include <map>

#include "vision/PhotoCheckParts.h"

namespace kadrio::vision {
namespace {

// Below this share of the template's Min, the head is an uncut photo's, not a badly cut one's.
constexpr double kUncutShare = 0.6;
// A natural smile parts the lips: how much further than the neutral warn mark they may part.
constexpr double kSmilePass = 1.6, kSmileWarn = 2.4;

CheckResult* Found(std::vector<CheckResult>& out, const char* id) {
  const auto it = std::find_if(out.begin(), out.end(), [&](const CheckResult& r) { return r.id == id; });
  return it == out.end() ? nullptr : &*it;
}

}  // namespace

std::string CheckName(const std::string& id) {
  static const std::map<std::string, std::string> names = {
      {"faces", "One face"},
      {"another_person", "No one else in the frame"},
      {"head_height", "Head height"},
      {"chin_visible", "Chin in the frame"},
      {"frame_inside", "Frame inside the photo"},
      {"eye_line", "Eye line"},
      {"centring", "Face centred"},
      {"roll", "Head level (roll)"},
      {"yaw", "Facing the camera (yaw)"},
      {"pitch", "Chin level (pitch)"},
      {"eyes_open", "Eyes open"},
      {"mouth_closed", "Mouth closed"},
      {"glasses", "Glasses"},
      {"red_eye", "Red eyes"},
      {"hair_over_eyes", "Hair clear of the eyes"},
      {"head_cover", "Head uncovered"},
      {"eye_distance", "Eye distance"},
      {"background_plain", "Plain background"},
      {"background_colour", "Background colour"},
      {"background_shadow", "No shadow behind the head"},
      {"face_light", "Even light on the face"},
      {"exposure", "Exposure"},
      {"dynamic_range", "Tonal range"},
      {"sharpness", "Sharpness"},
      {"colour_cast", "Natural colour"},
      {"pixels", "Pixels"},
      {"file_size", "File size"},
      {"density", "Print size (density)"}};
  const auto it = names.find(id);
  return it == names.end() ? id : it->second;
}

bool LooksUncut(const PhotoReport& report, const PhotoRules& rules) {
  for (const CheckResult& r : report.checks)
    if (r.id == "head_height") return r.value && *r.value < kUncutShare * rules.headMinMm;
  return false;
}

void ApplyDocumentRules(const CheckContext& c, std::vector<CheckResult>& out) {
  if (CheckResult* mouth = Found(out, "mouth_closed"); mouth && c.rules.smileAllowed && mouth->value) {
    const double pass = kSmilePass * limits::kMouthWarn, warn = kSmileWarn * limits::kMouthWarn;
    mouth->verdict = AtMost(*mouth->value, pass, warn);
    mouth->requirement = "a natural smile allowed: lip gap at most " + Fixed(pass, 2) + " of eyes-to-chin (" +
                         Fixed(warn, 2) + " at most)";
    mouth->advice = mouth->verdict == Verdict::Pass ? ""
                                                    : "Close the mouth a little: a natural smile is allowed, an open mouth is not";
  }
}

}  // namespace kadrio::vision
