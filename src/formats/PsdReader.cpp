// Photoshop (.psd, .pdd, and large-document .psb layout): the merged picture
// that the file keeps after its layers, in any of the usual colour modes.
#include <cmath>
#include <vector>

#include "formats/FormatSupport.h"

namespace kadrio::formats {

namespace {

// Values of the header's mode field. ReadPsd turns each into a number of colour planes, `base`,
// and into a way of building pixels. A new mode has to be added to both switches: the first one
// fails on a value it does not list, and the second treats such a value as grey.
enum Mode { kBitmap = 0, kGrey = 1, kIndexed = 2, kRgb = 3, kCmyk = 4, kMultichannel = 7, kDuotone = 8, kLab = 9 };

// Reduces one stored sample to 8 bits. Depth 1 must not come here, as it would drop into the float
// branch and read four bytes; ReadPsd picks bitmap pixels out of the plane itself.
uint8_t ToByte(const uint8_t* p, uint32_t depth) {
  if (depth == 8) return p[0];
  if (depth == 16) return p[0];  // high byte of a big-endian sample
  // 32-bit: big-endian IEEE float, 0..1.
  const uint32_t bits = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  float f;
  std::memcpy(&f, &bits, 4);
  // Written as a negated test so that NaN, which fails every ordered comparison, gives 0 like zero
  // and negative values do. A sample of 0.5 gives lround(127.5) = 128.
  if (!(f > 0)) return 0;
  if (f >= 1) return 255;
  return uint8_t(std::lround(f * 255));
}

// Lab (8-bit encoding) to sRGB.
QRgb LabToRgb(uint8_t l8, uint8_t a8, uint8_t b8) {
  // L spans 0 to 100, while A and B are centred on byte 128. The bytes 255, 128, 128 give fx = fy
  // = fz = 1, so X, Y and Z equal the white point and the result is white.
  const double L = l8 * 100.0 / 255, A = a8 - 128.0, B = b8 - 128.0;
  const double fy = (L + 16) / 116, fx = fy + A / 500, fz = fy - B / 200;
  auto inv = [](double t) { return t > 6.0 / 29 ? t * t * t : 3 * (6.0 / 29) * (6.0 / 29) * (t - 4.0 / 29); };
  const double X = 0.95047 * inv(fx), Y = inv(fy), Z = 1.08883 * inv(fz);
  double rgb[3] = {3.2406 * X - 1.5372 * Y - 0.4986 * Z, -0.9689 * X + 1.8758 * Y + 0.0415 * Z,
                   0.0557 * X - 0.2040 * Y + 1.0570 * Z};
  int out[3];
  for (int i = 0; i < 3; ++i) {
    double c = rgb[i] <= 0.0031308 ? 12.92 * rgb[i] : 1.055 * std::pow(std::max(rgb[i], 0.0), 1 / 2.4) - 0.055;
    // Lab reaches colours that sRGB cannot hold, which come out below 0 or above 1. They are
    // clamped first because qRgb keeps only the low 8 bits of each value.
    out[i] = int(std::lround(std::clamp(c, 0.0, 1.0) * 255));
  }
  return qRgb(out[0], out[1], out[2]);
}

}  // namespace

// Walks the sections in file order, since each one's position follows from the length of the one
// before: colour mode data, image resources, layers, then the merged picture. The planes are
// unpacked completely before the pixel loop, because a pixel's samples lie in separate planes.
QImage ReadPsd(const QByteArray& bytes) {
  const ByteView file(bytes, "Photoshop");
  if (file.size() < 26 || std::memcmp(file.data(), "8BPS", 4) != 0) Fail("not a Photoshop file (bad signature)");
  const uint32_t version = file.U16BE(4);
  if (version != 1 && version != 2) Fail("unsupported Photoshop file version (" + std::to_string(version) + ")");
  const bool large = version == 2;
  const uint32_t channels = file.U16BE(12);
  const int64_t height = file.U32BE(14), width = file.U32BE(18);
  const uint32_t depth = file.U16BE(22), mode = file.U16BE(24);
  if (channels < 1 || channels > 56) Fail("invalid Photoshop channel count (" + std::to_string(channels) + ")");
  if (depth != 1 && depth != 8 && depth != 16 && depth != 32)
    Fail("unsupported Photoshop depth (" + std::to_string(depth) + " bits)");
  if ((mode == kBitmap) != (depth == 1)) Fail("invalid Photoshop file (bitmap mode needs 1-bit depth)");
  uint32_t base;
  switch (mode) {
    case kBitmap: case kGrey: case kIndexed: case kDuotone: case kMultichannel: base = 1; break;
    case kRgb: case kLab: base = 3; break;
    case kCmyk: base = 4; break;
    default: Fail("unsupported Photoshop colour mode (" + std::to_string(mode) + ")");
  }
  if (channels < base) Fail("invalid Photoshop file (too few channels for its colour mode)");
  CheckPictureSize(width, height);
  // One plane beyond the colour planes is kept as possible transparency. An RGB file with 6
  // channels therefore unpacks 4 of them.
  const uint32_t used = std::min(channels, base + 1);
  // The channel planes are held at their stored depth next to the picture.
  CheckPictureSize(width, height, int(4 + used * std::max<uint32_t>(1, depth / 8)));

  size_t pos = 26;
  const uint32_t modeLength = file.U32BE(pos);
  const size_t modeData = pos + 4;
  pos = modeData + modeLength;
  QRgb palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = qRgb(i, i, i);
  // The table is planar: 256 reds, then 256 greens, then 256 blues. With fewer than 768 bytes the
  // grey ramp set above stays in use.
  if (mode == kIndexed && modeLength >= 768)
    for (int i = 0; i < 256; ++i)
      palette[i] = qRgb(file.U8(modeData + i), file.U8(modeData + 256 + i), file.U8(modeData + 512 + i));
  pos += 4 + size_t(file.U32BE(pos));  // image resources
  // Layer and mask information; a negative layer count means the merged
  // picture's first extra channel is its transparency.
  const uint64_t layerLength = large ? (uint64_t(file.U32BE(pos)) << 32 | file.U32BE(pos + 4)) : file.U32BE(pos);
  const size_t layerStart = pos + (large ? 8 : 4);
  bool mergedAlpha = false;
  // The layer count comes after an inner length of 4 bytes, or 8 in the large layout, so the
  // section must hold 6 or 10 bytes before the count can be read.
  if (layerLength >= (large ? 10u : 6u)) {
    const int16_t layers = int16_t(file.U16BE(layerStart + (large ? 8 : 4)));
    mergedAlpha = layers < 0;
  }
  // Tested before the addition below, where a huge 64-bit length could wrap the position round.
  if (layerLength > file.size()) Fail("truncated Photoshop file");
  pos = layerStart + size_t(layerLength);
  // In RGB, grey and CMYK an extra channel counts as transparency whatever the layer count says;
  // indexed and bitmap pictures have none. The remaining modes go by the layer count alone.
  if (mode == kRgb || mode == kGrey || mode == kCmyk) mergedAlpha = mergedAlpha || channels > base;
  if (mode == kIndexed || mode == kBitmap) mergedAlpha = false;

  const uint32_t compression = file.U16BE(pos);
  pos += 2;
  if (compression > 1) Fail("unsupported Photoshop compression (" + std::to_string(compression) + ")");
  const uint64_t rowBytes = (uint64_t(width) * depth + 7) / 8;
  const size_t planeSize = size_t(rowBytes) * size_t(height);
  std::vector<uint8_t> planes(planeSize * used, 0);
  std::vector<uint8_t> rowsDone(size_t(height) * used, 0);
  const size_t size = file.size();
  if (compression == 0) {
    for (uint32_t c = 0; c < used; ++c)
      for (int64_t y = 0; y < height; ++y) {
        const uint64_t at = pos + (uint64_t(c) * uint64_t(height) + uint64_t(y)) * rowBytes;
        // Rows lie plane after plane, so once one does not fit, no later row of this plane does
        // either. Those rows stay zero.
        if (at + rowBytes > size) break;
        std::memcpy(planes.data() + c * planeSize + size_t(y) * rowBytes, file.data() + at, size_t(rowBytes));
        rowsDone[c * size_t(height) + size_t(y)] = 1;
      }
  } else {
    const size_t countSize = large ? 4 : 2;
    // The table has an entry for each row of all stored channels, including those not unpacked, so
    // the row data starts after `channels` times `height` entries and not after `used` times
    // `height`.
    const uint64_t countBytes = uint64_t(channels) * uint64_t(height) * countSize;
    uint64_t at = pos + countBytes;
    for (uint32_t c = 0; c < used; ++c)
      for (int64_t y = 0; y < height; ++y) {
        const size_t entry = pos + (size_t(c) * size_t(height) + size_t(y)) * countSize;
        if (!file.Has(entry, countSize)) break;
        const uint64_t length = large ? file.U32BE(entry) : file.U16BE(entry);
        const uint64_t end = std::min<uint64_t>(at + length, size);
        uint8_t* dst = planes.data() + c * planeSize + size_t(y) * rowBytes;
        uint64_t i = at, x = 0;
        while (i < end && x < rowBytes) {
          // A signed count byte: 2 copies the next 3 bytes, -2 repeats the next byte 3 times, and
          // -128 does nothing.
          const int8_t n = int8_t(file.data()[i++]);
          if (n >= 0) {
            for (int k = 0; k <= n && i < end && x < rowBytes; ++k) dst[x++] = file.data()[i++];
          } else if (n != -128) {
            if (i >= end) break;
            const uint8_t v = file.data()[i++];
            for (int k = 0; k < 1 - n && x < rowBytes; ++k) dst[x++] = v;
          }
        }
        rowsDone[c * size_t(height) + size_t(y)] = x > 0;
        // The next row is found from the table's length, not from where unpacking stopped, so a
        // damaged row does not shift the ones after it.
        at += length;
      }
  }
  bool any = false;
  for (uint8_t d : rowsDone) any = any || d;
  if (!any) Fail("truncated Photoshop file (no picture data)");

  QImage image = NewOpaqueImage(width, height);
  const uint32_t step = depth == 1 ? 0 : depth / 8;
  for (int64_t y = 0; y < height; ++y) {
    QRgb* dst = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
    const size_t row = size_t(y) * size_t(rowBytes);
    auto sample = [&](uint32_t c, int64_t x) { return ToByte(planes.data() + c * planeSize + row + size_t(x) * step, depth); };
    for (int64_t x = 0; x < width; ++x) {
      QRgb c;
      switch (mode) {
        case kBitmap: {
          // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
          const uint8_t bit = (planes[row + size_t(x / 8)] >> (7 - x % 8)) & 1;
          c = bit ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
          break;
        }
        case kIndexed: c = palette[sample(0, x)]; break;
        case kRgb: c = qRgb(sample(0, x), sample(1, x), sample(2, x)); break;
        case kCmyk: {
          // Photoshop stores CMYK with 255 meaning no ink.
          const int k = sample(3, x);
          // Black scales the other three: a sample of 200 with k = 128 gives 200 * 128 / 255 =
          // 100, and k = 0 gives black whatever the rest hold.
          c = qRgb(sample(0, x) * k / 255, sample(1, x) * k / 255, sample(2, x) * k / 255);
          break;
        }
        case kLab: c = LabToRgb(sample(0, x), sample(1, x), sample(2, x)); break;
        default: { const int v = sample(0, x); c = qRgb(v, v, v); }
      }
      const uint32_t a = mergedAlpha && used > base ? sample(base, x) : 255;
      dst[x] = BlendOverWhite(uint32_t(qRed(c)), uint32_t(qGreen(c)), uint32_t(qBlue(c)), a);
    }
  }
  return image;
}

}  // namespace kadrio::formats
