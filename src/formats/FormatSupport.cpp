/*
 * Picture readers get refusals, allocation, flattening over white and upright turning from here,
 * and failures leave as an Error thrown through Fail. New pictures pass the size check in
 * NewPicture before memory is taken. A reader reports a file cut short through NoteCutShort,
 * directly or by way of FillWhite, and the note lands in the thread-local target that a living
 * ReadPartNote has set. ApplyOrientation sizes its result with UprightSize and hands the stored
 * rows in bands to UprightWriter, whose mapping UprightRowsPart must match.
 */
#include "formats/FormatSupport.h"

#include <QPainter>
#include <algorithm>

#include "platform/picturememory.h"

namespace kadrio::formats {

void Fail(const std::string& message) { throw Error(message); }

void FailTooLittleData(int64_t width, int64_t height) {
  Fail("the file holds far too little data for a picture of " + std::to_string(width) + " x " +
       std::to_string(height) + " pixels");
}

void CheckDataCanFill(int64_t width, int64_t height, uint64_t mostPixelsTheDataCanHold) {
  const uint64_t declared = uint64_t(width) * uint64_t(height);
  // Dividing the declared count, not multiplying the other side, cannot overflow. For 1000 x 1000
  // the threshold is 10,000: data for 9,999 pixels is refused, for 10,000 accepted. Below 100
  // declared pixels the threshold is 0 and nothing is refused.
  if (mostPixelsTheDataCanHold < declared / 100) FailTooLittleData(width, height);
}

QImage NewPicture(int64_t width, int64_t height, QImage::Format format) {
  CheckPictureSize(width, height);
  // Large pictures come from huge-page memory: first touches of fresh pages cost more than decoding.
  return kadrio::NewImage(static_cast<int32_t>(width), static_cast<int32_t>(height), format);
}

namespace {
// Null while no ReadPartNote lives on this thread; notes are then dropped.
thread_local std::optional<QRect>* tReadPart = nullptr;
}  // namespace

// Saves the target it replaces, so notes can nest; they must end in reverse order, on the thread
// that made them.
ReadPartNote::ReadPartNote(std::optional<QRect>* target) : previous_(tReadPart) { tReadPart = target; }
ReadPartNote::~ReadPartNote() { tReadPart = previous_; }

void NoteCutShort(const QRect& readPart) {
  // The first note wins; later ones leave the target unchanged.
  if (tReadPart && !*tReadPart) *tReadPart = readPart;
}

void FillWhite(QImage& image, int fromRow) {
  // A negative row counts as 0 and notes an empty part; a row at or past the height whitens and
  // notes nothing.
  if (fromRow < image.height()) NoteCutShort(QRect(0, 0, image.width(), std::max(fromRow, 0)));
  const size_t bytes = size_t(image.width()) * 3;
  for (int y = std::max(fromRow, 0); y < image.height(); ++y) std::memset(image.scanLine(y), 0xff, bytes);
}

QImage NewOpaqueImage(int64_t width, int64_t height) {
  QImage image = NewPicture(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

double VectorScale(double width, double height) {
  const double longer = std::max(width, height);
  // A drawing of 8192 x 1000 gets 0.5 and becomes 4096 x 500. Smaller ones are never enlarged, and
  // a zero size never reaches the division.
  return longer > kMaxVectorSide ? kMaxVectorSide / longer : 1.0;
}

QImage OverWhite(QImage image) {
  // With null input gone here, a null image further down can only mean that a conversion failed.
  if (image.isNull()) return image;
  if (!image.hasAlphaChannel()) {
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_BGR888) return image;
    QImage converted = image.convertToFormat(QImage::Format_RGB32);
    if (converted.isNull()) Fail("not enough memory to convert the picture");
    return converted;
  }
  if (image.format() != QImage::Format_ARGB32) {
    // BlendOverWhite needs straight alpha, so premultiplied formats must be converted first.
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) Fail("not enough memory to convert the picture");
  }
  // Composed in place: ARGB32 and RGB32 share their layout, so no second picture is needed.
  for (int y = 0; y < image.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = row[x];
      // Black at alpha 128 becomes (255 * 127 + 127) / 255 = 127 in each channel.
      row[x] = BlendOverWhite(qRed(p), qGreen(p), qBlue(p), qAlpha(p));
    }
  }
  // Valid because the blend has set every top byte to 0xff, as RGB32 expects.
  image.reinterpretAsFormat(QImage::Format_RGB32);
  return image;
}

QSize UprightSize(int width, int height, int orientation) {
  return orientation >= 5 && orientation <= 8 ? QSize(height, width) : QSize(width, height);
}

QRect UprightRowsPart(int storedWidth, int storedHeight, int orientation, int rows) {
  // Clamping makes too many rows mean the whole picture. With 100 x 60 stored, orientation 6 and
  // 20 rows, the part is 20 wide and 100 high, starting at column 40.
  const int w = storedWidth, h = storedHeight, r = std::clamp(rows, 0, storedHeight);
  switch (orientation) {
    case 3:
    case 4: return QRect(0, h - r, w, r);     // counted from the bottom
    case 5:
    case 8: return QRect(0, 0, r, w);         // stored rows are columns from the left
    case 6:
    case 7: return QRect(h - r, 0, r, w);     // stored rows are columns from the right
    default: return QRect(0, 0, w, r);
  }
}

