#include "forms/CapturePixels.h"

#include "imaging/bitmapstuff.h"

namespace kadrio {

photo::CutPixels GrabWindowRegion(QWidget& window, const Box& frame, const Box& cut, const CaptureTarget& target) {
  // The density comes from the picture's width and the template's Width, so it stays true
  // whatever the screen's scale.
  const QRect source(frame.left, frame.top, frame.width, frame.height);
  QImage surface(cut.width, cut.height, QImage::Format_RGB32);
  surface.setDevicePixelRatio(window.devicePixelRatioF());
  surface.fill(Qt::white);
  window.render(&surface, QPoint(0, 0), QRegion(source), QWidget::DrawChildren | QWidget::DrawWindowBackground);
  photo::CutPixels made;
  made.picture = surface.convertToFormat(kWorkingFormat);
  made.picture.setDevicePixelRatio(1.0);
  if (target.resample) {
    made.notice = EnlargementNotice(cut.width, target);
    made.enlargement = EnlargementFactor(cut.width, target);
    ResizeToRect(made.picture, Rect(0, 0, target.width, target.height), 5);
  }
  return made;
}

}  // namespace kadrio
