// make_batch_photos FACE OUTDIR COUNT: COUNT 12-megapixel (4000 x 3000) JPEG photos for the batch
// benchmark, each the portrait FACE placed in a different made-up scene: a wall of a random
// colour with a brightness ramp, a few blocks of furniture, sensor-like noise, the portrait at a
// random size (the head about 1/4 to 3/8 of the height) and place. Seeded by the photo's number, so
// every run makes the same folder.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <cstdio>

#include "output/JpegOutput.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_batch_photos FACE OUTDIR COUNT\n");
    return 2;
  }
  const QImage face = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
  if (face.isNull()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const QString out = QString::fromLocal8Bit(argv[2]);
  QDir().mkpath(out);
  const int count = std::atoi(argv[3]);

  // A tile of mild noise laid over every scene, as a camera sensor gives.
  QImage noise(256, 256, QImage::Format_ARGB32);
  QRandomGenerator noiseRandom(7);
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) {
      const int v = int(noiseRandom.bounded(256));
      noise.setPixel(x, y, qRgba(v, v, v, 18));
    }

  for (int i = 0; i < count; ++i) {
    QRandomGenerator r(quint32(1000 + i));
    const auto any = [&](int lo, int hi) { return lo + int(r.bounded(hi - lo + 1)); };
    QImage scene(4000, 3000, QImage::Format_RGB32);
    QPainter p(&scene);
    const QColor wall(any(60, 240), any(60, 240), any(60, 240));
    QLinearGradient ramp(0, 0, any(1000, 4000), 3000);
    ramp.setColorAt(0, wall.lighter(any(100, 140)));
    ramp.setColorAt(1, wall.darker(any(110, 180)));
    p.fillRect(scene.rect(), ramp);
    for (int b = any(2, 6); b > 0; --b)
      p.fillRect(any(-500, 3800), any(1200, 2900), any(300, 1500), any(200, 1500),
                 QColor(any(20, 220), any(20, 220), any(20, 220)));
    // The portrait (a head about half its height) 1400 to 2200 pixels high, below the top edge.
    const int height = any(1400, 2200);
    const int width = height * face.width() / face.height();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(any(0, 4000 - width), any(250, 3000 - height), width, height), face);
    p.fillRect(scene.rect(), QBrush(noise));
    p.end();
    QByteArray bytes;
    kadrio::EncodeJpeg(scene, 90, bytes);
    QFile file(QDir(out).filePath(QStringLiteral("photo-%1.jpg").arg(i, 3, 10, QLatin1Char('0'))));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
      return 1;
    }
  }
  return 0;
}
