// PNG through libpng's simplified reading interface, which expands palettes,
// grey levels, 16-bit samples, transparency and interlacing to 8-bit BGRA.
#include <png.h>

#include <memory>

#include "platform/formats/FormatSupport.h"

namespace kadrio::formats {

QImage ReadPng(const QByteArray& bytes) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  struct Release {
    png_image* p;
    ~Release() { png_image_free(p); }
  } release{&png};
  if (!png_image_begin_read_from_memory(&png, bytes.constData(), size_t(bytes.size())))
    Fail(std::string("corrupt PNG data (") + png.message + ")");
  CheckPictureSize(png.width, png.height);
  png.format = PNG_FORMAT_BGRA;
  QImage image(int(png.width), int(png.height), QImage::Format_ARGB32);
  if (image.isNull()) Fail("not enough memory for the picture");
  if (!png_image_finish_read(&png, nullptr, image.bits(), image.bytesPerLine(), nullptr))
    Fail(std::string("corrupt PNG data (") + png.message + ")");
  return OverWhite(image);
}

}  // namespace kadrio::formats
