/*
 * Maps a picture point to the displayed pixel that covers it, one axis at a time, once
 * PictureToDisplayed has turned away empty extents and non-finite coordinates.
 */
#include "imaging/DisplayPoint.h"

#include <algorithm>
#include <cmath>

namespace kadrio {

namespace {

// One axis: the picture coordinate scaled onto the displayed extent, then the pixel holding it.
int32_t OnAxis(double v, int32_t pictureExtent, int32_t start, int32_t extent) {
  // For a picture 100 wide shown 200 wide from 10, v = 50 gives 110; v = 100 scales to 200, is
  // clamped to 199 and gives 209.
  const double scaled = std::floor(v * extent / pictureExtent);
  return start + static_cast<int32_t>(std::clamp(scaled, 0.0, static_cast<double>(extent - 1)));
}

}  // namespace

std::optional<DisplayPoint> PictureToDisplayed(double x, double y, int32_t pictureWidth, int32_t pictureHeight,
                                               const TRect& displayed) {
  if (pictureWidth <= 0 || pictureHeight <= 0 || displayed.Width() <= 0 || displayed.Height() <= 0) return std::nullopt;
  if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  return DisplayPoint{OnAxis(x, pictureWidth, displayed.Left, displayed.Width()),
                      OnAxis(y, pictureHeight, displayed.Top, displayed.Height())};
}

}  // namespace kadrio
