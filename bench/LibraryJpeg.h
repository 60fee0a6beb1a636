#pragma once
// The JPEG library's own decode, without any code of ours: the yardstick the benchmarks hold
// our reader against. Pixels go into blue-green-red-pad rows (the layout our reader returns),
// all rows at once, into a buffer the caller keeps from one decode to the next. The library's
// default error handler ends the program with its message.
#include <QByteArray>
#include <QSize>
#include <cstddef>
#include <vector>

#include <cstdio>
#include <jpeglib.h>

namespace kadrio::bench {

struct LibraryDecodeBuffer {
  std::vector<unsigned char> pixels;
  std::vector<JSAMPROW> rows;
};

// Decodes `bytes` into `buffer` (4 bytes a pixel, rows of 4 × width bytes); returns the size.
inline QSize LibraryDecodeBgrx(const QByteArray& bytes, LibraryDecodeBuffer& buffer) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(&cinfo);
  const size_t stride = size_t{4} * cinfo.output_width;
  if (buffer.pixels.size() != stride * cinfo.output_height) {
    buffer.pixels.resize(stride * cinfo.output_height);
    buffer.rows.resize(cinfo.output_height);
    for (size_t y = 0; y < buffer.rows.size(); ++y) buffer.rows[y] = buffer.pixels.data() + y * stride;
  }
  while (cinfo.output_scanline < cinfo.output_height)
    jpeg_read_scanlines(&cinfo, buffer.rows.data() + cinfo.output_scanline,
                        cinfo.output_height - cinfo.output_scanline);
  const QSize size(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height));
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return size;
}

}  // namespace kadrio::bench
