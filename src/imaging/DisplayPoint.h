#pragma once
// Where a point of a picture lies in the rectangle the picture is displayed in.
#include <cstdint>
#include <optional>

#include "platform/types.h"

namespace kadrio {

struct DisplayPoint {
  int32_t x = 0;
  int32_t y = 0;
  friend constexpr bool operator==(const DisplayPoint&, const DisplayPoint&) = default;
};

// The displayed pixel that shows the picture point (x, y), given in the picture's own pixels
// with (0, 0) at the top-left corner of its top-left pixel: the pixel a user would point at.
// Points on or past the picture's edges give the outermost displayed pixel. Nothing when the
// picture or the rectangle is empty or a coordinate is not a finite number.
std::optional<DisplayPoint> PictureToDisplayed(double x, double y, int32_t pictureWidth, int32_t pictureHeight,
                                               const TRect& displayed);

}  // namespace kadrio
