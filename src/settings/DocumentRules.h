#pragma once
// A template's own rules for the photo check: "Background" (the colour the document asks
// for: white, off-white, light grey, cream, light blue, or any) and "Eye_Line" (the eyes'
// height above the photo's bottom edge in mm, "A-B"). Absent keys leave the general rules.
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

struct DocumentRules {
  QString background;                 // as written, empty when absent
  std::optional<EyeLineRule> eyeLine;
  QString notice;                     // a key that could not be read, said once; empty when all read
};

// "28-35" (blanks allowed, decimals with a point): 0 < A <= B <= 1000; nothing for a blank
// text. Throws Error saying what is expected.
std::optional<EyeLineRule> ParseEyeLine(const std::string& text);

// The template's keys; an unreadable Eye_Line reads as absent and says so in `notice`.
DocumentRules ReadDocumentRules(const TIniFile& ini, const QString& templateName);

}  // namespace kadrio
