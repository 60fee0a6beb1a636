#pragma once
// The suggested crown and chin of a photo, for the head command and for photo without
// --crown/--chin.
#include <QImage>
#include <QStringList>
#include <optional>
#include <string>

#include "cli/Commands.h"

namespace kadrio::cli {

struct SuggestedMarking {
  int32_t crownX = 0;
  int32_t crownY = 0;
  int32_t chinY = 0;
};

// The head finder's suggestion in whole photo pixels, or nothing when no face is found.
std::optional<SuggestedMarking> SuggestMarking(const QImage& photo);

// Said when the finder finds no face: how to mark the head by hand instead.
std::string NoFaceMessage();

// head PHOTO...: prints "PHOTO: crown X,Y chin Y" per photo, or why there is none.
int RunHead(const QStringList& args, const Streams& io);

}  // namespace kadrio::cli