// Keeps a reference to the picture, which must outlive the writer.
UprightWriter::UprightWriter(QImage& upright, int storedWidth, int storedHeight, int orientation)
    : out_(upright), width_(storedWidth), height_(storedHeight), orientation_(orientation) {}

void UprightWriter::Put(int firstRow, int count, const QRgb* const* rows) {
  const int w = width_, h = height_;
  // Values outside 1..8 also come this way and are copied unturned.
  if (orientation_ < 5 || orientation_ > 8) {
    // Each stored row is a shown row, perhaps mirrored, perhaps counted from the bottom.
    const bool mirrored = orientation_ == 2 || orientation_ == 3;
    const bool flipped = orientation_ == 3 || orientation_ == 4;
    for (int i = 0; i < count; ++i) {
      const int y = firstRow + i;
      auto* dst = reinterpret_cast<QRgb*>(out_.scanLine(flipped ? h - 1 - y : y));
      if (!mirrored) {
        std::memcpy(dst, rows[i], size_t(w) * sizeof(QRgb));
      } else {
        const QRgb* src = rows[i];
        for (int x = 0; x < w; ++x) dst[w - 1 - x] = src[x];
      }
    }
    return;
  }
  // Each stored row is a shown column: stored pixel (x, y) shows at column (y or h-1-y) of
  // row (x or w-1-x). The band's pixels of one stored column are one run of a shown row.
  const bool fromRight = orientation_ == 6 || orientation_ == 7;  // stored y runs right to left
  const bool fromBottom = orientation_ == 7 || orientation_ == 8; // stored x runs bottom to top
  // Going by stored column opens each shown row once per band and writes its pixels side by side.
  for (int x = 0; x < w; ++x) {
    auto* dst = reinterpret_cast<QRgb*>(out_.scanLine(fromBottom ? w - 1 - x : x));
    if (fromRight) {
      // With h = 60 and firstRow = 16 the run starts at column 43 and goes left.
      QRgb* run = dst + (h - 1 - firstRow);
      for (int i = 0; i < count; ++i) run[-i] = rows[i][x];
    } else {
      QRgb* run = dst + firstRow;
      for (int i = 0; i < count; ++i) run[i] = rows[i][x];
    }
  }
}

QImage ApplyOrientation(const QImage& source, int orientation) {
  // Returned in its own format; turned pictures come out as RGB32.
  if (orientation < 2 || orientation > 8 || source.isNull()) return source;
  const QImage image = source.format() == QImage::Format_RGB32 ? source
                                                                : source.convertToFormat(QImage::Format_RGB32);
  QImage out(UprightSize(image.width(), image.height(), orientation), QImage::Format_RGB32);
  // Also catches a failed conversion above, since a null image has size 0 x 0.
  if (out.isNull()) Fail("not enough memory to turn the picture upright");
  UprightWriter writer(out, image.width(), image.height(), orientation);
  constexpr int kBand = 16;
  const QRgb* rows[kBand];
  for (int y = 0; y < image.height(); y += kBand) {
    const int count = std::min(kBand, image.height() - y);
    for (int i = 0; i < count; ++i) rows[i] = reinterpret_cast<const QRgb*>(image.constScanLine(y + i));
    writer.Put(y, count, rows);
  }
  return out;
}

int ExifOrientation(const uint8_t* data, size_t size) {
  // 14 bytes are the 6-byte prefix plus the 8-byte TIFF header, so the header reads below stay in
  // range.
  if (size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0) return 0;
  const uint8_t* tiff = data + 6;
  const size_t n = size - 6;
  bool little;
  if (tiff[0] == 'I' && tiff[1] == 'I') little = true;
  else if (tiff[0] == 'M' && tiff[1] == 'M') little = false;
  else return 0;
  // Neither lambda checks bounds; the caller must do so first. Offsets count from the TIFF header,
  // not from the prefix.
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
  // Testing ifd > n first keeps the unsigned subtraction from wrapping.
  if (ifd > n || n - ifd < 2) return 0;
  const size_t count = u16(ifd);
  for (size_t i = 0; i < count; ++i) {
    // Entries are 12 bytes after the 2-byte count: with the directory at 8 they start at 10, 22,
    // 34.
    const size_t e = ifd + 2 + i * 12;
    if (e > n || n - e < 12) return 0;
    if (u16(e) != 0x0112) continue;
    const uint32_t type = u16(e + 2);
    uint32_t value;
    // A SHORT fills the first two bytes of the value field in either byte order; read as a LONG, a
    // big-endian 6 would give 0x00060000.
    if (type == 3) value = u16(e + 8);        // SHORT, the usual type
    else if (type == 4) value = u32(e + 8);   // LONG, written by some tools
    else return 0;
    // The first orientation entry decides, even when its value is out of range.
    return value >= 1 && value <= 8 ? int(value) : 0;
  }
  return 0;
}

}  // namespace kadrio::formats
