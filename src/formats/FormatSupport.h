#pragma once
// Helpers shared by the picture readers: bounds-checked byte access, the opaque
// result picture, orientation, and the list of reader entry points.
#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "formats/PictureRegistry.h"
#include "platform/errors.h"

namespace kadrio::formats {

// Throws Error(message). Readers word their messages so that they read well after
// "Cannot read 'name': ", which the registry puts in front.
[[noreturn]] void Fail(const std::string& message);

// Read-only view of the file's bytes. Every access is checked; reading past the
// end throws Error("truncated <format> file").
class ByteView {
 public:
  ByteView(const QByteArray& bytes, std::string format)
      : data_(reinterpret_cast<const uint8_t*>(bytes.constData())),
        size_(static_cast<size_t>(bytes.size())),
        format_(std::move(format)) {}
  ByteView(const uint8_t* data, size_t size, std::string format)
      : data_(data), size_(size), format_(std::move(format)) {}

  size_t size() const { return size_; }
  const uint8_t* data() const { return data_; }
  const std::string& format() const { return format_; }
  bool Has(size_t offset, size_t count) const { return offset <= size_ && count <= size_ - offset; }
  // Pointer to `count` bytes at `offset`, or a "truncated" failure.
  const uint8_t* At(size_t offset, size_t count) const {
    if (!Has(offset, count)) Fail("truncated " + format_ + " file");
    return data_ + offset;
  }
  uint8_t U8(size_t o) const { return *At(o, 1); }
  uint16_t U16LE(size_t o) const { const uint8_t* p = At(o, 2); return uint16_t(p[0] | p[1] << 8); }
  uint16_t U16BE(size_t o) const { const uint8_t* p = At(o, 2); return uint16_t(p[0] << 8 | p[1]); }
  uint32_t U32LE(size_t o) const {
    const uint8_t* p = At(o, 4);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
  uint32_t U32BE(size_t o) const {
    const uint8_t* p = At(o, 4);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
  }
  int32_t I32LE(size_t o) const { return static_cast<int32_t>(U32LE(o)); }
  int16_t I16LE(size_t o) const { return static_cast<int16_t>(U16LE(o)); }

 private:
  const uint8_t* data_;
  size_t size_;
  std::string format_;
};

// A white, opaque picture of the given size in the registry's result format
// (Format_RGB32). Calls CheckPictureSize first.
QImage NewOpaqueImage(int64_t width, int64_t height);
// Refuses a picture whose file could not fill even 1% of the declared pixels, however
// densely the format packs them: a few bytes declaring a huge picture would otherwise cost
// the whole allocation for a blank page. A file merely cut short still shows what it holds.
void CheckDataCanFill(int64_t width, int64_t height, uint64_t mostPixelsTheDataCanHold);
// The refusal CheckDataCanFill gives, for readers that know an exact least amount of data.
[[noreturn]] void FailTooLittleData(int64_t width, int64_t height);
// A picture whose pixels are not yet set; checked against the limits, large ones in huge pages.
QImage NewPicture(int64_t width, int64_t height, QImage::Format format);
// Whitens the rows from `fromRow` down of a 24-bit picture: where a file cut short ends. It
// notes the picture as cut short above that row (NoteCutShort) when any row is whitened.
void FillWhite(QImage& image, int fromRow);

// A reader that shows what a file cut short holds says which part of the picture came from
// the file's data, in the pixels of the picture it returns; the registry passes it on.
void NoteCutShort(const QRect& readPart);

// While one exists, NoteCutShort on this thread writes to its target (the registry's).
class ReadPartNote {
 public:
  explicit ReadPartNote(std::optional<QRect>* target);
  ~ReadPartNote();
  ReadPartNote(const ReadPartNote&) = delete;
  ReadPartNote& operator=(const ReadPartNote&) = delete;

