// PNG through libpng: palettes, grey levels, 16-bit samples, transparency and
// interlacing are expanded to 8-bit blue, green, red, and alpha when the file has any.
// Stored sample values are kept as they are (no gamma conversion), like the other readers.
// Errors come back by longjmp, so the functions that call the library hold no objects with
// destructors.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <utility>
#include <vector>

#include "formats/FormatSupport.h"
#include "formats/PngDirect.h"

namespace kadrio::formats {

namespace {

struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t pos;
  char message[256];
  bool truncated;
};

void ReadData(png_structp png, png_bytep out, size_t length) {
  auto* s = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > s->size - s->pos) {
    s->truncated = true;
    png_error(png, "the file is truncated");
  }
  std::memcpy(out, s->data + s->pos, length);
  s->pos += length;
}

void OnError(png_structp png, png_const_charp message) {
  auto* s = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(s->message, sizeof s->message, "%s", message ? message : "unknown error");
  png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

struct Header {
  png_uint_32 width = 0, height = 0;
  int passes = 1;
  bool opaque = true;  // no alpha channel and no transparent colour
};

// Sets libpng's transforms so that rows come out ready for the picture: blue, green, red
// (the working 24-bit layout) for opaque files, blue, green, red, alpha (ARGB32) otherwise.
bool ReadHeader(png_structp png, png_infop info, Header* h) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  int depth, colour, interlace;
  png_get_IHDR(png, info, &h->width, &h->height, &depth, &colour, &interlace, nullptr, nullptr);
  const bool transparentColour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  h->opaque = !(colour & PNG_COLOR_MASK_ALPHA) && !transparentColour;
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (transparentColour) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_scale_16(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  h->passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return png_get_rowbytes(png, info) == size_t(h->width) * (h->opaque ? 3 : 4);
}

// Reads all rows into `bits`; returns the number of rows fully read before any error.
bool ReadRows(png_structp png, uint8_t* bits, size_t stride, const Header& h, volatile png_uint_32* rowsDone) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (int pass = 0; pass < h.passes; ++pass)
    for (png_uint_32 y = 0; y < h.height; ++y) {
      png_read_row(png, bits + size_t(y) * stride, nullptr);
      if (pass == h.passes - 1) *rowsDone = y + 1;
    }
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

QImage ReadPng(const QByteArray& bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
  if (QImage plain = ReadPlainRgbPng(data, size_t(bytes.size())); !plain.isNull()) return plain;
  return ReadPngWithLibpng(bytes);
}

QImage ReadPngWithLibpng(const QByteArray& bytes) {
  PngSource source{reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), 0, "", false};
  if (source.size < 8 || png_sig_cmp(source.data, 0, 8) != 0) Fail("corrupt PNG data (Not a PNG file)");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  struct Release {
    png_structp* png;
    png_infop* info;
    ~Release() { png_destroy_read_struct(png, info, nullptr); }
  } release{&png, &info};
  if (!png || !info) Fail("not enough memory for the PNG decoder");
  png_set_read_fn(png, &source, ReadData);
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);  // the size check below decides
  png_set_chunk_malloc_max(png, 64u << 20);
  Header header;
  if (!ReadHeader(png, info, &header)) {
    if (source.message[0] == '\0') Fail("unsupported PNG layout");
    Fail(std::string("corrupt PNG data (") + source.message + ")");
  }
  CheckPictureSize(header.width, header.height);
  // Rows go straight into the picture, so its memory is first touched by the decoder.
  QImage image = NewPicture(header.width, header.height,
                            header.opaque ? QImage::Format_BGR888 : QImage::Format_ARGB32);
  volatile png_uint_32 rowsDone = 0;
  if (!ReadRows(png, image.bits(), size_t(image.bytesPerLine()), header, &rowsDone)) {
    // A file cut short shows the rows it holds, white below them; any other damage is reported.
    if (!(source.truncated && rowsDone > 0 && header.passes == 1))
      Fail(std::string("corrupt PNG data (") + source.message + ")");
    // The library counts a row once it is in the picture; a failure while finishing the last
    // row's data comes after that row was written.
    const png_uint_32 counted = std::max(png_uint_32(rowsDone), png_get_current_row_number(png));
    const size_t written = std::min(header.height, counted);
    const size_t stride = size_t(image.bytesPerLine());
    std::memset(image.bits() + written * stride, 0xff, (header.height - written) * stride);
    if (written < header.height) NoteCutShort(QRect(0, 0, image.width(), int(written)));
  }
  return OverWhite(std::move(image));  // composed in place, not on a copy
}

}  // namespace kadrio::formats
