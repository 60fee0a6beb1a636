// The registry's load from bytes, with the extension chosen by the input's
// first byte among every extension the program registers, so one run mixes
// all readers (the GraphicsMagick ones included) and the registry's own
// handling of their results.
#include <QByteArray>
#include <QImage>
#include <cstdlib>
#include <iterator>

#include "FuzzSupport.h"
#include "formats/PictureRegistry.h"
#include "platform/errors.h"

namespace {
const char* const kExtensions[] = {
    "bmp", "dib", "rle", "ico", "wmf", "emf", "jpg", "jpeg", "jpe", "jfif", "png", "gif", "jp2", "j2k", "jpc",
    "tif", "tiff", "fax", "tga", "vst", "vda", "icb", "win", "pcx", "pcc", "scr", "psd", "pdd", "psp", "sgi",
    "rgb", "rgba", "bw", "ppm", "pgm", "pbm", "cel", "pic", "pcd", "cut", "rla", "rpf", "eps", "heic", "heif", "hif", "avif", "webp", "txt", ""};
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kadrio::fuzz::InitQt();
  kadrio::RegisterStandardReaders();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const char* extension = kExtensions[data[0] % std::size(kExtensions)];
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  try {
    std::string format;
    const QImage image = kadrio::PictureRegistry::Instance().LoadFromBytes(extension, bytes, &format);
    if (image.isNull() || image.hasAlphaChannel() || format.empty()) std::abort();
  } catch (const kadrio::Error&) {
  }
  return 0;
}
