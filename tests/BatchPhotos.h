#pragma once
// Photos for the command line's batch tests: the test faces, and a face with room around it.
#include <QImage>
#include <QPainter>
#include <QString>

namespace kadrio::test {

inline QString Face(const char* name) { return QStringLiteral(KADRIO_TEST_DATA "/faces/") + QLatin1String(name); }

// The portrait on a plain canvas half as large again, with room above the head for the frame.
inline QImage WithRoom(const QImage& portrait) {
  QImage canvas(portrait.width() * 3 / 2, portrait.height() * 3 / 2, QImage::Format_RGB32);
  canvas.fill(qRgb(200, 200, 200));
  QPainter(&canvas).drawImage(portrait.width() / 4, portrait.height() / 2, portrait);
  return canvas;
}

}  // namespace kadrio::test
