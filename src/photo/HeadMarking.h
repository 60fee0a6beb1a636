#pragma once
// The crown and chin the head finder suggests for a photo, in whole photo pixels.
#include <QImage>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imaging/FramePlacement.h"
#include "vision/HeadFinder.h"

namespace kadrio::photo {

struct SuggestedMarking {
  int32_t crownX = 0;
  int32_t crownY = 0;
  int32_t chinY = 0;
  int facesFound = 1;  // how many faces the photo holds; this is the largest
  FaceGuide guide;     // the same face as the finder saw it (eyes, axis, lean), for laying the frame
};

// The finder's face as the frame's placement reads it.
FaceGuide GuideOf(const vision::HeadSuggestion& head);

// Every face the head finder finds, the largest (the one marked) first.
std::vector<SuggestedMarking> SuggestMarkings(const QImage& photo);

// The head finder's suggestion for the largest face, or nothing when no face is found.
std::optional<SuggestedMarking> SuggestMarking(const QImage& photo);

// Said when the finder finds no face: how to mark the head by hand instead.
std::string NoFaceMessage();

// "N faces found: the largest is marked." for more than one face; else empty.
std::string FacesFoundText(int count);

}  // namespace kadrio::photo
