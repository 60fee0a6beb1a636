/*
 * Shared steps for the picture decoders: checking a declared size against the data, allocating,
 * flattening transparency onto white, and finding and applying a photo's orientation. Problems
 * leave as an Error thrown through Fail. ExifOrientation returns 0 when it finds no usable value,
 * and ApplyOrientation hands the picture back unchanged for that, so the two can be chained
 * without a test between them.
 */
#include "platform/formats/FormatSupport.h"

#include <QPainter>
#include <algorithm>

#include "imaging/picturememory.h"

namespace kadrio::formats {

void Fail(const std::string& message) { throw Error(message); }

void CheckDataCanFill(int64_t width, int64_t height, uint64_t mostPixelsTheDataCanHold) {
  const uint64_t declared = uint64_t(width) * uint64_t(height);
  // The declared size may be up to about a hundred times what the data can hold: 1000 x 1000
  // pixels need a capacity of at least 10,000. Dividing the declared side, not multiplying the
  // other, avoids overflow, and pictures under 100 pixels pass whatever the capacity.
  if (mostPixelsTheDataCanHold < declared / 100)
    Fail("the file holds far too little data for a picture of " + std::to_string(width) + " x " +
         std::to_string(height) + " pixels");
}

QImage NewPicture(int64_t width, int64_t height, QImage::Format format) {
  CheckPictureSize(width, height);
  // Large pictures come from huge-page memory: first touches of fresh pages cost more than decoding.
  return imaging::NewImage(static_cast<int32_t>(width), static_cast<int32_t>(height), format);
}

QImage NewOpaqueImage(int64_t width, int64_t height) {
  QImage image = NewPicture(width, height, QImage::Format_RGB32);
  // Every pixel is set here, so parts a decoder leaves undrawn show as white.
  image.fill(Qt::white);
  return image;
}

double VectorScale(double width, double height) {
  const double longer = std::max(width, height);
  // Only ever shrinks; one factor for both sides keeps the proportions.
  return longer > kMaxVectorSide ? kMaxVectorSide / longer : 1.0;
}

QImage OverWhite(QImage image) {
  if (image.isNull()) return image;
  if (!image.hasAlphaChannel()) {
    // Both formats are already opaque and pass through without a conversion.
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_BGR888) return image;
    QImage converted = image.convertToFormat(QImage::Format_RGB32);
    if (converted.isNull()) Fail("not enough memory to convert the picture");
    return converted;
  }
  // The loop below reads each pixel as a QRgb with colour not yet multiplied by alpha, so palette
  // and premultiplied pictures must become ARGB32 first.
  if (image.format() != QImage::Format_ARGB32) {
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) Fail("not enough memory to convert the picture");
  }
  // Composed in place: ARGB32 and RGB32 share their layout, so no second picture is needed.
  for (int y = 0; y < image.height(); ++y) {
    // scanLine detaches an image whose pixels are shared, so a copy the caller still holds keeps
    // its transparency.
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = row[x];
      row[x] = BlendOverWhite(qRed(p), qGreen(p), qBlue(p), qAlpha(p));
    }
  }
  image.reinterpretAsFormat(QImage::Format_RGB32);
  return image;
}

