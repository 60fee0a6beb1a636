#pragma once
// The JPEG library's own decode and encode, without any code of ours: the yardsticks the
// benchmarks hold our reader and encoder against. Both hand over all rows at once and work in
// buffers the caller keeps from one call to the next. The library's default error handler ends
// the program with its message.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <cstddef>
#include <cstdlib>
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

struct LibraryEncodeBuffer {
  unsigned long room = 0;
  unsigned char* kept = nullptr;  // grown by the library when need be; never freed (one per caller)
  std::vector<JSAMPROW> rows;
};

// Encodes a 24-bit blue-green-red picture with the library's defaults and `quality`; the bytes
// are the first `returned` bytes of buffer.kept, valid until the next call.
inline unsigned long LibraryEncodeBgr(const QImage& picture, int quality, LibraryEncodeBuffer& buffer) {
  if (!buffer.kept) {
    buffer.room = static_cast<unsigned long>(picture.sizeInBytes() / 4 + 4096);
    buffer.kept = static_cast<unsigned char*>(std::malloc(buffer.room));
  }
  buffer.rows.resize(static_cast<size_t>(picture.height()));
  for (int y = 0; y < picture.height(); ++y)
    buffer.rows[size_t(y)] = const_cast<JSAMPROW>(picture.constScanLine(y));
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* data = buffer.kept;
  unsigned long size = buffer.room;
  jpeg_mem_dest(&cinfo, &data, &size);
  cinfo.image_width = static_cast<JDIMENSION>(picture.width());
  cinfo.image_height = static_cast<JDIMENSION>(picture.height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height)
    jpeg_write_scanlines(&cinfo, buffer.rows.data() + cinfo.next_scanline, cinfo.image_height - cinfo.next_scanline);
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  if (data != buffer.kept) {  // the library needed a larger buffer: keep that one
    std::free(buffer.kept);
    buffer.kept = data;
    buffer.room = size;
  }
  return size;
}

}  // namespace kadrio::bench
