// Alias/Wavefront RLA and RPF: a 740-byte big-endian header, a table of where each row starts
// (rows stored bottom to top), and in each row every channel's samples run-length coded on
// their own: red, green and blue (or one grey channel), then the matte, composed over white.
// Each row is decoded straight into the 24-bit picture.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "formats/FormatSupport.h"

namespace kadrio::formats {

namespace {

constexpr size_t kHeaderSize = 740;

// One channel's runs: a count byte c >= 0 repeats the next byte c + 1 times; c < 0 is followed
// by -c bytes as they are. Fills at most `width` samples; what the data leaves is zero.
void Channel(const uint8_t* p, const uint8_t* end, uint8_t* out, size_t width) {
  size_t x = 0;
  while (p < end && x < width) {
    const int c = int8_t(*p++);
    if (c >= 0) {
      if (p >= end) break;
      const size_t n = std::min<size_t>(size_t(c) + 1, width - x);
      std::memset(out + x, *p++, n);
      x += n;
    } else {
      const size_t literal = std::min(size_t(-c), size_t(end - p));
      const size_t n = std::min(literal, width - x);
      std::memcpy(out + x, p, n);
      p += literal;
      x += n;
    }
  }
  std::memset(out + x, 0, width - x);
}

}  // namespace

QImage ReadRla(const QByteArray& bytes) {
  const ByteView file(bytes, "Alias/Wavefront");
  if (file.size() < kHeaderSize) Fail("not an Alias/Wavefront file (shorter than its header)");
  auto i16 = [&](size_t o) { return int(int16_t(file.U16BE(o))); };
  const int left = i16(8), right = i16(10), bottom = i16(12), top = i16(14);
  const int colours = i16(20), mattes = i16(22);
  const int colourBits = i16(658), matteBits = i16(662);
  if (right < left || top < bottom) Fail("corrupt Alias/Wavefront header (the picture's corners are crossed)");
  const int64_t width = int64_t(right) - left + 1, height = int64_t(top) - bottom + 1;
  if ((colours != 1 && colours != 3) || mattes < 0 || (colourBits != 8 && colourBits != 0) ||
      (mattes > 0 && matteBits != 8 && matteBits != 0))
    Fail("unsupported Alias/Wavefront layout (" + std::to_string(colours) + " colour channels of " +
         std::to_string(colourBits) + " bits, " + std::to_string(mattes) + " matte channels)");
  CheckPictureSize(width, height);
  if (!file.Has(kHeaderSize, size_t(height) * 4)) Fail("truncated Alias/Wavefront file (no table of rows)");
  // Each row holds a length for each channel, and a two-byte run gives at most 128 samples.
  CheckDataCanFill(width, height, uint64_t(file.size() - kHeaderSize) * 64);

  QImage image = NewPicture(width, height, QImage::Format_BGR888);
  const bool matte = mattes > 0;
  const int channels = colours + (matte ? 1 : 0);  // further mattes are not shown
  std::vector<uint8_t> planes(size_t(width) * 4);
  std::array<uint8_t*, 4> plane = {planes.data(), planes.data() + width, planes.data() + 2 * width,
                                   planes.data() + 3 * width};
  int64_t shown = 0;
  for (int64_t r = 0; r < height; ++r) {
    uint8_t* dst = image.scanLine(int(height - 1 - r));  // the first row stored is the bottom one
    size_t at = file.U32BE(kHeaderSize + size_t(r) * 4);
    bool whole = true;
    for (int c = 0; c < channels && whole; ++c) {
      whole = file.Has(at, 2) && file.Has(at + 2, file.U16BE(at));
      if (!whole) break;
      const size_t length = file.U16BE(at);
      Channel(file.data() + at + 2, file.data() + at + 2 + length, plane[size_t(c)], size_t(width));
      at += 2 + length;
    }
    if (!whole) {
      // A row the file does not hold shows white.
      std::memset(dst, 0xff, size_t(width) * 3);
      continue;
    }
    ++shown;
    const uint8_t *red = plane[0], *green = colours == 3 ? plane[1] : red, *blue = colours == 3 ? plane[2] : red;
    const uint8_t* alpha = matte ? plane[size_t(colours)] : nullptr;
    for (int64_t x = 0; x < width; ++x, dst += 3) {
      if (alpha) {
        const QRgb c = BlendOverWhite(red[x], green[x], blue[x], alpha[x]);
        dst[0] = uint8_t(qBlue(c));
        dst[1] = uint8_t(qGreen(c));
        dst[2] = uint8_t(qRed(c));
      } else {
        dst[0] = blue[x];
        dst[1] = green[x];
        dst[2] = red[x];
      }
    }
  }
  if (shown == 0) Fail("truncated Alias/Wavefront file (not one whole row of pixels)");
  return image;
}

}  // namespace kadrio::formats
