/*
 * Gathers a template's frame, online limits and document rules into the one structure the photo
 * check reads. PhotoRulesFor does the copying, PhotoRulesOf feeds it from loaded settings, and
 * CheckAgainst adds the cut's enlargement and runs the check.
 */
#include "photo/PhotoRules.h"

namespace kadrio::photo {

vision::PhotoRules PhotoRulesFor(const FrameTemplate& frame, const OnlineLimits& online, const DocumentRules& document,
                                 std::string* notice) {
  vision::PhotoRules rules;
  rules.widthMm = frame.framWidth;
  rules.heightMm = frame.framHeight;
  rules.headMinMm = frame.min;
  rules.headMaxMm = frame.max;
  rules.pixels = online.pixels;
  rules.maxKb = online.maxKb;
  if (document.eyeLine) {
    rules.eyeLineMinMm = document.eyeLine->minMm;
    rules.eyeLineMaxMm = document.eyeLine->maxMm;
  }
  rules.glassesForbidden = document.glasses == GlassesRule::Forbidden;
  rules.smileAllowed = document.expression == ExpressionRule::SmileAllowed;
  rules.headCoverForbidden = document.headCover == HeadCoverRule::Forbidden;
  rules.backgroundEditRefused = document.backgroundEditRefused;
  rules.source = document.source.toStdString();
  std::string said = document.notice.toStdString();
  if (!document.background.isEmpty()) {
    if (const auto list = vision::ParseBackgrounds(document.background.toStdString())) {
      rules.background = list->front();
      // The list is handed on just when it holds two or more colours; with one, rules.background
      // already says it and rules.backgrounds keeps its default.
      if (list->size() > 1) rules.backgrounds = *list;
    } else {
      said += (said.empty() ? "" : ". ") + ("Background \"" + document.background.toStdString() +
                                           "\" is not any, nor colours from white, off-white, light grey, cream and "
                                           "light blue; the general rules are used");
    }
  }
  // Assigned, not appended: whatever the caller's string held is replaced, by an empty text when
  // there is nothing to say.
  if (notice) *notice = said;
  return rules;
}

vision::PhotoRules PhotoRulesOf(const TemplateSettings& s, std::string* notice) {
  return PhotoRulesFor(s.frame, s.online, s.document, notice);
}

vision::PhotoReport CheckAgainst(const QImage& photo, double dpi, const TemplateSettings& s,
                                 const std::optional<vision::PhotoFile>& file, double enlargement) {
  // No notice is asked for, so the sentence about an unknown Background is dropped here; a caller
  // that wants to show it calls PhotoRulesOf itself.
  vision::PhotoRules rules = PhotoRulesOf(s);
  rules.enlargement = enlargement;
  return vision::CheckPhoto(photo, dpi, rules, file);
}

}  // namespace kadrio::photo
