/*
 * Walks the marker segments at the start of a JPEG stream until a frame header gives the height
 * and width, picking up a density from the APP0 and APP1 segments passed on the way.
 * ParseJpegHeader keeps the read position and hands whole segments to JfifDpi and ExifDpi, which
 * return 0 for content they do not recognise, so the walk goes on. A density stored after the
 * frame header is not seen, because the walk returns there. Once the start marker is read, running
 * out of data leaves the loop for the throw at the bottom.
 */
#include "output/JpegHeader.h"

#include <QByteArray>
#include <QFile>

#include "platform/errors.h"

namespace kadrio {

namespace {

// Segments walked before the frame header at most; real files have a handful.
constexpr int kMaxSegments = 4096;
constexpr double kCmPerInch = 2.54;

uint32_t Big16(const uchar* p) { return uint32_t(p[0]) << 8 | p[1]; }

struct TiffReader {
  const uchar* data;
  qsizetype size;
  bool little;
  // Subtracting from size, not adding to `at`, keeps a huge offset from the file from overflowing.
  // U16 and U32 do no check themselves, so callers test the range first.
  bool Has(qsizetype at, qsizetype n) const { return at >= 0 && n >= 0 && at <= size - n; }
  uint32_t U16(qsizetype at) const {
    return little ? uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 : Big16(data + at);
  }
  uint32_t U32(qsizetype at) const {
    return little ? U16(at) | U16(at + 2) << 16 : U16(at) << 16 | U16(at + 2);
  }
};

// The resolution of EXIF's first directory: XResolution with ResolutionUnit (2 inch, the
// default; 3 centimetre). 0 when absent or unusable.
double ExifDpi(const QByteArray& segment) {
  // The 6-byte identifier plus the 8-byte TIFF header, which makes the U32(4) read below stay
  // inside the segment.
  if (segment.size() < 6 + 8 || !segment.startsWith(QByteArrayLiteral("Exif\0\0"))) return 0;
  const auto* tiffStart = reinterpret_cast<const uchar*>(segment.constData()) + 6;
  TiffReader t{tiffStart, segment.size() - 6, segment[6] == 'I'};
  if (!(segment[6] == 'I' && segment[7] == 'I') && !(segment[6] == 'M' && segment[7] == 'M')) return 0;
  const qsizetype ifd = t.U32(4);
  if (!t.Has(ifd, 2)) return 0;
  const uint32_t count = t.U16(ifd);
  // Both values are gathered over the whole directory and combined after the loop, so the order of
  // the two tags does not matter: 118/1 with unit 3 gives 299.72.
  double x = 0;
  uint32_t unit = 2;
  for (uint32_t i = 0; i < count; ++i) {
    const qsizetype entry = ifd + 2 + qsizetype(i) * 12;
    if (!t.Has(entry, 12)) break;
    const uint32_t tag = t.U16(entry);
    const uint32_t type = t.U16(entry + 2);
    if (tag == 0x011A && type == 5) {  // XResolution, a rational stored at an offset
      const qsizetype at = t.U32(entry + 8);
      if (t.Has(at, 8) && t.U32(at + 4) != 0) x = double(t.U32(at)) / double(t.U32(at + 4));
    } else if (tag == 0x0128 && type == 3) {  // ResolutionUnit
      // A 16-bit value sits in the first two bytes of the 4-byte value field in either byte order.
      unit = t.U16(entry + 8);
    }
  }
  if (unit == 3) return x * kCmPerInch;
  return unit == 2 ? x : 0;
}

// JFIF's density: units 1 dots per inch, 2 dots per centimetre; 0 gives only an aspect ratio.
double JfifDpi(const QByteArray& segment) {
  if (segment.size() < 12 || !segment.startsWith(QByteArrayLiteral("JFIF\0"))) return 0;
  const auto* p = reinterpret_cast<const uchar*>(segment.constData());
  const double x = Big16(p + 8);
  if (p[7] == 1) return x;
  return p[7] == 2 ? x * kCmPerInch : 0;
}

bool IsFrameHeader(int marker) {
  // C4, C8 and CC lie in the same range but are Huffman tables, a reserved code and arithmetic
  // conditioning, without a picture size.
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace

JpegHeaderInfo ParseJpegHeader(QIODevice& file) {
  const QByteArray start = file.read(2);
  if (start.size() < 2 || uchar(start[0]) != 0xFF || uchar(start[1]) != 0xD8)
    throw Error("It is not a JPEG file: it does not begin as one");
  JpegHeaderInfo info;
  double jfif = 0, exif = 0;
  for (int segments = 0; segments < kMaxSegments; ++segments) {
    char byte = 0;
    // Markers may be padded with any number of 0xFF bytes.
    if (!file.getChar(&byte)) break;
    if (uchar(byte) != 0xFF) throw Error("The JPEG file is damaged: a marker was expected in its header");
    do {
      // At the end of the data `byte` stays 0xFF; the length read below then comes up short and
      // ends the walk.
      if (!file.getChar(&byte)) break;
    } while (uchar(byte) == 0xFF);
    const int marker = uchar(byte);
    if (marker == 0xD9 || marker == 0xDA) break;  // end of image, or picture data: no frame header before it
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // markers without a length
    const QByteArray lengthBytes = file.read(2);
    if (lengthBytes.size() < 2) break;
    const uint32_t length = Big16(reinterpret_cast<const uchar*>(lengthBytes.constData()));
    if (length < 2) throw Error("The JPEG file is damaged: a header segment has a length below 2");
    const bool wanted = marker == 0xE0 || marker == 0xE1 || IsFrameHeader(marker);
    if (!wanted) {
      // The length counts its own two bytes, which are already read.
      if (!file.seek(file.pos() + length - 2)) break;
      continue;
    }
    const QByteArray segment = file.read(length - 2);
    if (segment.size() < qsizetype(length - 2)) break;
    if (marker == 0xE0 && jfif == 0) jfif = JfifDpi(segment);
    // Other data can also use APP1; it yields 0, so a later EXIF segment still gets its turn.
    if (marker == 0xE1 && exif == 0) exif = ExifDpi(segment);
    if (IsFrameHeader(marker)) {
      if (segment.size() < 5) throw Error("The JPEG file is damaged: its frame header is too short");
      const auto* p = reinterpret_cast<const uchar*>(segment.constData());
      // Byte 0 is the sample precision; height comes before width.
      info.height = int32_t(Big16(p + 1));
      info.width = int32_t(Big16(p + 3));
      // JFIF wins even when the EXIF segment came first.
      if (jfif > 0) {
        info.dpi = jfif;
        info.densityFrom = "JFIF";
      } else if (exif > 0) {
        info.dpi = exif;
        info.densityFrom = "EXIF";
      }
      return info;
    }
  }
  throw Error("The JPEG file is damaged: it ends before its frame header gives the picture's size");
}

JpegHeaderInfo ReadJpegHeader(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw FileError("Cannot open file \"" + path.toStdString() + "\". " + file.errorString().toStdString());
  return ParseJpegHeader(file);
}

}  // namespace kadrio
