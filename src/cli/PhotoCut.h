#pragma once
// The identity photo made from the photo's own pixels: the frame laid by the marking's
// geometry, cut out at full resolution (imaging/PhotoCut), resampled and tiled as the settings ask.
#include <QImage>
#include <cstdint>
#include <optional>
#include <string>

#include "cli/CliSettings.h"
#include "imaging/FrameGeometry.h"

namespace kadrio::cli {

struct PhotoRequest {
  int32_t crownX = 0;
  int32_t crownY = 0;
  int32_t chinY = 0;
  bool sheet = false;
  std::optional<int32_t> headMm;  // the head size the span stands for; the template's Min when absent
  std::optional<int32_t> dpi;     // overrides Capture_Dpi; 0 leaves the size to Image_Size
};

struct IdentityPhoto {
  QImage picture;
  Marking marking;     // the frame in the photo's pixels
  std::string notice;  // the enlargement notice when the photo holds too few pixels; else empty
  std::string straightened;  // "Straightened 4.2°" when Straighten turned the cut; else empty
};

// Checks the crown point against the photo, the span against the shortest marking and the head
// size against Min..Max, lays the frame with MarkHead (which refuses a Min below 1), cuts it,
// resamples it as PixelsTargetFor says (Pixels, Capture_Dpi, else Image_Size; Lanczos3), and tiles
// Cols x Rows copies when `sheet` is set. With Straighten=1 and an eye line leaning 0.5° to 15°,
// the cut is turned about the eyes to level it in the same resampling (imaging/Straighten.h).
IdentityPhoto MakeIdentityPhoto(const QImage& photo, const PhotoRequest& request, const TemplateSettings& settings);

}  // namespace kadrio::cli
