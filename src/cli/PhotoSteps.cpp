/*
 * Reads the background and light options into PhotoStepArgs, then settles the colour to paint in a
 * separate call, which needs the loaded template settings.
 */
#include "cli/PhotoSteps.h"

#include "cli/Arguments.h"
#include "photo/PlainBackground.h"
#include "vision/BackgroundColour.h"

namespace kadrio::cli {

bool TakePhotoStepOption(const QStringList& args, qsizetype& i, PhotoStepArgs& steps) {
  const QString& word = args[i];
  if (word == QStringLiteral("--auto-light")) {
    steps.autoLight = true;
    return true;
  }
  if (word != QStringLiteral("--background")) return false;
  if (i + 1 >= args.size() || args[i + 1].isEmpty())
    throw UsageError("Option --background needs a value: keep, " + std::string(vision::PaintColourList()));
  // Kept as unparsed text: a bad colour surfaces only in BackgroundToPaint, as UnknownColourError,
  // which main turns into status 2 instead of 1.
  steps.background = args[++i].toStdString();
  return true;
}

std::optional<Rgb8> BackgroundToPaint(const PhotoStepArgs& steps, const photo::TemplateSettings& settings) {
  if (!steps.background) return photo::DefaultBackground(settings);
  // Tested before the colour parser, so the word keep never reaches it.
  if (*steps.background == "keep") return std::nullopt;
  const std::optional<Rgb8> colour = vision::ParsePaintColour(*steps.background);
  if (!colour)
    throw UnknownColourError("--background \"" + *steps.background + "\" is not a colour: give keep, " +
                     vision::PaintColourList());
  return colour;
}

}  // namespace kadrio::cli
