#pragma once
// The suggested crown and chin of a photo, for the head command and for photo without
// --crown/--chin.
#include <QImage>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "cli/Commands.h"

namespace kadrio::cli {

struct SuggestedMarking {
  int32_t crownX = 0;
  int32_t crownY = 0;
  int32_t chinY = 0;
  int facesFound = 1;  // how many faces the photo holds; this is the largest
};

// Every face the head finder finds, in whole photo pixels, the largest (the one marked) first.
std::vector<SuggestedMarking> SuggestMarkings(const QImage& photo);

// The head finder's suggestion for the largest face, or nothing when no face is found.
std::optional<SuggestedMarking> SuggestMarking(const QImage& photo);

// Said when the finder finds no face: how to mark the head by hand instead.
std::string NoFaceMessage();

// "N faces found: the largest is marked." for more than one face; else empty.
std::string FacesFoundText(int count);

// head PHOTO...: prints "PHOTO: crown X,Y chin Y" per face found, the marked one first, and
// how many when more than one (on the error stream); or why there is none.
int RunHead(const QStringList& args, const Streams& io);

}  // namespace kadrio::cli
