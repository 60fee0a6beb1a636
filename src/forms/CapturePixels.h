#pragma once
// The window's own capture: what it paints inside the frame (Capture_Source=0). The capture
// from the photo's pixels is the pipeline's cut (photo/IdentityPhoto.h).
#include <QWidget>

#include "imaging/CaptureSize.h"
#include "imaging/FrameGeometry.h"
#include "photo/IdentityPhoto.h"

namespace kadrio {

// The window's painted client area inside `frame` (logical pixels of the window), in the
// screen's device pixels (`cut` gives that size); what lies outside the window stays white.
// Resampled to the target's size when it resamples.
photo::CutPixels GrabWindowRegion(QWidget& window, const Box& frame, const Box& cut, const CaptureTarget& target);

}  // namespace kadrio
