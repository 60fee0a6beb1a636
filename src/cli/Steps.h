#pragma once
// The picture steps of "convert", applied in the order they were given.
#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/Composite.h"

namespace kadrio::cli {

struct Step {
  enum class Kind { Resample, Fit, Lighten, Darken, ContrastUp, ContrastDown, Sharpen, Tile, Background, AutoLight };
  Kind kind = Kind::Lighten;
  int32_t a = 0;       // Resample: width; Fit: longer side; Tile: columns
  int32_t b = 0;       // Resample: height; Tile: rows
  uint8_t filter = 5;  // Resample: filter index
  Rgb8 colour;         // Background: the new background's colour
};

// The largest side a step may ask for, the largest picture side the program opens.
inline constexpr int32_t kMaxStepSide = 65535;

// True when `option` (e.g. "--lighten") names a step; `takesValue` tells whether it reads one.
bool IsStepOption(const std::string& option, bool* takesValue);

// The step for `option` and its value ("" for the steps that take none). Throws UsageError.
Step ParseStep(const std::string& option, const std::string& value);

// Applies one step to the picture in place, with the same routines and strengths the result
// window uses (10 % tone steps, sharpen strength 2, Lanczos3 for --fit; --background and
// --auto-light as Plain background and Auto light do).
void ApplyStep(QImage& picture, const Step& step);

}  // namespace kadrio::cli
