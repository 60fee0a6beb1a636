// Windows bitmaps (with or without the file header), their RLE4/RLE8 and
// bit-field variants, and Windows icons. Every read is bounds-checked; rows
// missing from a truncated file stay white.
#include <QBuffer>
#include <algorithm>
#include <vector>

#include "formats/FormatSupport.h"

namespace kadrio::formats {

namespace {

// Values of the header's compression field. kAlphaBitFields must stay the largest, as DecodeDib
// refuses everything above it.
enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kJpeg = 4, kPng = 5, kAlphaBitFields = 6 };

// Extracts one colour channel from a pixel and scales it to 0..255. The mask 0x03e0 gives shift 5
// and max 31, so a channel value of 16 becomes (16 * 255 + 15) / 31 = 132.
struct Mask {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  explicit Mask(uint32_t m = 0) : mask(m) {
    // Without this return the loop below would never find a set bit to stop at.
    if (!m) return;
    while (!(m & 1)) { m >>= 1; ++shift; }
    max = m;  // contiguous masks are the rule; a gapped one still scales sensibly
  }
  uint32_t Get(uint32_t p) const {
    // An absent channel reads as 0; max is 0 then and must not be divided by.
    if (!mask) return 0;
    const uint64_t v = (p & mask) >> shift;
    return uint32_t(std::min<uint64_t>(255, (v * 255 + max / 2) / max));
  }
};

}  // namespace

