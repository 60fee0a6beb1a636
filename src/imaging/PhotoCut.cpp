/*
 * Works out which photo pixels lie under a frame drawn on the displayed photo and copies them into
 * a new 24-bit picture. Positions go edge by edge through one exact integer rounding, and a mapped
 * size is the difference of two mapped edges. The resulting box may lie partly or wholly off the
 * photo; the cut starts as a white picture and receives just the overlap.
 */
#include "imaging/PhotoCut.h"

#include <QRect>
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/PictureLimits.h"
#include "imaging/bitmapstuff.h"
#include "platform/errors.h"

namespace kadrio {

namespace {

std::string SizeText(int64_t w, int64_t h) { return std::to_string(w) + " x " + std::to_string(h); }

// The bytes go in as blue, green, red, so the cut must be in the 24-bit working format. It needs
// at least one row and one column, since h - 1 and w - 1 are addressed.
void DrawOutline(QImage& cut, uint32_t rgb) {
  const uint8_t b = rgb & 0xFF, g = (rgb >> 8) & 0xFF, r = (rgb >> 16) & 0xFF;
  const int w = cut.width(), h = cut.height();
  auto put = [&](int x, int y) {
    uint8_t* p = cut.scanLine(y) + size_t(x) * 3;
    p[0] = b;
    p[1] = g;
    p[2] = r;
  };
  for (int x = 0; x < w; ++x) {
    put(x, 0);
    put(x, h - 1);
  }
  for (int y = 0; y < h; ++y) {
    put(0, y);
    put(w - 1, y);
  }
}

}  // namespace

int64_t MapEdge(int64_t v, int64_t fromOrigin, int64_t fromExtent, int64_t toOrigin, int64_t toExtent) {
  if (fromExtent <= 0) throw AssertionError("MapEdge needs a span of at least one pixel");
  const int64_t n = (v - fromOrigin) * toExtent;
  int64_t q = n / fromExtent;
  int64_t r = n % fromExtent;
  // C++ division truncates toward zero, so a negative remainder is moved into 0..fromExtent - 1.
  // For v = -1 from a span of 10 at 0 onto 25 at 0, n is -25: q = -2 and r = -5 become -3 and 5, a
  // tie on an odd q, which rounds to -2.
  if (r < 0) {  // floor division
    r += fromExtent;
    --q;
  }
  if (2 * r > fromExtent || (2 * r == fromExtent && (q & 1) != 0)) ++q;
  return toOrigin + q;
}

Box MapBox(const Box& box, const TRect& from, const TRect& to) {
  auto x = [&](int64_t v) { return MapEdge(v, from.Left, from.Width(), to.Left, to.Width()); };
  auto y = [&](int64_t v) { return MapEdge(v, from.Top, from.Height(), to.Top, to.Height()); };
  const int64_t left = x(box.left), right = x(int64_t(box.left) + box.width);
  const int64_t top = y(box.top), bottom = y(int64_t(box.top) + box.height);
  // A box mapped onto a much larger rectangle may leave 32 bits; it stays at the limit instead.
  auto fit = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
  return Box{fit(left), fit(top), fit(right - left), fit(bottom - top)};
}

Box MapFrameToPhoto(const Box& frame, const TRect& displayed, int32_t photoWidth, int32_t photoHeight) {
  if (displayed.Width() <= 0 || displayed.Height() <= 0 || photoWidth <= 0 || photoHeight <= 0)
    throw Error("The photo is not shown in the window; there is nothing to capture");
  auto x = [&](int64_t v) { return MapEdge(v, displayed.Left, displayed.Width(), 0, photoWidth); };
  auto y = [&](int64_t v) { return MapEdge(v, displayed.Top, displayed.Height(), 0, photoHeight); };
  const int64_t left = x(frame.left), right = x(int64_t(frame.left) + frame.width);
  const int64_t top = y(frame.top), bottom = y(int64_t(frame.top) + frame.height);
  const int64_t width = right - left, height = bottom - top;
  // A frame with a size on screen can still cover no photo pixel: with 100 photo pixels shown
  // across 400, edges 12 and 13 map to 3 and 3.25, both rounded to 3, which leaves a width of 0.
  if (width < 1 || height < 1)
    throw Error("The frame covers " + SizeText(width, height) + " pixels of the photo; there is nothing to capture");
  CheckMadePictureSize(width, height, "The capture");
  return Box{int32_t(std::clamp<int64_t>(left, -width, photoWidth)),
             int32_t(std::clamp<int64_t>(top, -height, photoHeight)), int32_t(width), int32_t(height)};
}

QImage CutFrame(const QImage& photo, const Box& frame, std::optional<uint32_t> outline) {
  if (frame.width < 1 || frame.height < 1)
    throw Error("The frame is " + SizeText(frame.width, frame.height) +
                " pixels and holds no picture; check the template's Width and Height");
  CheckMadePictureSize(frame.width, frame.height, "The frame");
  QImage cut = NewBitmap24(frame.width, frame.height, 0x00FFFFFF);
  if (cut.isNull()) throw Error("Not enough memory for a frame of " + SizeText(frame.width, frame.height) + " pixels");

  // The part of the frame that lies on the photo; 64-bit edges, as a frame may reach far out.
  const int64_t left = std::max<int64_t>(frame.left, 0);
  const int64_t top = std::max<int64_t>(frame.top, 0);
  const int64_t right = std::min<int64_t>(int64_t(frame.left) + frame.width, photo.width());
  const int64_t bottom = std::min<int64_t>(int64_t(frame.top) + frame.height, photo.height());
  if (left < right && top < bottom) {
    const QRect inside(int(left), int(top), int(right - left), int(bottom - top));
    // The working format and opaque 32-bit pixels (as the readers deliver photos) are read in
    // place; other formats are converted, but only the part under the frame.
    const QImage::Format format = photo.format();
    const bool working = format == kWorkingFormat;
    const bool rgb32 = format == QImage::Format_RGB32;
    QImage part;
    if (!working && !rgb32) {
      part = photo.copy(inside);
      MakeWorking24(part);
    }
    const size_t rowBytes = size_t(inside.width()) * 3;
    // Where the overlap starts inside the cut. A frame 50 wide at left = -10 on a 100-pixel photo
    // overlaps columns 0 to 39, so dx = 10 and the cut's first ten columns keep their white.
    const int dx = int(left - frame.left);
    const int dy = int(top - frame.top);
    for (int y = 0; y < inside.height(); ++y) {
      uchar* dst = cut.scanLine(dy + y) + size_t(dx) * 3;
      if (rgb32) {
        const QRgb* src = reinterpret_cast<const QRgb*>(photo.constScanLine(inside.top() + y)) + inside.left();
        for (int x = 0; x < inside.width(); ++x, dst += 3) {
          const QRgb p = src[x];
          dst[0] = uchar(qBlue(p));
          dst[1] = uchar(qGreen(p));
          dst[2] = uchar(qRed(p));
        }
        continue;
      }
      // A converted part already begins at the overlap's corner, so its rows count from 0 without
      // a left offset.
      const uchar* src = working ? photo.constScanLine(inside.top() + y) + size_t(inside.left()) * 3
                                 : part.constScanLine(y);
      std::memcpy(dst, src, rowBytes);
    }
  }
  // Drawn last, since the copied pixels would otherwise cover it.
  if (outline) DrawOutline(cut, *outline);
  return cut;
}

}  // namespace kadrio
