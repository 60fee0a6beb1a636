// The head finder on pictures of any size from 1 x 1 up (capped at 4 MP so one run stays
// short), in every common pixel format: flat, noisy, the input's own bytes as pixels, or a
// real face scaled to the size and scribbled over by the input, so the mesh and the person
// mask run too. A suggestion, when there is one, must lie inside the picture with the chin
// below the crown; cancelling must give nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <QImage>
#include <QPainter>
#include <atomic>
#include <cstdlib>
#include <random>

#include "FuzzSupport.h"
#include "vision/HeadFinder.h"

namespace {

constexpr int kMaxSide = 4096;
constexpr int64_t kMaxPixels = 4 * 1024 * 1024;

const QImage::Format kFormats[] = {
    QImage::Format_RGB32,     QImage::Format_ARGB32,   QImage::Format_ARGB32_Premultiplied,
    QImage::Format_BGR888,    QImage::Format_RGB888,   QImage::Format_RGBA8888,
    QImage::Format_Grayscale8, QImage::Format_Indexed8, QImage::Format_RGB16,
    QImage::Format_Mono,      QImage::Format_RGBA64,   QImage::Format_Grayscale16,
};

const QImage& Face() {
  static const QImage face = QImage(QStringLiteral(KADRIO_FUZZ_FACE)).convertToFormat(QImage::Format_RGB32);
  return face;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kadrio::fuzz::InitQt();
  if (Face().isNull()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int w = in.ConsumeIntegralInRange<int>(1, kMaxSide);
  const int h = in.ConsumeIntegralInRange<int>(1, int(std::min<int64_t>(kMaxSide, kMaxPixels / w)));
  const QImage::Format format = in.PickValueInArray(kFormats);
  const int mode = in.ConsumeIntegralInRange<int>(0, 3);
  const bool cancel = in.ConsumeIntegralInRange<int>(0, 15) == 0;
  const QRgb colour = in.ConsumeIntegral<uint32_t>();

  QImage picture(w, h, QImage::Format_ARGB32);
  if (mode == 0) {
    picture.fill(colour);
  } else if (mode == 1) {
    std::minstd_rand rng(colour);
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
      for (int x = 0; x < w; ++x) row[x] = QRgb(rng()) | (colour & 0xFF000000u);
    }
  } else if (mode == 2) {
    const std::string bytes = in.ConsumeRemainingBytesAsString();
    picture.fill(colour);
    if (!bytes.empty()) {
      const size_t total = size_t(w) * size_t(h);
      for (size_t i = 0; i < total; ++i) {
        const size_t at = (i * 3) % bytes.size();
        reinterpret_cast<QRgb*>(picture.scanLine(int(i / w)))[i % w] =
            qRgb(uint8_t(bytes[at]), uint8_t(bytes[(at + 1) % bytes.size()]), uint8_t(bytes[(at + 2) % bytes.size()]));
      }
    }
  } else {
    picture.fill(colour);
    QPainter p(&picture);
    p.drawImage(QRect(0, 0, w, h), Face());
    // Lines and boxes from the input across the face.
    while (in.remaining_bytes() >= 9) {
      p.setPen(QColor::fromRgb(in.ConsumeIntegral<uint32_t>()));
      const int x = in.ConsumeIntegralInRange<int>(0, w), y = in.ConsumeIntegralInRange<int>(0, h);
      p.drawRect(x, y, in.ConsumeIntegralInRange<int>(0, w / 4 + 1), in.ConsumeIntegralInRange<int>(0, h / 4 + 1));
    }
  }
  picture = picture.convertToFormat(format);

  std::atomic<bool> stop{cancel};
  const auto found = kadrio::vision::FindHead(picture, &stop);
  if (found) {
    if (cancel) std::abort();
    if (!(found->crownX >= 0 && found->crownX <= w && found->crownY >= 0 && found->chinY <= h &&
          found->crownY < found->chinY))
      std::abort();
  }
  return 0;
}
