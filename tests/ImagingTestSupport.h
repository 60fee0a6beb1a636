#pragma once
// Small helpers for the imaging tests: building pictures byte by byte and reading them back.
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "imaging/bitmapstuff.h"
#include "imaging/parallel.h"

namespace kadrio::test {

// `img` turned by `degrees` about its middle, at its own size, the corners filled with the
// colour of its top-left pixel.
inline QImage TurnedPicture(const QImage& img, double degrees) {
  QImage out(img.size(), QImage::Format_RGB32);
  out.fill(img.pixel(0, 0));
  QPainter p(&out);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.translate(img.width() / 2.0, img.height() / 2.0);
  p.rotate(degrees);
  p.translate(-img.width() / 2.0, -img.height() / 2.0);
  p.drawImage(0, 0, img);
  return out;
}

// A 24-bit picture whose every colour byte is `value`.
inline QImage FlatPicture(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
  QImage img(w, h, QImage::Format_BGR888);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = img.scanLine(y);
    for (int x = 0; x < w; ++x) {
      row[3 * x] = b;
      row[3 * x + 1] = g;
      row[3 * x + 2] = r;
    }
    std::memset(row + 3 * w, 0, static_cast<size_t>(img.bytesPerLine() - 3 * w));
  }
  return img;
}

// A grey picture (all three channels alike) from a row-major list of values.
inline QImage GreyPicture(int w, int h, const std::vector<int>& values) {
  QImage img(w, h, QImage::Format_BGR888);
  img.fill(0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto v = static_cast<uint8_t>(values[static_cast<size_t>(y * w + x)]);
      uint8_t* p = img.scanLine(y) + 3 * x;
      p[0] = p[1] = p[2] = v;
    }
  return img;
}

// One channel of a picture, row-major.
inline std::vector<int> Channel(const QImage& img, int channel) {
  std::vector<int> out;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) out.push_back(img.constScanLine(y)[3 * x + channel]);
  return out;
}

// Random bytes everywhere, padding included.
inline QImage NoisePicture(int w, int h, unsigned seed) {
  QImage img(w, h, QImage::Format_BGR888);
  std::mt19937 rng(seed);
  uint8_t* bits = img.bits();
  for (qsizetype i = 0; i < img.sizeInBytes(); ++i) bits[i] = static_cast<uint8_t>(rng());
  return img;
}

// Smooth content with some sharp edges: closer to a photograph than noise.
inline QImage PhotoLikePicture(int w, int h) {
  QImage img(w, h, QImage::Format_BGR888);
  img.fill(0);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = img.scanLine(y);
    for (int x = 0; x < w; ++x) {
      row[3 * x] = static_cast<uint8_t>((x * 255) / std::max(1, w - 1));
      row[3 * x + 1] = static_cast<uint8_t>((y * 255) / std::max(1, h - 1));
      row[3 * x + 2] = static_cast<uint8_t>(((x / 7 + y / 5) % 2) ? 230 : 20);
    }
  }
  return img;
}

// The pixel bytes (not the padding) of two pictures are the same.
inline bool SamePixels(const QImage& a, const QImage& b) {
  if (a.width() != b.width() || a.height() != b.height() || a.format() != b.format()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), static_cast<size_t>(a.width()) * 3) != 0) return false;
  return true;
}

// Sets the imaging knobs for the lifetime of the object.
struct TuningScope {
  imaging::Tuning saved = imaging::tuning();
  TuningScope(int threads, bool simd) {
    imaging::tuning().threads = threads;
    imaging::tuning().simd = simd;
  }
  ~TuningScope() { imaging::tuning() = saved; }
  TuningScope(const TuningScope&) = delete;
  TuningScope& operator=(const TuningScope&) = delete;
};

}  // namespace kadrio::test