// Decodes the bitmap whose info header is at info. A bitsOffset of 0 means the pixels follow the
// header, masks and palette; a bitsEnd of 0 means they may run to the end of the file. With
// iconMask the stored height covers the colour rows and the AND mask together. Unset pixels come
// back transparent, so the callers lay the result over white.
DibResult DecodeDib(const ByteView& file, size_t info, size_t bitsOffset, size_t bitsEnd, bool iconMask) {
  const uint32_t headerSize = file.U32LE(info);
  int64_t width, height;
  uint32_t bpp, compression = kRgb, colours = 0;
  bool core = false;
  // The 12-byte core header has 16-bit dimensions, no compression field and 3-byte palette
  // entries.
  if (headerSize == 12) {
    core = true;
    width = file.U16LE(info + 4);
    height = file.I16LE(info + 6);
    bpp = file.U16LE(info + 10);
  } else if (headerSize >= 40 && headerSize <= 1024) {
    width = file.I32LE(info + 4);
    height = file.I32LE(info + 8);
    bpp = file.U16LE(info + 14);
    compression = file.U32LE(info + 16);
    colours = file.U32LE(info + 32);
    // In a 64-byte header these two codes mean OS/2 encodings, not bit fields and JPEG.
    if (headerSize == 64 && compression >= 3 && compression <= 4)
      Fail("unsupported OS/2 bitmap compression (" + std::to_string(compression) + ")");
  } else {
    Fail("not a Windows bitmap (unknown header size " + std::to_string(headerSize) + ")");
  }
  const bool topDown = height < 0;
  // A negative height marks rows stored from the top down. In 64 bits even the lowest 32-bit value
  // can be negated.
  if (topDown) height = -height;
  // A 32-pixel icon states a height of 64.
  if (iconMask) height /= 2;
  if (width <= 0 || height <= 0)
    Fail("the bitmap has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")");
  if (topDown && (compression == kRle4 || compression == kRle8))
    Fail("invalid bitmap (a top-down bitmap cannot be run-length encoded)");

  // Colour masks: in the header from version 2 on, or right after a 40-byte header.
  size_t after = info + headerSize;
  uint32_t rMask = 0, gMask = 0, bMask = 0, aMask = 0;
  if (compression == kBitFields || compression == kAlphaBitFields) {
    size_t at = info + 40;
    // Only a 40-byte header has the masks outside itself, so only then do palette and pixels start
    // later: by 12 bytes for three masks, 16 with alpha.
    if (headerSize == 40) after += compression == kAlphaBitFields ? 16 : 12;
    rMask = file.U32LE(at);
    gMask = file.U32LE(at + 4);
    bMask = file.U32LE(at + 8);
    if (headerSize >= 56 || compression == kAlphaBitFields) aMask = file.U32LE(at + 12);
  } else if (!core && headerSize >= 56 && (bpp == 16 || bpp == 32)) {
    aMask = compression == kRgb && bpp == 32 ? file.U32LE(info + 52) : 0;
  }

  if (compression == kJpeg || compression == kPng) {
    // The pixels are a whole JPEG or PNG file.
    const size_t start = bitsOffset ? bitsOffset : after;
    const size_t end = std::min(bitsEnd ? bitsEnd : file.size(), file.size());
    if (start >= end) Fail("truncated bitmap file (no embedded picture)");
    const QByteArray inner(reinterpret_cast<const char*>(file.data() + start), qsizetype(end - start));
    DibResult r;
    r.image = compression == kJpeg ? ReadJpeg(inner) : ReadPng(inner);
    return r;
  }
  if (compression > kAlphaBitFields) Fail("unsupported bitmap compression (" + std::to_string(compression) + ")");
  if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    Fail("unsupported bitmap depth (" + std::to_string(bpp) + " bits a pixel)");
  if ((compression == kRle8 && bpp != 8) || (compression == kRle4 && bpp != 4))
    Fail("invalid bitmap (run-length encoding does not match the depth)");
  CheckPictureSize(width, height);

  // Palette.
  QRgb palette[256];
  // All 256 entries are set, so an index beyond the stored palette is valid and shows black.
  for (int i = 0; i < 256; ++i) palette[i] = qRgb(0, 0, 0);
  if (bpp <= 8) {
    // A colour count of 0, or one too large for the depth, means the full palette: 16 entries at 4
    // bits.
    const uint32_t wanted = colours && colours < (1u << bpp) ? colours : (1u << bpp);
    const size_t entry = core ? 3 : 4;
    for (uint32_t i = 0; i < wanted && file.Has(after + i * entry, 3); ++i) {
      const uint8_t* p = file.data() + after + i * entry;
      palette[i] = qRgb(p[2], p[1], p[0]);
    }
    // The pixels start after the stated number of entries, even if it is more than the depth can
    // use: a 4-bit bitmap stating 20 colours has 16 read and 20 skipped.
    after += size_t(colours && colours <= 256 ? colours : (1u << bpp)) * entry;
    // Two equal entries, as when the palette is missing, would make the picture one flat colour,
    // so index 1 becomes white.
    if (bpp == 1 && wanted == 2 && palette[0] == palette[1] && !iconMask) palette[1] = qRgb(255, 255, 255);
  }
  const size_t bits = bitsOffset ? bitsOffset : after;
  const size_t end = std::min(bitsEnd ? bitsEnd : file.size(), file.size());
  // Bytes of pixel data present, 0 if the offset lies past the end. The loops below check against
  // this before reading through src.
  const size_t available = bits < end ? end - bits : 0;
  const uint8_t* src = file.data() + std::min(bits, file.size());

  DibResult result;
  QImage image = NewPicture(width, height, QImage::Format_ARGB32);
  image.fill(qRgba(255, 255, 255, 0));  // undefined pixels are transparent, shown white
  auto row = [&](int64_t r) { return reinterpret_cast<QRgb*>(image.scanLine(int(topDown ? r : height - 1 - r))); };
  const int64_t w = width, h = height;

  if (compression == kRle8 || compression == kRle4) {
    int64_t x = 0, r = 0;
    size_t i = 0;
    const bool four = compression == kRle4;
    // Pixels outside the picture are dropped, but x still moves on; a run never wraps into the
    // next row.
    auto put = [&](uint32_t index) {
      if (x < w && r < h) row(r)[x] = palette[index & 0xff] | 0xff000000u;
      ++x;
    };
    while (i + 1 < available && r < h) {
      const uint8_t count = src[i], value = src[i + 1];
      i += 2;
      if (count) {
        // An RLE4 run alternates between the two halves of its byte: count 5 with value 0x12 gives
        // 1 2 1 2 1.
        for (int k = 0; k < count && x < w; ++k) put(four ? (k & 1 ? value & 15 : value >> 4) : value);
        continue;
      }
      if (value == 0) { x = 0; ++r; continue; }           // end of line
      if (value == 1) break;                                // end of bitmap
      if (value == 2) {                                     // delta
        if (i + 1 >= available) break;
        // The delta moves x to the right and r to later stored rows, which is upwards. The pixels
        // jumped over stay transparent.
        x += src[i];
        r += src[i + 1];
        i += 2;
        continue;
      }
      // Absolute run of `value` pixels, padded to a 16-bit boundary.
      const size_t bytes = four ? (value + 1) / 2 : value;
      if (i + bytes > available) break;
      for (int k = 0; k < value; ++k) put(four ? (k & 1 ? src[i + k / 2] & 15 : src[i + k / 2] >> 4) : src[i + k]);
      i += (bytes + 1) & ~size_t(1);
    }
  } else {
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 15 bytes, stored as 16.
    const uint64_t stride = ((uint64_t(w) * bpp + 31) / 32) * 4;
    // Uncompressed 16-bit pixels are 5-5-5 and 32-bit ones 8-8-8; otherwise the masks read from
    // the file apply.
    const Mask r16(compression == kRgb ? 0x7c00 : rMask), g16(compression == kRgb ? 0x03e0 : gMask),
        b16(compression == kRgb ? 0x001f : bMask);
    const Mask r32(compression == kRgb ? 0xff0000 : rMask), g32(compression == kRgb ? 0xff00 : gMask),
        b32(compression == kRgb ? 0xff : bMask);
    // A 32-bit icon without an alpha mask is taken to keep alpha in the top byte. If that proves
    // to be zero throughout, the AND mask decides instead.
    const bool useAlpha = aMask != 0 || (iconMask && bpp == 32);
    const Mask alpha(iconMask && bpp == 32 && !aMask ? 0xff000000u : aMask);
    bool anyAlpha = false;
    for (int64_t r = 0; r < h; ++r) {
      if (uint64_t(r + 1) * stride > available) break;  // truncated: the rest stays white
      const uint8_t* p = src + r * stride;
      QRgb* dst = row(r);
      for (int64_t x = 0; x < w; ++x) {
        switch (bpp) {
          // The leftmost pixel sits in the highest bits: at 1 bit, x = 3 needs a shift of 4; at 2
          // bits, x = 1 also needs 4.
          case 1: dst[x] = palette[(p[x >> 3] >> (7 - (x & 7))) & 1]; break;
          case 2: dst[x] = palette[(p[x >> 2] >> (6 - 2 * (x & 3))) & 3]; break;
          case 4: dst[x] = palette[(p[x >> 1] >> (x & 1 ? 0 : 4)) & 15]; break;
          case 8: dst[x] = palette[p[x]]; break;
          case 16: {
            const uint32_t v = uint32_t(p[2 * x] | p[2 * x + 1] << 8);
            dst[x] = qRgba(int(r16.Get(v)), int(g16.Get(v)), int(b16.Get(v)), useAlpha ? int(alpha.Get(v)) : 255);
            break;
          }
          case 24: dst[x] = qRgb(p[3 * x + 2], p[3 * x + 1], p[3 * x]); break;
          case 32: {
            // Each byte is widened to unsigned before shifting, so the top one cannot run into a
            // sign bit.
            const uint32_t v = uint32_t(p[4 * x]) | uint32_t(p[4 * x + 1]) << 8 | uint32_t(p[4 * x + 2]) << 16 |
                               uint32_t(p[4 * x + 3]) << 24;
            dst[x] = qRgba(int(r32.Get(v)), int(g32.Get(v)), int(b32.Get(v)), useAlpha ? int(alpha.Get(v)) : 255);
            break;
          }
        }
        if (useAlpha && qAlpha(dst[x])) anyAlpha = true;
      }
    }
    // Many writers leave the alpha bytes all zero: then they mean nothing.
    if (useAlpha && !anyAlpha)
      for (int y = 0; y < image.height(); ++y) {
        QRgb* d = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) d[x] |= 0xff000000u;
      }
    result.hasAlpha = useAlpha && anyAlpha;
    if (iconMask && !result.hasAlpha) {
      // The AND mask follows the colour bits: a set bit is a transparent pixel.
      const uint64_t maskStride = ((uint64_t(w) + 31) / 32) * 4;
      // The mask begins after all h colour rows. If the file ends early, the remaining rows keep
      // the transparency they already have.
      const uint64_t maskStart = stride * uint64_t(h);
      for (int64_t r = 0; r < h; ++r) {
        if (maskStart + uint64_t(r + 1) * maskStride > available) break;
        const uint8_t* m = src + maskStart + r * maskStride;
        QRgb* dst = row(r);
        for (int64_t x = 0; x < w; ++x)
          if ((m[x >> 3] >> (7 - (x & 7))) & 1) dst[x] = qRgba(255, 255, 255, 0);
      }
      result.hasAlpha = true;
    }
  }
  result.image = image;
  return result;
}

