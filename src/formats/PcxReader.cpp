// ZSoft Paintbrush (PCX): a 128-byte header, then every row of every colour plane run-length
// coded as one stream, and for 256-colour pictures a palette after the data. Rows are decoded
// one at a time straight into the 24-bit picture, so the memory is the picture and the file.
#include <algorithm>
#include <array>
#include <vector>

#include "formats/FormatSupport.h"

namespace kadrio::formats {

namespace {

constexpr size_t kHeaderSize = 128;

struct Header {
  int64_t width = 0, height = 0;
  int bits = 0;     // per pixel in each plane
  int planes = 0;
  size_t bytesPerLine = 0;  // of one plane, padding included
  bool encoded = true;
};

Header ReadHeader(const ByteView& file) {
  if (file.size() < kHeaderSize || file.U8(0) != 0x0A) Fail("not a PCX file (no ZSoft header)");
  Header h;
  h.encoded = file.U8(2) == 1;
  h.bits = file.U8(3);
  const int xmin = file.U16LE(4), ymin = file.U16LE(6), xmax = file.U16LE(8), ymax = file.U16LE(10);
  h.planes = file.U8(65);
  h.bytesPerLine = file.U16LE(66);
  if (xmax < xmin || ymax < ymin) Fail("corrupt PCX header (the picture's corners are crossed)");
  h.width = int64_t(xmax) - xmin + 1;
  h.height = int64_t(ymax) - ymin + 1;
  const bool known = (h.planes == 1 && (h.bits == 1 || h.bits == 2 || h.bits == 4 || h.bits == 8)) ||
                     (h.bits == 1 && h.planes >= 2 && h.planes <= 4) || (h.bits == 8 && (h.planes == 3 || h.planes == 4));
  if (!known)
    Fail("unsupported PCX layout (" + std::to_string(h.planes) + " planes of " + std::to_string(h.bits) +
         " bits a pixel)");
  if (h.bytesPerLine * 8 < size_t(h.width) * size_t(h.bits))
    Fail("corrupt PCX header (" + std::to_string(h.bytesPerLine) + " bytes a row cannot hold " +
         std::to_string(h.width) + " pixels)");
  return h;
}

// A 256-colour picture keeps its colours after the data: a 12 byte, then 256 red-green-blue triples.
bool HasTailPalette(const Header& h, const ByteView& file) {
  return h.bits == 8 && h.planes == 1 && file.size() >= kHeaderSize + 769 && file.U8(file.size() - 769) == 12;
}

// The colours of an indexed picture: the 16 of the header, or for 256 colours the table after the
// data, grey when the file has none.
std::array<QRgb, 256> Palette(const Header& h, const ByteView& file) {
  std::array<QRgb, 256> colours;
  for (int i = 0; i < 256; ++i) colours[size_t(i)] = qRgb(i, i, i);
  if (h.bits == 8 && h.planes == 1) {
    if (HasTailPalette(h, file)) {
      const uint8_t* p = file.At(file.size() - 768, 768);
      for (size_t i = 0; i < 256; ++i) colours[i] = qRgb(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
    }
    return colours;
  }
  // A single plane of one bit is black and white, whatever the header's colours say: writers
  // leave them unset or arbitrary.
  if (h.bits == 1 && h.planes == 1) {
    colours[0] = qRgb(0, 0, 0);
    colours[1] = qRgb(255, 255, 255);
    return colours;
  }
  const uint8_t* p = file.At(16, 48);
  for (size_t i = 0; i < 16; ++i) colours[i] = qRgb(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
  return colours;
}

// The run-length stream: a byte with both top bits set repeats the next byte (its low six bits
// times); any other byte stands for itself. A run may go on into the next row.
class Runs {
 public:
  Runs(const uint8_t* data, const uint8_t* end, bool encoded) : p_(data), end_(end), encoded_(encoded) {}
  // Fills `row` (its whole size); false when the data ran out first (the rest is zero).
  bool Fill(uint8_t* row, size_t size) {
    size_t done = 0;
    while (done < size) {
      if (pending_ > 0) {
        const size_t n = std::min<size_t>(pending_, size - done);
        std::fill_n(row + done, n, value_);
        pending_ -= n;
        done += n;
        continue;
      }
      if (p_ >= end_) {
        std::fill(row + done, row + size, uint8_t(0));
        return false;
      }
      if (!encoded_) {
        const size_t n = std::min<size_t>(size_t(end_ - p_), size - done);
        std::copy_n(p_, n, row + done);
        p_ += n;
        done += n;
        continue;
      }
      const uint8_t b = *p_++;
      if ((b & 0xC0) != 0xC0) {
        row[done++] = b;
      } else {
        if (p_ >= end_) continue;  // a run cut off by the end of the file
        pending_ = b & 0x3F;
        value_ = *p_++;
      }
    }
    return true;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
  bool encoded_;
  size_t pending_ = 0;
  uint8_t value_ = 0;
};

void PutIndexed(const Header& h, const uint8_t* line, const std::array<QRgb, 256>& colours, uint8_t* dst) {
  const size_t width = size_t(h.width);
  if (h.planes == 1 && h.bits == 8) {
    for (size_t x = 0; x < width; ++x, dst += 3) {
      const QRgb c = colours[line[x]];
      dst[0] = uint8_t(qBlue(c));
      dst[1] = uint8_t(qGreen(c));
      dst[2] = uint8_t(qRed(c));
    }
    return;
  }
  const int bits = h.bits;
  const unsigned mask = (1u << bits) - 1;
  for (size_t x = 0; x < width; ++x, dst += 3) {
    // Plane p gives bit p of the index; within a plane pixels are packed from the high bits.
    unsigned index = 0;
    const size_t bit = x * size_t(bits);
    for (int p = 0; p < h.planes; ++p) {
      const uint8_t byte = line[size_t(p) * h.bytesPerLine + bit / 8];
      index |= (unsigned(byte) >> (8 - bits - bit % 8) & mask) << (p * bits);
    }
    const QRgb c = colours[index & 0xFF];
    dst[0] = uint8_t(qBlue(c));
    dst[1] = uint8_t(qGreen(c));
    dst[2] = uint8_t(qRed(c));
  }
}

void PutColour(const Header& h, const uint8_t* line, uint8_t* dst) {
  const size_t width = size_t(h.width), stride = h.bytesPerLine;
  const uint8_t *r = line, *g = line + stride, *b = line + 2 * stride;
  if (h.planes == 3) {
    for (size_t x = 0; x < width; ++x, dst += 3) {
      dst[0] = b[x];
      dst[1] = g[x];
      dst[2] = r[x];
    }
    return;
  }
  const uint8_t* a = line + 3 * stride;  // a fourth plane is straight alpha, composed over white
  for (size_t x = 0; x < width; ++x, dst += 3) {
    const QRgb c = BlendOverWhite(r[x], g[x], b[x], a[x]);
    dst[0] = uint8_t(qBlue(c));
    dst[1] = uint8_t(qGreen(c));
    dst[2] = uint8_t(qRed(c));
  }
}

}  // namespace

QImage ReadPcx(const QByteArray& bytes) {
  const ByteView file(bytes, "PCX");
  const Header h = ReadHeader(file);
  const size_t lineBytes = h.bytesPerLine * size_t(h.planes);
  // A two-byte run gives at most 63 bytes of a row.
  const uint64_t dataBytes = file.size() - kHeaderSize;
  CheckPictureSize(h.width, h.height);
  CheckDataCanFill(h.width, h.height,
                   dataBytes * (h.encoded ? 32 : 1) * 8 / std::max<uint64_t>(1, uint64_t(h.planes) * h.bits));
  const std::array<QRgb, 256> colours = Palette(h, file);
  QImage image = NewPicture(h.width, h.height, QImage::Format_BGR888);
  // The colours after the data are not part of the runs.
  const uint8_t* end = file.data() + file.size() - (HasTailPalette(h, file) ? 769 : 0);
  Runs runs(file.data() + kHeaderSize, end, h.encoded);
  std::vector<uint8_t> line(lineBytes);
  int y = 0;
  for (; y < image.height(); ++y) {
    const bool whole = runs.Fill(line.data(), lineBytes);
    if (!whole && y == 0) Fail("truncated PCX file (not one whole row of pixels)");
    if (!whole) break;
    uint8_t* dst = image.scanLine(y);
    if (h.bits == 8 && h.planes >= 3) PutColour(h, line.data(), dst);
    else PutIndexed(h, line.data(), colours, dst);
  }
  // A file cut short shows the rows it holds, white below them.
  FillWhite(image, y);
  return image;
}

}  // namespace kadrio::formats
