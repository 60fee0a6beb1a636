/*
 * Makes the picture for a capture in one of two ways, from the photo's own pixels or by painting
 * the window into an image. Either way the result is brought to the target's size only when the
 * target asks for resampling; otherwise it keeps the size of the cut.
 */
#include "forms/CapturePixels.h"

#include "imaging/PhotoCut.h"
#include "imaging/Straighten.h"
#include "imaging/bitmapstuff.h"
#include "vision/EyeLine.h"

namespace kadrio {

namespace {

void ResampleToTarget(QImage& picture, const CaptureTarget& target) {
  if (target.resample) ResizeToRect(picture, Rect(0, 0, target.width, target.height), 5);
}

}  // namespace

CapturedPixels CutFromPhoto(const QImage& photo, const Box& cut, const CaptureTarget& target, bool straighten,
                            std::optional<uint32_t> outline) {
  CapturedPixels made;
  const std::optional<vision::EyeLine> eyes = straighten ? vision::FindEyeLine(photo) : std::nullopt;
  // This branch returns early because CutStraightened is already given the final size; a second
  // resize would only soften the picture.
  if (eyes && ShouldStraighten(eyes->rollDegrees)) {
    // The one resampling of the cut levels the eye line too.
    made.picture = CutStraightened(photo, cut, eyes->rollDegrees, eyes->centreX, eyes->centreY,
                                   target.resample ? target.width : cut.width,
                                   target.resample ? target.height : cut.height);
    made.straightened = StraightenedText(eyes->rollDegrees);
    return made;
  }
  made.picture = CutFrame(photo, cut, outline);
  ResampleToTarget(made.picture, target);
  return made;
}

CapturedPixels GrabWindowRegion(QWidget& window, const Box& frame, const Box& cut, const CaptureTarget& target) {
  // The density comes from the picture's width and the template's Width, so it stays true
  // whatever the screen's scale.
  const QRect source(frame.left, frame.top, frame.width, frame.height);
  QImage surface(cut.width, cut.height, QImage::Format_RGB32);
  // With the ratio set, render() works in logical units: at 1.5, a frame 200 wide fills a cut 300
  // wide.
  surface.setDevicePixelRatio(window.devicePixelRatioF());
  surface.fill(Qt::white);
  window.render(&surface, QPoint(0, 0), QRegion(source), QWidget::DrawChildren | QWidget::DrawWindowBackground);
  CapturedPixels made;
  made.picture = surface.convertToFormat(kWorkingFormat);
  // Back to 1, so that later steps count plain pixels.
  made.picture.setDevicePixelRatio(1.0);
  ResampleToTarget(made.picture, target);
  return made;
}

}  // namespace kadrio
