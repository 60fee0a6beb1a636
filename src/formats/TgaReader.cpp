// Truevision Targa: colour-mapped, true-colour and grey pictures, raw or
// run-length encoded (packets may run across rows), any corner of origin.
#include <utility>
#include <vector>

#include "formats/FormatSupport.h"

namespace kadrio::formats {

namespace {

// Widens 5-bit parts to 8 bits by repeating their top bits, so that 31 becomes 255 and 16 becomes
// 132. Bit 15 is read as opacity only if `alpha` is set; otherwise the colour is opaque.
QRgb From16(uint32_t v, bool alpha) {
  const int r = int((v >> 10) & 31), g = int((v >> 5) & 31), b = int(v & 31);
  return qRgba(r << 3 | r >> 2, g << 3 | g >> 2, b << 3 | b >> 2, alpha && !(v & 0x8000) ? 0 : 255);
}

}  // namespace

// Reads the header and palette, then decodes pixels in file order. `decodePixel` turns stored
// bytes into a colour and `store` finds its place in the picture, so the raw and run-length loops
// need to know nothing of pixel formats or of the corner of origin.
QImage ReadTga(const QByteArray& bytes) {
  const ByteView file(bytes, "Targa");
  const uint8_t idLength = file.U8(0), mapType = file.U8(1), type = file.U8(2);
  const uint32_t mapFirst = file.U16LE(3), mapLength = file.U16LE(5), mapBits = file.U8(7);
  const int64_t width = file.U16LE(12), height = file.U16LE(14);
  const uint32_t depth = file.U8(16), descriptor = file.U8(17);
  const uint32_t kind = type & 7;  // 1 colour-mapped, 2 true colour, 3 grey
  const bool rle = type & 8;
  // The mask allows only bits 0, 1 and 3, which together with the range of `kind` leaves types 1,
  // 2, 3, 9, 10 and 11.
  if (mapType > 1 || kind < 1 || kind > 3 || (type & ~0xbu)) Fail("not a Targa file (unknown picture type " +
                                                                  std::to_string(type) + ")");
  if (kind == 1 && (depth != 8 && depth != 16)) Fail("unsupported Targa colour-mapped depth (" + std::to_string(depth) + ")");
  if (kind == 2 && depth != 15 && depth != 16 && depth != 24 && depth != 32)
    Fail("unsupported Targa depth (" + std::to_string(depth) + " bits)");
  if (kind == 3 && depth != 8 && depth != 16) Fail("unsupported Targa grey depth (" + std::to_string(depth) + ")");
  if (width == 0 || height == 0) Fail("the Targa picture has no pixels (" + std::to_string(width) + " x " +
                                      std::to_string(height) + ")");
  CheckPictureSize(width, height);

  size_t pos = 18 + idLength;
  // The low four descriptor bits give the number of alpha bits. When they are zero, stored alpha
  // values are ignored and pixels are opaque.
  const bool alphaBits = (descriptor & 15) != 0;
  std::vector<QRgb> palette;
  // The palette is read whenever one is present, even for true-colour and grey pictures, because
  // the pixel data starts after it.
  if (mapType == 1) {
    const uint32_t entry = (mapBits + 7) / 8;
    if (entry < 2 || entry > 4) Fail("unsupported Targa palette entry size (" + std::to_string(mapBits) + " bits)");
    palette.resize(mapLength, qRgb(0, 0, 0));
    for (uint32_t i = 0; i < mapLength; ++i) {
      const uint8_t* p = file.At(pos + i * entry, entry);
      if (entry == 2) palette[i] = From16(uint32_t(p[0] | p[1] << 8), false);
      else if (entry == 3) palette[i] = qRgb(p[2], p[1], p[0]);
      else palette[i] = qRgba(p[2], p[1], p[0], alphaBits ? p[3] : 255);
    }
    pos += size_t(mapLength) * entry;
  }
  if (kind == 1 && mapType != 1) Fail("invalid Targa file (colour-mapped picture without a palette)");

  const uint32_t bytesPerPixel = (depth + 7) / 8;
  auto decodePixel = [&](const uint8_t* p) -> QRgb {
    switch (kind) {
      case 1: {
        const uint32_t index = bytesPerPixel == 1 ? p[0] : uint32_t(p[0] | p[1] << 8);
        // The palette holds entries from `mapFirst` on: with a first index of 16, pixel value 20
        // takes entry 4. Values outside the table show black.
        return index >= mapFirst && index - mapFirst < palette.size() ? palette[index - mapFirst] : qRgb(0, 0, 0);
      }
      case 3: return bytesPerPixel == 1 ? qRgb(p[0], p[0], p[0]) : qRgba(p[0], p[0], p[0], alphaBits ? p[1] : 255);
      default:
        if (bytesPerPixel == 2) return From16(uint32_t(p[0] | p[1] << 8), alphaBits);
        if (bytesPerPixel == 3) return qRgb(p[2], p[1], p[0]);
        return qRgba(p[2], p[1], p[0], alphaBits ? p[3] : 255);
    }
  };

  {
    // Densest packing: one run packet of 128 pixels in 1 + bytesPerPixel bytes.
    const uint64_t left = pos < file.size() ? uint64_t(file.size() - pos) : 0;
    const bool rle = kind >= 9;
    CheckDataCanFill(width, height, rle ? (left / (1 + bytesPerPixel) + 1) * 128 : left / bytesPerPixel + 1);
  }
  QImage image = NewPicture(width, height, QImage::Format_ARGB32);
  // Transparent white, so places that a short file never fills come out white.
  image.fill(qRgba(255, 255, 255, 0));
  const bool topDown = descriptor & 0x20, rightToLeft = descriptor & 0x10;
  const uint64_t total = uint64_t(width) * uint64_t(height);
  uint64_t n = 0;  // pixels decoded so far, in file order
  auto store = [&](QRgb c) {
    const int64_t r = int64_t(n / uint64_t(width)), c0 = int64_t(n % uint64_t(width));
    const int y = int(topDown ? r : height - 1 - r), x = int(rightToLeft ? width - 1 - c0 : c0);
    reinterpret_cast<QRgb*>(image.scanLine(y))[x] = c;
    ++n;
  };
  const size_t size = file.size();
  if (!rle) {
    // Stops at the first pixel that is not wholly in the file.
    while (n < total && pos + bytesPerPixel <= size) {
      store(decodePixel(file.data() + pos));
      pos += bytesPerPixel;
    }
  } else {
    while (n < total && pos < size) {
      const uint8_t header = file.data()[pos++];
      // The low 7 bits hold the count less one, so a packet covers 1 to 128 pixels: 0x82 repeats
      // one pixel 3 times, and 0x02 is followed by 3 separate pixels.
      const uint32_t count = (header & 0x7f) + 1u;
      if (header & 0x80) {
        if (pos + bytesPerPixel > size) break;
        const QRgb c = decodePixel(file.data() + pos);
        pos += bytesPerPixel;
        // A run reaching past the last pixel is cut off there.
        for (uint32_t k = 0; k < count && n < total; ++k) store(c);
      } else {
        for (uint32_t k = 0; k < count && n < total && pos + bytesPerPixel <= size; ++k) {
          store(decodePixel(file.data() + pos));
          pos += bytesPerPixel;
        }
      }
    }
  }
  if (n == 0) Fail("truncated Targa file (no pixel data)");
  // An alpha channel that is zero everywhere carries no meaning.
  bool anyAlpha = false;
  for (int y = 0; y < image.height() && !anyAlpha; ++y) {
    const QRgb* d = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(d[x]) != 0) { anyAlpha = true; break; }
  }
  // Alpha is forced to opaque only when all pixels were decoded; the colours themselves stay as
  // they are.
  if (!anyAlpha && n == total)
    for (int y = 0; y < image.height(); ++y) {
      QRgb* d = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) d[x] |= 0xff000000u;
    }
  return OverWhite(std::move(image));  // composed in place, not on a copy
}

}  // namespace kadrio::formats