// Accepts a bitmap file, whose info header follows the 14-byte file header, or a bare info header
// at offset 0.
QImage ReadBmp(const QByteArray& bytes) {
  const ByteView file(bytes, "bitmap");
  if (file.size() >= 2 && file.U8(0) == 'B' && file.U8(1) == 'M') {
    const uint32_t offset = file.U32LE(10);
    // A pixel offset below 26, the file header plus the smallest info header, cannot be right.
    // Passing 0 makes DecodeDib work out the position itself.
    return OverWhite(DecodeDib(file, 14, offset >= 14 + 12 ? offset : 0, 0).image);
  }
  // A packed DIB (clipboard format): the info header comes first.
  const uint32_t header = file.size() >= 4 ? file.U32LE(0) : 0;
  if (header == 12 || header == 40 || header == 52 || header == 56 || header == 64 || header == 108 ||
      header == 124)
    return OverWhite(DecodeDib(file, 0, 0, 0).image);
  Fail("not a Windows bitmap (no BM signature or bitmap header)");
}

// Picks one picture from the directory and decodes it as a PNG file or as a bitmap without a file
// header, whichever its first bytes show.
QImage ReadIco(const QByteArray& bytes) {
  const ByteView file(bytes, "icon");
  if (file.U16LE(0) != 0 || (file.U16LE(2) != 1 && file.U16LE(2) != 2))
    Fail("not a Windows icon (bad directory header)");
  const int count = file.U16LE(4);
  if (count == 0) Fail("the icon file holds no pictures");
  // The largest picture, and of equal sizes the deepest.
  int best = -1;
  int64_t bestArea = -1, bestDepth = -1;
  for (int i = 0; i < count; ++i) {
    const size_t e = 6 + size_t(i) * 16;
    // A directory cut short still offers the entries that are complete.
    if (!file.Has(e, 16)) break;
    // A size byte cannot hold 256, so 0 stands for it.
    const int64_t w = file.U8(e) ? file.U8(e) : 256, h = file.U8(e + 1) ? file.U8(e + 1) : 256;
    const int64_t depth = file.U16LE(e + 6);
    // Strict comparisons keep the first of several equally good entries.
    if (w * h > bestArea || (w * h == bestArea && depth > bestDepth)) {
      best = i;
      bestArea = w * h;
      bestDepth = depth;
    }
  }
  if (best < 0) Fail("truncated icon file");
  const size_t e = 6 + size_t(best) * 16;
  const size_t length = file.U32LE(e + 8), offset = file.U32LE(e + 12);
  // Eight bytes are needed for the signature comparison below.
  if (!file.Has(offset, 8)) Fail("truncated icon file");
  // The stated length is cut to the file size before the addition, so a huge value cannot push end
  // past the file.
  const size_t end = std::min(file.size(), offset + std::min(length, file.size()));
  static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  if (std::memcmp(file.data() + offset, kPngSignature, 8) == 0)
    return ReadPng(QByteArray(reinterpret_cast<const char*>(file.data() + offset), qsizetype(end - offset)));
  return OverWhite(DecodeDib(file, offset, 0, end, true).image);
}

}  // namespace kadrio::formats
