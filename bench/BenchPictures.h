#pragma once
// The picture the benchmarks work on: smooth ramps with a fine checker, so neither
// a flat colour nor pure noise flatters a routine.
#include <QImage>
#include <cstdint>

namespace kadrio::bench {

inline QImage MakePicture(int w, int h) {
  QImage img(w, h, QImage::Format_BGR888);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = img.scanLine(y);
    for (int x = 0; x < w; ++x) {
      row[3 * x] = static_cast<uint8_t>((x * 255) / (w - 1));
      row[3 * x + 1] = static_cast<uint8_t>((y * 255) / (h - 1));
      row[3 * x + 2] = static_cast<uint8_t>(((x / 7 + y / 5) % 2) ? 230 : 20);
    }
  }
  return img;
}

}  // namespace kadrio::bench
