#pragma once
// The pixels a capture takes, once the frame is laid and the window is ready: the photo's own
// under the frame (levelled when Straighten asks), or what the window paints inside it.
#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "imaging/CaptureSize.h"
#include "imaging/FrameGeometry.h"

namespace kadrio {

struct CapturedPixels {
  QImage picture;        // at the target's size when it resamples
  QString straightened;  // "Straightened 4.2°" when the eye line was levelled; else empty
};

// The photo's pixels under `cut` (in the photo's pixels), with the outline on the outermost
// pixels when given. With `straighten` and an eye line leaning 0.5° to 15°, the cut is turned
// about the eyes and resampled once to the target's size.
CapturedPixels CutFromPhoto(const QImage& photo, const Box& cut, const CaptureTarget& target, bool straighten,
                            std::optional<uint32_t> outline);

// The window's painted client area inside `frame` (logical pixels of the window), in the
// screen's device pixels (`cut` gives that size); what lies outside the window stays white.
// Resampled to the target's size when it resamples.
CapturedPixels GrabWindowRegion(QWidget& window, const Box& frame, const Box& cut, const CaptureTarget& target);

}  // namespace kadrio