QImage ApplyOrientation(const QImage& source, int orientation) {
  if (orientation < 2 || orientation > 8 || source.isNull()) return source;
  // The copy loop moves whole 32-bit pixels. A failed conversion is caught further down: a null
  // image has sides of 0, which makes out null too.
  const QImage image = source.format() == QImage::Format_RGB32 ? source
                                                                : source.convertToFormat(QImage::Format_RGB32);
  const int64_t w = image.width(), h = image.height();
  // Orientations 5 to 8 exchange rows and columns, so the result's width is the source's height.
  const bool swap = orientation >= 5;
  QImage out(int(swap ? h : w), int(swap ? w : h), QImage::Format_RGB32);
  if (out.isNull()) Fail("not enough memory to turn the picture upright");
  // Source pixel of display pixel (dx, dy) = start + dx * stepX + dy * stepY (in pixels).
  const int64_t row = image.bytesPerLine() / 4;
  int64_t start = 0, stepX = 1, stepY = row;
  // Example for 6 with a 3 x 2 source: row is 3, start 3, stepX -3 and stepY 1, so the three
  // display rows take source pixels 3 0, 4 1 and 5 2.
  switch (orientation) {
    case 2: start = w - 1; stepX = -1; stepY = row; break;                      // mirrored
    case 3: start = (h - 1) * row + w - 1; stepX = -1; stepY = -row; break;     // upside down
    case 4: start = (h - 1) * row; stepX = 1; stepY = -row; break;              // flipped
    case 5: start = 0; stepX = row; stepY = 1; break;                           // transposed
    case 6: start = (h - 1) * row; stepX = -row; stepY = 1; break;              // turned left
    case 7: start = (h - 1) * row + w - 1; stepX = -row; stepY = -1; break;     // transversed
    case 8: start = w - 1; stepX = row; stepY = -1; break;                      // turned right
  }
  const QRgb* src = reinterpret_cast<const QRgb*>(image.constBits());
  for (int dy = 0; dy < out.height(); ++dy) {
    QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(dy));
    int64_t s = start + dy * stepY;
    for (int dx = 0; dx < out.width(); ++dx, s += stepX) dst[dx] = src[s];
  }
  return out;
}

int ExifOrientation(const uint8_t* data, size_t size) {
  // Six bytes of marker and eight of TIFF header are the least that the reads at offsets 0, 2 and
  // 4 below need.
  if (size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0) return 0;
  const uint8_t* tiff = data + 6;
  const size_t n = size - 6;
  bool little;
  if (tiff[0] == 'I' && tiff[1] == 'I') little = true;
  else if (tiff[0] == 'M' && tiff[1] == 'M') little = false;
  else return 0;
  // Neither u16 nor u32 checks its offset; each caller must have proved the bytes are there.
  auto u16 = [&](size_t o) -> uint32_t {
    return little ? uint32_t(tiff[o] | tiff[o + 1] << 8) : uint32_t(tiff[o] << 8 | tiff[o + 1]);
  };
  auto u32 = [&](size_t o) -> uint32_t {
    return little ? uint32_t(tiff[o]) | uint32_t(tiff[o + 1]) << 8 | uint32_t(tiff[o + 2]) << 16 |
                        uint32_t(tiff[o + 3]) << 24
                  : uint32_t(tiff[o]) << 24 | uint32_t(tiff[o + 1]) << 16 | uint32_t(tiff[o + 2]) << 8 |
                        uint32_t(tiff[o + 3]);
  };
  if (u16(2) != 42) return 0;
  const size_t ifd = u32(4);
  // Offsets count from the TIFF header, not from data. Testing ifd > n first keeps the unsigned
  // subtraction from wrapping.
  if (ifd > n || n - ifd < 2) return 0;
  const size_t count = u16(ifd);
  for (size_t i = 0; i < count; ++i) {
    // The entries follow the two-byte count and take 12 bytes each: tag at 0, type at 2, value at
    // 8.
    const size_t e = ifd + 2 + i * 12;
    if (e > n || n - e < 12) return 0;
    if (u16(e) != 0x0112) continue;
    const uint32_t type = u16(e + 2);
    uint32_t value;
    // A SHORT fills only the first two bytes of the four-byte value field. Read as a LONG in
    // big-endian data, a 6 would come out as 393216.
    if (type == 3) value = u16(e + 8);        // SHORT, the usual type
    else if (type == 4) value = u32(e + 8);   // LONG, written by some tools
    else return 0;
    return value >= 1 && value <= 8 ? int(value) : 0;
  }
  return 0;
}

}  // namespace kadrio::formats
