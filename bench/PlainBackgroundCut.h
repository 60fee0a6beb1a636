#pragma once
// A 12 MP (4000 x 3000) photo of a portrait, its head framed for 35 x 45 mm and cut at 300 dpi
// (413 x 531) as a capture from the photo's pixels does: the picture the plain background works on.
#include <QImage>
#include <QPainter>
#include <stdexcept>

#include "imaging/FrameGeometry.h"
#include "imaging/PhotoCut.h"
#include "imaging/bitmapstuff.h"

namespace kadrio::bench {

inline QImage TwelveMegapixelCut(const char* portrait) {
  const QImage face(QString::fromUtf8(portrait));
  if (face.isNull()) throw std::runtime_error(std::string("missing ") + portrait);
  // The portrait fills the photo's height, its edge columns carried on to the sides.
  const QImage tall = face.scaledToHeight(3000, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
  QImage photo(4000, 3000, QImage::Format_RGB32);
  const int left = (4000 - tall.width()) / 2;
  QPainter p(&photo);
  p.drawImage(QRect(0, 0, left, 3000), tall, QRect(0, 0, 1, 3000));
  p.drawImage(QRect(left + tall.width(), 0, 4000 - left - tall.width(), 3000), tall, QRect(tall.width() - 1, 0, 1, 3000));
  p.drawImage(left, 0, tall);
  p.end();
  // The head from a fifth of the way down to the middle, its frame at the template's Min.
  const double s = 3000.0 / face.height();
  const Marking m = MarkHead(left + int(265 * s), int(60 * s), int(328 * s), FrameTemplate{35, 45, 32, 36});
  QImage cut = CutFrame(photo, m.frame);
  ResizeToRect(cut, Rect(0, 0, 413, 531), 5);
  return cut;
}

}  // namespace kadrio::bench
