/*
 * Turns template settings and a found face into the input of the placement code, with TurnFor as
 * the one place that decides whether a lean is corrected.
 */
#include "photo/Framing.h"

#include "imaging/Straighten.h"

namespace kadrio::photo {

PlacementRules PlacementRulesOf(const TemplateSettings& settings, std::optional<int32_t> headMm) {
  PlacementRules rules;
  rules.frame = settings.frame;
  // Equal ends leave the placement a single size to choose: 34 makes the range 34..34.
  if (headMm) rules.frame.min = rules.frame.max = *headMm;
  // Without a stated eye line the rules keep the defaults they were built with.
  if (settings.document.eyeLine) {
    rules.eyeLineMinMm = settings.document.eyeLine->minMm;
    rules.eyeLineMaxMm = settings.document.eyeLine->maxMm;
  }
  return rules;
}

std::optional<Turn> TurnFor(const FaceGuide& face, bool straighten) {
  if (!straighten || !ShouldStraighten(face.rollDegrees)) return std::nullopt;
  return Turn{face.rollDegrees, face.eyesX, face.eyesY};
}

PlacementOutcome SuggestFrame(const FaceGuide& face, const PlacementRules& rules, int32_t photoWidth,
                              int32_t photoHeight, bool straighten) {
  return PlaceSuggestedFrame(face, rules, photoWidth, photoHeight, TurnFor(face, straighten));
}

bool RoomToStraighten(const Box& cut, int32_t photoWidth, int32_t photoHeight, const Turn& turn) {
  return TurnedFrameInside(cut, photoWidth, photoHeight, turn);
}

}  // namespace kadrio::photo
