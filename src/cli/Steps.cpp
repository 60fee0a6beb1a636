/*
 * Turns step options into Step values and carries them out on a picture. One table decides which
 * options exist and whether they read a value; ParseStep checks whatever can be judged from the
 * words alone, and ApplyStep then changes the picture in place. Sizes that depend on the picture
 * are checked only in ApplyStep, and each step works on what the one before it left.
 */
#include "cli/Steps.h"

#include <map>

#include "cli/Arguments.h"
#include "imaging/Tiling.h"
#include "platform/PictureLimits.h"
#include "imaging/bitmapstuff.h"
#include "formats/PictureRegistry.h"
#include "platform/errors.h"
#include "imaging/AutoLight.h"
#include "vision/BackgroundColour.h"
#include "vision/FaceOval.h"
#include "vision/PersonMatte.h"

namespace kadrio::cli {

namespace {

// Option -> (kind, takes a value).
const std::map<std::string, std::pair<Step::Kind, bool>>& StepTable() {
  static const std::map<std::string, std::pair<Step::Kind, bool>> table = {
      {"--resample", {Step::Kind::Resample, true}},   {"--fit", {Step::Kind::Fit, true}},
      {"--lighten", {Step::Kind::Lighten, false}},    {"--darken", {Step::Kind::Darken, false}},
      {"--contrast-up", {Step::Kind::ContrastUp, false}}, {"--contrast-down", {Step::Kind::ContrastDown, false}},
      {"--sharpen", {Step::Kind::Sharpen, false}},    {"--tile", {Step::Kind::Tile, true}},
      {"--background", {Step::Kind::Background, true}}, {"--auto-light", {Step::Kind::AutoLight, false}},
  };
  return table;
}

// Refuses a picture the step could not hold, before anything is allocated.
void CheckStepSize(int64_t width, int64_t height, const std::string& option) {
  // A zero side can come from --fit on a very thin picture: 4000 x 3 fitted to 100 has a short
  // side of 0.075 before rounding.
  if (width < 1 || height < 1)
    throw Error(option + " would leave a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels, which has nothing to save");
  CheckMadePictureSize(width, height, option);
}

}  // namespace

bool IsStepOption(const std::string& option, bool* takesValue) {
  const auto it = StepTable().find(option);
  if (it == StepTable().end()) return false;
  // Written only for a known option, and the pointer may be null; on false the caller's flag keeps
  // its old value.
  if (takesValue) *takesValue = it->second.second;
  return true;
}

Step ParseStep(const std::string& option, const std::string& value) {
  const auto it = StepTable().find(option);
  if (it == StepTable().end()) throw UsageError("Unknown step " + option);
  Step step;
  step.kind = it->second.first;
  switch (step.kind) {
    case Step::Kind::Resample: {
      // WxH[:FILTER]
      const size_t colon = value.find(':');
      // Without a colon, substr(0, npos) is the whole value. "600x800" gives a=600, b=800 and
      // filter 5; text after a colon picks another filter.
      const Pair size = ParsePair(value.substr(0, colon), 'x', 1, kMaxStepSide, option);
      step.a = size.first;
      step.b = size.second;
      step.filter = colon == std::string::npos ? 5 : ParseFilterName(value.substr(colon + 1), option);
      // Each side has passed its own range, but 65535x65535 is still about 4.3 billion pixels, so
      // the two are also checked together.
      CheckStepSize(step.a, step.b, option);
      break;
    }
    case Step::Kind::Fit:
      step.a = ParseWholeNumber(value, 1, kMaxStepSide, option);
      break;
    case Step::Kind::Tile: {
      // Zero is let through here; ApplyStep refuses the count if the tiling comes back null.
      const Pair counts = ParsePair(value, 'x', 0, kMaxStepSide, option);
      step.a = counts.first;
      step.b = counts.second;
      break;
    }
    case Step::Kind::Background: {
      const std::optional<Rgb8> colour = vision::ParsePaintColour(value);
      if (!colour)
        throw UsageError(option + " \"" + value + "\" is not a colour: give " + vision::PaintColourList());
      step.colour = *colour;
      break;
    }
    // The remaining kinds ignore the value. A new kind that takes one needs its own case, or its
    // value is silently dropped.
    default:
      break;
  }
  return step;
}

void ApplyStep(QImage& picture, const Step& step) {
  switch (step.kind) {
    case Step::Kind::Resample:
      ResampleGraphic(&picture, step.a, step.b, step.filter);
      break;
    case Step::Kind::Fit: {
      // The capture's resampling: the longer side becomes the given length.
      TRect target;
      ComputeSize(&picture, 2, step.a, target);
      // Runs before the resize, so a refused size leaves the picture as it was.
      CheckStepSize(target.Right, target.Bottom, "--fit " + std::to_string(step.a));
      ResizeToRect(picture, target, 5);
      break;
    }
    case Step::Kind::Lighten:
      Lighten(picture, 10);
      break;
    case Step::Kind::Darken:
      Darken(picture, 10);
      break;
    case Step::Kind::ContrastUp:
      Contrast(picture, 10);
      break;
    case Step::Kind::ContrastDown:
      Contrast(picture, -10);
      break;
    case Step::Kind::Sharpen:
      Sharpen(picture, 2.0f);
      break;
    case Step::Kind::Tile:
      // The picture is replaced before the null test, so after this error the caller no longer
      // holds the untiled one.
      picture = TileImage(picture, step.a, step.b);
      if (picture.isNull())
        throw Error("--tile " + std::to_string(step.a) + "x" + std::to_string(step.b) +
                    " leaves a sheet without pixels, which has nothing to save");
      break;
    case Step::Kind::Background:
      vision::PlainBackground(picture, step.colour);
      break;
    case Step::Kind::AutoLight:
      // The face area and the curve are both worked out from the picture before the curve changes
      // it.
      ApplyLightCurve(picture, AutoLightCurve(picture, vision::FindFaceArea(picture)));
      break;
  }
}

}  // namespace kadrio::cli
