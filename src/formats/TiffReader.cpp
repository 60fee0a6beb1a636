// TIFF through libtiff's RGBA interface, read from memory with client procs.
// Only the first page is shown. The orientation field is applied afterwards.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <vector>

#include "formats/FormatSupport.h"

namespace kadrio::formats {

namespace {

// Largest single buffer libtiff may allocate for one strip, tile or table.
constexpr tmsize_t kMaxTiffAlloc = tmsize_t(256) << 20;

struct MemoryFile {
  const uint8_t* data;
  toff_t size;
  toff_t pos;
  std::string error;
};

tmsize_t ReadProc(thandle_t h, void* buffer, tmsize_t length) {
  auto* f = static_cast<MemoryFile*>(h);
  if (length <= 0 || f->pos >= f->size) return 0;
  const toff_t n = std::min<toff_t>(toff_t(length), f->size - f->pos);
  std::memcpy(buffer, f->data + f->pos, size_t(n));
  f->pos += n;
  return tmsize_t(n);
}
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }
toff_t SeekProc(thandle_t h, toff_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  toff_t base = 0;
  if (whence == SEEK_CUR) base = f->pos;
  else if (whence == SEEK_END) base = f->size;
  // Offsets are unsigned; a position past the end simply reads nothing.
  f->pos = base + offset;
  return f->pos;
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<MemoryFile*>(h)->size; }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
  auto* f = static_cast<MemoryFile*>(user);
  if (f->error.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    f->error = text;
  }
  return 1;
}
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

QImage ReadTiff(const QByteArray& bytes) {
  MemoryFile file{reinterpret_cast<const uint8_t*>(bytes.constData()), toff_t(bytes.size()), 0, {}};
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxTiffAlloc);
  TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, &file);
  TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, &file);
  TIFF* tif = TIFFClientOpenExt("picture", "rm", &file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                MapProc, UnmapProc, options);
  TIFFOpenOptionsFree(options);
  if (!tif) Fail("not a readable TIFF file (" + (file.error.empty() ? std::string("bad header") : file.error) + ")");
  struct Closer {
    TIFF* t;
    ~Closer() { TIFFClose(t); }
  } closer{tif};

  uint32_t width = 0, height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  CheckPictureSize(width, height);
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  if (orientation < 1 || orientation > 8) orientation = ORIENTATION_TOPLEFT;

  char message[1024] = "";
  if (!TIFFRGBAImageOK(tif, message))
    Fail(std::string("unsupported TIFF picture (") + message + ")");
  TIFFRGBAImage rgba{};
  if (!TIFFRGBAImageBegin(&rgba, tif, 0, message))
    Fail(std::string("unsupported TIFF picture (") + message + ")");
  struct Ender {
    TIFFRGBAImage* r;
    ~Ender() { TIFFRGBAImageEnd(r); }
  } ender{&rgba};
  // Ask for the rows in the order they are stored; the orientation is applied below.
  rgba.req_orientation = orientation;
  QImage raster(int(width), int(height), QImage::Format_RGB32);
  if (raster.isNull()) Fail("not enough memory for the picture");
  raster.fill(0);
  // The RGBA interface wants one contiguous buffer; an RGB32 QImage has no row padding.
  auto* pixels = reinterpret_cast<uint32_t*>(raster.bits());
  const int ok = TIFFRGBAImageGet(&rgba, pixels, width, height);
  if (!ok) Fail("corrupt TIFF data (" + (file.error.empty() ? std::string("unreadable pixels") : file.error) + ")");
  // libtiff packs A,B,G,R from the high byte with premultiplied colour; compose over white.
  const size_t count = size_t(width) * height;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = pixels[i];
    const uint32_t a = TIFFGetA(p), keep = 255 - a;
    const uint32_t r = std::min<uint32_t>(255, TIFFGetR(p) + keep);
    const uint32_t g = std::min<uint32_t>(255, TIFFGetG(p) + keep);
    const uint32_t b = std::min<uint32_t>(255, TIFFGetB(p) + keep);
    pixels[i] = 0xff000000u | r << 16 | g << 8 | b;
  }
  return ApplyOrientation(raster, orientation);
}

}  // namespace kadrio::formats
