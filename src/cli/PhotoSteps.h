#pragma once
// The options of photo and batch that change the picture after the cut: --background COLOUR|keep
// and --auto-light.
#include <QString>
#include <optional>
#include <string>

#include "cli/Arguments.h"
#include "imaging/Composite.h"
#include "photo/TemplateSettings.h"

namespace kadrio::cli {

// A --background that names no colour: photo and batch exit with status 2 for it.
class UnknownColourError : public UsageError {
 public:
  using UsageError::UsageError;
};

struct PhotoStepArgs {
  std::optional<std::string> background;  // as given; none: the Settings decide (Replace_Background)
  bool autoLight = false;
};

// Handles --background VALUE or --auto-light at args[i] (moving i onto a value); false when args[i]
// is neither. Throws UsageError for a missing value.
bool TakePhotoStepOption(const QStringList& args, qsizetype& i, PhotoStepArgs& steps);

// The colour to paint, or nothing to keep the background: "keep" keeps it; a colour word or
// #RRGGBB is that colour; nothing given takes the template's colour with Replace_Background=1 and
// keeps the background otherwise. Throws UnknownColourError naming the colours for anything else.
std::optional<Rgb8> BackgroundToPaint(const PhotoStepArgs& steps, const photo::TemplateSettings& settings);

}  // namespace kadrio::cli