 private:
  std::optional<QRect>* previous_;
};

// Metafiles have no pixel size of their own: one is drawn with its longer side at most this many
// pixels (the aspect kept), so a few bytes cannot ask for a huge canvas.
inline constexpr int kMaxVectorSide = 4096;
// The factor (at most 1) that brings a drawing of width x height pixels within kMaxVectorSide.
double VectorScale(double width, double height);

// Composes any transparency over white and returns a Format_RGB32 picture; an opaque picture
// already in the working 24-bit format (Format_BGR888) is kept as it is.
QImage OverWhite(QImage image);

// One straight-alpha RGBA pixel composed over white, as 0xffRRGGBB.
inline uint32_t BlendOverWhite(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  const uint32_t w = 255 - a;
  r = (r * a + 255 * w + 127) / 255;
  g = (g * a + 255 * w + 127) / 255;
  b = (b * a + 255 * w + 127) / 255;
  return 0xff000000u | r << 16 | g << 8 | b;
}

// Applies an EXIF/TIFF orientation (1..8) so the picture shows upright.
// Values outside 1..8 leave the picture as it is.
QImage ApplyOrientation(const QImage& image, int orientation);

// The size a stored picture of width x height shows at once turned upright by the orientation.
QSize UprightSize(int width, int height, int orientation);

// Lays rows of a stored 32-bit picture into `upright` (already of UprightSize) turned by the
// orientation as they arrive, so a reader that decodes row by row needs no second full-size copy.
// Rows come in bands: a band of a dozen rows writes whole runs of pixels even when it is turned.
class UprightWriter {
 public:
  UprightWriter(QImage& upright, int storedWidth, int storedHeight, int orientation);
  // Rows firstRow .. firstRow + count - 1 of the stored picture.
  void Put(int firstRow, int count, const QRgb* const* rows);

 private:
  QImage& out_;
  int width_, height_, orientation_;
};

// Where the stored rows 0 .. rows - 1 of a stored width x height picture show once it is laid
// upright by `orientation`.
QRect UprightRowsPart(int storedWidth, int storedHeight, int orientation, int rows);

// EXIF orientation from the payload of a JPEG APP1 segment (after the marker
// and length). Returns 0 when there is none or the block is malformed.
int ExifOrientation(const uint8_t* data, size_t size);

// Reader entry points. Each decodes the whole file's bytes and throws Error
// with a clear message on any failure.
QImage ReadJpeg(const QByteArray& bytes);
QImage ReadPng(const QByteArray& bytes);
QImage ReadGif(const QByteArray& bytes);
QImage ReadTiff(const QByteArray& bytes);
QImage ReadFax(const QByteArray& bytes);
QImage ReadJpeg2000(const QByteArray& bytes);
QImage ReadBmp(const QByteArray& bytes);  // file with BITMAPFILEHEADER, or a packed DIB
QImage ReadIco(const QByteArray& bytes);
QImage ReadTga(const QByteArray& bytes);
QImage ReadSgi(const QByteArray& bytes);
QImage ReadPnm(const QByteArray& bytes);  // .ppm, .pgm, .pbm: P1 to P6
QImage ReadPcx(const QByteArray& bytes);  // .pcx, .pcc, .scr
QImage ReadCut(const QByteArray& bytes);  // .cut (Dr. Halo)
QImage ReadRla(const QByteArray& bytes);  // .rla, .rpf (Alias/Wavefront)
QImage ReadPsd(const QByteArray& bytes);
QImage ReadPsp(const QByteArray& bytes);
QImage ReadAutodesk(const QByteArray& bytes);
QImage ReadEmf(const QByteArray& bytes);
QImage ReadWmf(const QByteArray& bytes);
QImage ReadEps(const QByteArray& bytes);
QImage ReadHeif(const QByteArray& bytes);  // .heic, .heif, .hif (libheif)
QImage ReadAvif(const QByteArray& bytes);  // .avif (libheif)
QImage ReadWebp(const QByteArray& bytes);  // .webp (libwebp)
// A HEIF-family file; `format` ("HEIF", "AVIF") names it in messages.
QImage ReadHeifFamily(const QByteArray& bytes, const std::string& format);
// GraphicsMagick with the coder named by `magick` ("PCX", "PNM", ...), never detected.
QImage ReadWithMagick(const QByteArray& bytes, const char* magick, const std::string& formatName);

// Decodes a packed DIB (BITMAPINFOHEADER or BITMAPCOREHEADER, then the
// palette and pixels) at `info`; `bitsOffset` is where the pixels start, or 0
// to take them right after the palette. Used by BMP, ICO and metafile records.
struct DibResult {
  QImage image;        // Format_ARGB32 (straight alpha) when hasAlpha, else RGB32
  bool hasAlpha = false;
};
DibResult DecodeDib(const ByteView& file, size_t info, size_t bitsOffset, size_t bitsEnd,
                    bool iconMask = false);

}  // namespace kadrio::formats
