/*
 * Converts the head finder's faces into markings in whole pixels, and words the messages for none
 * or several. The order of the finder is kept throughout, which is what lets SuggestMarking take
 * the first entry as the largest face.
 */
#include "photo/HeadMarking.h"

#include <cmath>

#include "vision/HeadFinder.h"

namespace kadrio::photo {

std::vector<SuggestedMarking> SuggestMarkings(const QImage& photo) {
  // Crown and chin are rounded to the nearest pixel, 120.6 to 121, while the guide keeps the
  // fractions for placing the frame.
  std::vector<SuggestedMarking> all;
  // The finder keeps its points inside the photo, so they fit in int32.
  for (const vision::HeadSuggestion& h : vision::FindHeads(photo))
    all.push_back(SuggestedMarking{static_cast<int32_t>(std::lround(h.crownX)),
                                   static_cast<int32_t>(std::lround(h.crownY)),
                                   static_cast<int32_t>(std::lround(h.chinY)), h.facesFound, GuideOf(h)});
  return all;
}

FaceGuide GuideOf(const vision::HeadSuggestion& h) {
  return FaceGuide{h.crownX, h.crownY, h.chinX, h.chinY, h.eyesX, h.eyesY, h.rollDegrees};
}

std::optional<SuggestedMarking> SuggestMarking(const QImage& photo) {
  std::vector<SuggestedMarking> all = SuggestMarkings(photo);
  if (all.empty()) return std::nullopt;
  return all.front();
}

std::string FacesFoundText(int count) {
  if (count < 2) return {};
  return std::to_string(count) + " faces found: the largest is marked.";
}

std::string NoFaceMessage() {
  return "No face found: drag from the top of the head down to the chin in the main window, or give "
         "photo --crown X,Y and --chin Y.";
}

}  // namespace kadrio::photo
