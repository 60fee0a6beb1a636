#pragma once
// The identity photo made from the photo's own pixels: the frame laid by the marking's
// geometry, cut out at full resolution (imaging/PhotoCut), levelled when Straighten asks,
// resampled to the target and tiled as the settings ask. The window's capture from the photo
// and the command line both cut here.
#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "imaging/AutoLight.h"
#include "imaging/CaptureSize.h"
#include "imaging/Composite.h"
#include "imaging/FrameGeometry.h"
#include "imaging/FramePlacement.h"
#include "photo/TemplateSettings.h"

namespace kadrio::photo {

// The pixels of one cut.
struct CutPixels {
  QImage picture;        // at the target's size when it resamples
  QString straightened;  // "Straightened 4.2°" when the eye line was levelled; else empty
  std::string notice;    // the enlargement notice when the photo holds too few pixels; else empty
  double enlargement = 1;  // how much the cut was enlarged to the target (1: not enlarged)
};

// The photo's pixels under `cut` (in the photo's pixels), with the outline on the outermost
// pixels when given. With `straighten` and an eye line leaning 0.5° to 15°, the cut is turned
// about the eyes and resampled once to the target's size, when the turned cut lies inside the
// photo (photo/Framing.h RoomToStraighten; else `straightened` says "Not straightened: the
// photo has too little room"); otherwise it is cut and resampled with Lanczos3 when the target
// resamples.
CutPixels CutPhoto(const QImage& photo, const Box& cut, const CaptureTarget& target, bool straighten,
                   std::optional<uint32_t> outline = std::nullopt);

struct PhotoRequest {
  int32_t crownX = 0;
  int32_t crownY = 0;
  int32_t chinY = 0;
  bool sheet = false;
  std::optional<int32_t> headMm;  // the head size the span stands for; the template's Min when absent
  std::optional<int32_t> dpi;     // overrides Capture_Dpi; 0 leaves the size to Image_Size
  // A frame placed for a suggested marking (photo/Framing.h), in the photo's pixels, and the
  // turn it was placed for: the frame is cut as it is, turned by `turn` when given. Without it,
  // the frame is laid on the span as a drag lays it.
  std::optional<Placement> placed;
  std::optional<Turn> turn;
  bool turnRefused = false;       // straightening was left out for want of room: said so
  std::optional<Rgb8> background;  // set the person on this colour (photo/PlainBackground.h); none keeps it
  bool autoLight = false;          // auto light on the cut, before the background
};

struct IdentityPhoto {
  QImage picture;
  Marking marking;     // the frame in the photo's pixels
  std::string notice;  // the enlargement notice when the photo holds too few pixels; else empty
  double enlargement = 1;  // how much the cut was enlarged to the target (1: not enlarged)
  std::string straightened;  // "Straightened 4.2°" when Straighten turned the cut; else empty
  std::optional<LightCurve> light;  // what auto light did, when asked
};

// Checks the crown point against the photo, the span against the shortest marking and the head
// size against Min..Max, lays the frame with MarkHead (which refuses a Min below 1) unless it
// was placed, cuts it
// with CutPhoto at the size PixelsTargetFor gives (Pixels, Capture_Dpi, else Image_Size), and
// tiles Cols x Rows copies when `sheet` is set. Auto light and the background, when asked, are
// done on the cut before it is tiled; with a background the frame may leave the photo at the top
// and sides but not at the bottom, and a template whose document refuses an edited background is
// refused before anything is cut.
IdentityPhoto MakeIdentityPhoto(const QImage& photo, const PhotoRequest& request, const TemplateSettings& settings);

}  // namespace kadrio::photo
