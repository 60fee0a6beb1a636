// Legacy raster formats through GraphicsMagick's C interface. The coder is
// always named by the caller and the format is never guessed from the bytes,
// so no file can reach a coder that runs an external interpreter.
#include <magick/api.h>

#include <mutex>

#include "platform/formats/FormatSupport.h"

namespace kadrio::formats {

namespace {

void QuietHandler(const ExceptionType, const char*, const char*) {}

void InitialiseMagick() {
  static std::once_flag once;
  std::call_once(once, [] {
    InitializeMagick(nullptr);
    SetErrorHandler(QuietHandler);
    SetWarningHandler(QuietHandler);
    SetMagickResourceLimit(WidthResource, kMaxPictureSide);
    SetMagickResourceLimit(HeightResource, kMaxPictureSide);
    SetMagickResourceLimit(PixelsResource, kMaxPictureBytes / 4);
    SetMagickResourceLimit(MemoryResource, kMaxPictureBytes + (kMaxPictureBytes >> 1));
    SetMagickResourceLimit(MapResource, kMaxPictureBytes + (kMaxPictureBytes >> 1));
    SetMagickResourceLimit(DiskResource, 0);  // never spill a pixel cache to disk
  });
}

std::string MagickMessage(const ExceptionInfo& e) {
  std::string text = e.reason ? e.reason : "";
  if (e.description && *e.description) text += std::string(text.empty() ? "" : ": ") + e.description;
  return text.empty() ? std::string("unreadable data") : text;
}

}  // namespace

QImage ReadWithMagick(const QByteArray& bytes, const char* magick, const std::string& formatName) {
  InitialiseMagick();
  if (bytes.isEmpty()) Fail("the " + formatName + " file is empty");
  ExceptionInfo exception;
  GetExceptionInfo(&exception);
  ImageInfo* info = CloneImageInfo(nullptr);
  std::snprintf(info->magick, sizeof info->magick, "%s", magick);
  std::snprintf(info->filename, sizeof info->filename, "%s:", magick);
  info->affirm = MagickTrue;
  Image* image = BlobToImage(info, bytes.constData(), size_t(bytes.size()), &exception);
  DestroyImageInfo(info);
  struct Release {
    Image* image;
    ExceptionInfo* exception;
    ~Release() {
      if (image) DestroyImageList(image);
      DestroyExceptionInfo(exception);
    }
  } release{image, &exception};
  if (!image) Fail("corrupt " + formatName + " data (" + MagickMessage(exception) + ")");
  CheckPictureSize(int64_t(image->columns), int64_t(image->rows));  // only the first frame is used
  // Photo CD pixels arrive as PhotoYCC, for example.
  if (image->colorspace != RGBColorspace && !TransformColorspace(image, RGBColorspace))
    Fail("corrupt " + formatName + " data (" + MagickMessage(image->exception) + ")");
  QImage out(int(image->columns), int(image->rows), QImage::Format_ARGB32);
  if (out.isNull()) Fail("not enough memory for the picture");
  // ARGB32 in memory on a little-endian machine is B, G, R, A; rows have no padding.
  const char* map = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "BGRA" : "ARGB";
  if (!DispatchImage(image, 0, 0, image->columns, image->rows, map, CharPixel, out.bits(), &exception))
    Fail("corrupt " + formatName + " data (" + MagickMessage(exception) + ")");
  if (!image->matte) return OverWhite(out.convertToFormat(QImage::Format_RGB32));
  return OverWhite(out);
}

}  // namespace kadrio::formats
