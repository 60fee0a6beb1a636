#pragma once
// A template's own rules for the photo check: "Background" (the colour the document asks
// for: white, off-white, light grey, cream, light blue, or any), "Eye_Line" (the eyes'
// height above the photo's bottom edge in mm, "A-B"), "Background_Edit" (refused or allowed),
// "Glasses" (forbidden or "no glare"), "Expression" (neutral or smile), "Head_Cover"
// (forbidden or religious) and "Rules_Source" (where these rules come from). Absent keys leave
// the general rules (ICAO's: glasses without glare or tint, a neutral expression, no head cover
// but for religious reasons, a replaced background allowed).
#include <QString>
#include <optional>
#include <string>

#include "settings/IniFile.h"

namespace kadrio {

struct EyeLineRule {
  double minMm = 0;
  double maxMm = 0;
  friend bool operator==(const EyeLineRule&, const EyeLineRule&) = default;
};

enum class GlassesRule { General, NoGlare, Forbidden };
enum class ExpressionRule { General, Neutral, SmileAllowed };
enum class HeadCoverRule { General, Forbidden, ReligiousOnly };

struct DocumentRules {
  QString background;                 // as written, empty when absent
  std::optional<EyeLineRule> eyeLine;
  bool backgroundEditRefused = false;  // Background_Edit=refused: a replaced background is not accepted
  GlassesRule glasses = GlassesRule::General;
  ExpressionRule expression = ExpressionRule::General;
  HeadCoverRule headCover = HeadCoverRule::General;
  QString source;                     // Rules_Source, empty when absent
  QString notice;                     // keys that could not be read, said once; empty when all read
};

// "28-35" (blanks allowed, decimals with a point): 0 < A <= B <= 1000; nothing for a blank
// text. Throws Error saying what is expected.
std::optional<EyeLineRule> ParseEyeLine(const std::string& text);

// The template's keys; an unreadable Eye_Line reads as absent and says so in `notice`.
DocumentRules ReadDocumentRules(const TIniFile& ini, const QString& templateName);

}  // namespace kadrio
