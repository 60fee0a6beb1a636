// SGI images (.sgi, .rgb, .rgba, .bw): grey, grey with alpha, RGB and RGBA,
// 8 or 16 bits a sample, verbatim or run-length encoded.
#include <vector>

#include "formats/FormatSupport.h"

namespace kadrio::formats {

// Unpacks up to four channels into separate 8-bit planes, either from verbatim rows or through the
// row tables, then joins them into pixels over white. A row that cannot be read is skipped and
// stays zero; the picture is refused only when no row at all gave data.
QImage ReadSgi(const QByteArray& bytes) {
  const ByteView file(bytes, "SGI");
  if (file.size() < 512 || file.U16BE(0) != 474) Fail("not an SGI image (bad signature)");
  const uint32_t storage = file.U8(2), bpc = file.U8(3), dimension = file.U16BE(4);
  // Fields beyond the stated dimension are not read: one dimension means a single row, and fewer
  // than three mean a single channel.
  const int64_t width = file.U16BE(6), height = dimension >= 2 ? file.U16BE(8) : 1;
  const uint32_t channels = dimension >= 3 ? file.U16BE(10) : 1;
  if (storage > 1) Fail("unsupported SGI storage (" + std::to_string(storage) + ")");
  if (bpc != 1 && bpc != 2) Fail("unsupported SGI sample size (" + std::to_string(bpc) + " bytes)");
  if (dimension < 1 || dimension > 3) Fail("invalid SGI dimension (" + std::to_string(dimension) + ")");
  if (channels < 1) Fail("the SGI image has no channels");
  if (file.U32BE(104) != 0) Fail("unsupported SGI colour map type (" + std::to_string(file.U32BE(104)) + ")");
  if (width == 0 || height == 0) Fail("the SGI image has no pixels");
  CheckPictureSize(width, height);

  // Channels after the fourth are not unpacked, but the table size below still counts them.
  const uint32_t used = std::min<uint32_t>(channels, 4);
  CheckPictureSize(width, height, int(4 + used));  // the planes are held next to the picture
  // Samples of the used channels, one 8-bit plane each, row 0 at the bottom.
  std::vector<uint8_t> planes(size_t(used) * size_t(width) * size_t(height), 0);
  std::vector<bool> rowRead(size_t(used) * size_t(height), false);
  const size_t size = file.size();
  for (uint32_t z = 0; z < used; ++z) {
    for (int64_t y = 0; y < height; ++y) {
      uint8_t* dst = planes.data() + (size_t(z) * size_t(height) + size_t(y)) * size_t(width);
      if (storage == 0) {
        // Verbatim data holds whole channels one after another, each a run of rows from the bottom
        // up, starting after the 512-byte header.
        const uint64_t at = 512 + ((uint64_t(z) * uint64_t(height) + uint64_t(y)) * uint64_t(width)) * bpc;
        if (at + uint64_t(width) * bpc > size) continue;
        const uint8_t* p = file.data() + at;
        for (int64_t x = 0; x < width; ++x) dst[x] = p[x * bpc];  // high byte of 16-bit samples
        rowRead[size_t(z) * size_t(height) + size_t(y)] = true;
        continue;
      }
      const uint64_t entry = uint64_t(z) * uint64_t(height) + uint64_t(y);
      // A table of row starts is followed by an equally large table of row lengths, both covering
      // all stored channels. With 3 channels and 2 rows each takes 24 bytes, so channel 1, row 0
      // is entry 2, with its start at byte 520 and its length at byte 544.
      const uint64_t tableBytes = uint64_t(height) * channels * 4;
      if (512 + tableBytes + entry * 4 + 4 > size) continue;
      const uint64_t start = file.U32BE(size_t(512 + entry * 4));
      const uint64_t length = file.U32BE(size_t(512 + tableBytes + entry * 4));
      if (start >= size) continue;
      // A length running past the file is cut to what is there, so the row keeps the samples that
      // can be read.
      const uint64_t end = std::min<uint64_t>(size, start + length);
      uint64_t i = start;
      int64_t x = 0;
      auto sample = [&](uint64_t at) { return file.data()[at]; };  // high byte first in 16-bit data
      while (i + bpc <= end && x < width) {
        const uint32_t code = bpc == 1 ? sample(i) : uint32_t(sample(i) << 8 | sample(i + 1));
        i += bpc;
        // The low 7 bits are the count and bit 7 picks the kind: 0x83 copies three samples, 0x03
        // repeats the next sample three times, and a count of 0 ends the row. In 16-bit data the
        // code itself also takes two bytes.
        const uint32_t count = code & 0x7f;
        if (count == 0) break;
        if (code & 0x80) {
          for (uint32_t k = 0; k < count && x < width && i + bpc <= end; ++k, i += bpc) dst[x++] = sample(i);
        } else {
          if (i + bpc > end) break;
          const uint8_t v = sample(i);
          i += bpc;
          for (uint32_t k = 0; k < count && x < width; ++k) dst[x++] = v;
        }
      }
      rowRead[size_t(z) * size_t(height) + size_t(y)] = x > 0;
    }
  }
  bool any = false;
  for (bool b : rowRead) any = any || b;
  if (!any) Fail("truncated or corrupt SGI image (no row could be read)");

  QImage image = NewOpaqueImage(width, height);
  const size_t planeSize = size_t(width) * size_t(height);
  for (int64_t y = 0; y < height; ++y) {
    // Row 0 of the planes is the bottom of the picture, so rows are written in reverse.
    QRgb* dst = reinterpret_cast<QRgb*>(image.scanLine(int(height - 1 - y)));
    const size_t row = size_t(y) * size_t(width);
    for (int64_t x = 0; x < width; ++x) {
      const size_t i = row + size_t(x);
      uint32_t r, g, b, a = 255;
      if (used >= 3) {
        r = planes[i];
        g = planes[planeSize + i];
        b = planes[2 * planeSize + i];
        if (used == 4) a = planes[3 * planeSize + i];
      } else {
        // With one or two channels the first is grey, and a second one is its alpha.
        r = g = b = planes[i];
        if (used == 2) a = planes[planeSize + i];
      }
      dst[x] = BlendOverWhite(r, g, b, a);
    }
  }
  return image;
}

}  // namespace kadrio::formats
