#pragma once
// The identity photo made from the photo's own pixels: the frame laid by the marking's
// geometry, cut out at full resolution, resampled and tiled as the settings ask.
#include <QImage>
#include <cstdint>

#include "cli/CliSettings.h"
#include "imaging/FrameGeometry.h"

namespace kadrio::cli {

// The frame's pixels of `photo` as a new 24-bit picture; where the frame leaves the photo the
// pixels are white. Throws Error for a frame without pixels or one too large to hold.
QImage CutFrame(const QImage& photo, const Box& frame);

struct PhotoRequest {
  int32_t crownX = 0;
  int32_t crownY = 0;
  int32_t chinY = 0;
  bool sheet = false;
};

struct IdentityPhoto {
  QImage picture;
  Marking marking;  // the frame in the photo's pixels
};

// Checks the crown point against the photo and the span against the shortest marking, lays the
// frame with MarkHead (which refuses a Min below 1), cuts it, resamples the longer side to
// Image_Size when that is 0 or more (ComputeSize mode 2, ResizeToRect with Lanczos3), and tiles
// Cols x Rows copies when `sheet` is set.
IdentityPhoto MakeIdentityPhoto(const QImage& photo, const PhotoRequest& request, const TemplateSettings& settings);

}  // namespace kadrio::cli
