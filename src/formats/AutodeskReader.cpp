// Autodesk Animator pictures: the 8-bit .cel/.pic layout of Animator 1 (magic
// 0x9119: header, 6-bit palette, raw pixels) and the Animator Pro cel, a
// one-frame FLIC (magic 0xAF12) whose first frame is decoded.
#include <vector>

#include "formats/FormatSupport.h"

namespace kadrio::formats {

namespace {

// Chunk types inside a frame, except kFrameType, which marks the frame header itself.
enum : uint16_t {
  kDeltaFlc = 7, kColour256 = 4, kColour64 = 11, kDeltaFli = 12, kBlack = 13, kByteRun = 15, kCopy = 16,
  kFrameType = 0xf1fa
};

// Turns palette indices into an opaque picture. pixels must hold width * height bytes and palette
// all 256 entries, because neither index is checked here.
QImage FromIndices(const std::vector<uint8_t>& pixels, int64_t width, int64_t height, const QRgb* palette) {
  QImage image = NewOpaqueImage(width, height);
  for (int64_t y = 0; y < height; ++y) {
    QRgb* dst = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
    const uint8_t* src = pixels.data() + size_t(y) * size_t(width);
    for (int64_t x = 0; x < width; ++x) dst[x] = palette[src[x]];
  }
  return image;
}

// Layout: a 32-byte header, 768 bytes of palette, then one byte a pixel from offset 800, row after
// row without padding.
QImage ReadAnimator1(const ByteView& f) {
  const int64_t width = f.U16LE(2), height = f.U16LE(4);
  const uint32_t bits = f.U8(10), compression = f.U8(11);
  if (width == 0 || height == 0) Fail("the Autodesk picture has no pixels (" + std::to_string(width) + " x " +
                                      std::to_string(height) + ")");
  if (bits != 8 || compression != 0)
    Fail("unsupported Autodesk picture (" + std::to_string(bits) + " bits, compression " +
         std::to_string(compression) + ")");
  CheckPictureSize(width, height);
  QRgb palette[256];
  for (int i = 0; i < 256; ++i) {
    const uint8_t* p = f.At(32 + size_t(i) * 3, 3);
    // Stretches 6-bit levels to 8 bits: 63 gives 255 and 32 gives 129. Larger bytes are cut to 63
    // first, since 64 would give 259 and wrap round in qRgb.
    auto scale = [](uint8_t v) { return int(std::min<uint8_t>(v, 63)) * 255 / 63; };
    palette[i] = qRgb(scale(p[0]), scale(p[1]), scale(p[2]));
  }
  const size_t start = 32 + 768, count = size_t(width) * size_t(height);
  if (start >= f.size()) Fail("truncated Autodesk picture (no pixel data)");
  CheckDataCanFill(width, height, f.size() - start);  // one byte a pixel, uncompressed
  // Starting from zeros lets a short file show palette entry 0 where its pixels are missing; the
  // copy stops at whichever ends first, the file or the picture.
  std::vector<uint8_t> pixels(count, 0);
  std::memcpy(pixels.data(), f.data() + start, std::min(count, f.size() - start));
  return FromIndices(pixels, width, height, palette);
}

// Applies the chunks of the first frame in file order to an index buffer and a palette. Colours
// are looked up only at the end, so a palette chunk also affects pixels decoded before it.
QImage ReadFlicCel(const ByteView& f) {
  const int64_t width = f.U16LE(8), height = f.U16LE(10);
  const uint32_t depth = f.U16LE(12);
  if (width == 0 || height == 0) Fail("the Autodesk cel has no pixels (" + std::to_string(width) + " x " +
                                      std::to_string(height) + ")");
  // A depth of 0 is taken as 8 bits.
  if (depth != 8 && depth != 0) Fail("unsupported Autodesk cel depth (" + std::to_string(depth) + ")");
  if (f.U16LE(6) == 0) Fail("the Autodesk cel holds no frames");
  CheckPictureSize(width, height);
  const size_t count = size_t(width) * size_t(height);
  std::vector<uint8_t> pixels(count, 0);
  QRgb palette[256];
  // A grey ramp stands in for entries that no colour chunk sets.
  for (int i = 0; i < 256; ++i) palette[i] = qRgb(i, i, i);

  // The first frame: at the header's offset, or after any prefix chunks.
  size_t frame = f.U32LE(80);
  // The stored offset is used only if it lies past the 128-byte header and points at a real frame
  // header. Otherwise the chunks are walked from 128 by their sizes, 64 at most; a size under 6
  // ends the walk, as 0 would never move on.
  if (frame < 128 || !f.Has(frame, 16) || f.U16LE(frame + 4) != kFrameType) {
    frame = 128;
    for (int guard = 0; guard < 64 && f.Has(frame, 6) && f.U16LE(frame + 4) != kFrameType; ++guard) {
      const uint32_t size = f.U32LE(frame);
      if (size < 6) break;
      frame += size;
    }
  }
  if (!f.Has(frame, 16) || f.U16LE(frame + 4) != kFrameType) Fail("corrupt Autodesk cel (no frame found)");
  // The frame's own size is cut to the file. A size under 22 leaves no room for a chunk header, so
  // the picture stays all index 0.
  const size_t frameEnd = std::min(f.size(), frame + size_t(f.U32LE(frame)));
  const uint32_t chunks = f.U16LE(frame + 6);
  size_t pos = frame + 16;
  const uint8_t* d = f.data();
  for (uint32_t c = 0; c < chunks && pos + 6 <= frameEnd; ++c) {
    const size_t size = f.U32LE(pos);
    const uint16_t type = f.U16LE(pos + 4);
    // The loop condition guarantees the 6 header bytes, so i never starts beyond end, even when
    // the chunk states a smaller size. The decoders below rely on that.
    const size_t end = std::min(frameEnd, pos + std::max<size_t>(size, 6));
    size_t i = pos + 6;
    switch (type) {
      case kColour256:
      case kColour64: {
        if (i + 2 > end) break;
        const uint32_t packets = f.U16LE(i);
        i += 2;
        int index = 0;
        for (uint32_t p = 0; p < packets && i + 2 <= end; ++p) {
          // Each packet skips entries from where the last one stopped: skip 2, count 3 sets
          // entries 2 to 4, and a following skip of 1 continues at 6. A count of 0 means 256.
          // Index never goes down, so nothing is stored once it passes 255.
          index += d[i];
          int n = d[i + 1] ? d[i + 1] : 256;
          i += 2;
          for (; n > 0 && index < 256 && i + 3 <= end; --n, ++index, i += 3) {
            auto v = [&](uint8_t x) { return type == kColour64 ? int(std::min<uint8_t>(x, 63)) * 255 / 63 : int(x); };
            palette[index] = qRgb(v(d[i]), v(d[i + 1]), v(d[i + 2]));
          }
        }
        break;
      }
      case kBlack: std::fill(pixels.begin(), pixels.end(), 0); break;
      // A short chunk leaves the remaining pixels as they were.
      case kCopy: std::memcpy(pixels.data(), d + i, std::min(count, end - std::min(i, end))); break;
      // Rows are packed one by one until the width is reached. A positive count repeats the next
      // byte and a negative one copies that many: 3, 7, -2, 5, 9 gives 7 7 7 5 9.
      case kByteRun:
        for (int64_t y = 0; y < height && i < end; ++y) {
          uint8_t* row = pixels.data() + size_t(y) * size_t(width);
          ++i;  // packet count, unreliable in wide pictures
          int64_t x = 0;
          while (x < width && i < end) {
            const int8_t n = int8_t(d[i++]);
            if (n > 0) {
              if (i >= end) break;
              for (int k = 0; k < n && x < width; ++k) row[x++] = d[i];
              ++i;
            } else if (n < 0) {
              for (int k = 0; k < -n && x < width && i < end; ++k) row[x++] = d[i++];
            }
          }
        }
        break;
      // Changes a band of lines, starting at line y. The signs are the reverse of kByteRun:
      // positive copies bytes, negative repeats one. A line with no packets keeps its pixels.
      case kDeltaFli: {
        if (i + 4 > end) break;
        int64_t y = f.U16LE(i);
        const uint32_t lines = f.U16LE(i + 2);
        i += 4;
        for (uint32_t l = 0; l < lines && y < height && i < end; ++l, ++y) {
          uint8_t* row = pixels.data() + size_t(y) * size_t(width);
          const uint32_t packets = d[i++];
          int64_t x = 0;
          for (uint32_t p = 0; p < packets && i + 2 <= end; ++p) {
            x += d[i];
            const int8_t n = int8_t(d[i + 1]);
            i += 2;
            if (n > 0) {
              // x and i advance even past the right edge, where the pixel is dropped, so the next
              // packet is still read from the right place.
              for (int k = 0; k < n && i < end; ++k, ++x, ++i) if (x < width) row[x] = d[i];
            } else if (n < 0) {
              if (i >= end) break;
              for (int k = 0; k < -n; ++k, ++x) if (x < width) row[x] = d[i];
              ++i;
            }
          }
        }
        break;
      }
      // Like kDeltaFli, but packet data comes in pairs of pixels, and line skips are opcodes
      // between the lines. Skipped lines do not count towards lines.
      case kDeltaFlc: {
        if (i + 2 > end) break;
        const uint32_t lines = f.U16LE(i);
        i += 2;
        int64_t y = 0;
        for (uint32_t l = 0; l < lines && y < height && i + 2 <= end; ++l) {
          uint32_t packets = 0;
          // Opcode words before the packet count: skip lines, or set the last pixel.
          for (int guard = 0; guard < 65536 && i + 2 <= end; ++guard) {
            const uint16_t word = f.U16LE(i);
            i += 2;
            // The word is a negative 16-bit number of lines to skip: 0xfffe moves down 2.
            if ((word & 0xc000) == 0xc000) { y += 65536 - word; continue; }
            if ((word & 0xc000) == 0x8000) {
              // Pairs alone cannot end exactly on the last column of an odd width, so it has an
              // opcode of its own.
              if (y < height) pixels[size_t(y) * size_t(width) + size_t(width - 1)] = uint8_t(word & 0xff);
              continue;
            }
            packets = word;
            break;
          }
          // A skip may have carried y below the picture, so this must come before the row pointer
          // is formed.
          if (y >= height) break;
          uint8_t* row = pixels.data() + size_t(y) * size_t(width);
          int64_t x = 0;
          for (uint32_t p = 0; p < packets && i + 2 <= end; ++p) {
            x += d[i];
            const int8_t n = int8_t(d[i + 1]);
            i += 2;
            if (n > 0) {
              // n counts pairs while the skip above counts pixels. The two bounds checks are
              // separate because an odd width can cut a pair in half.
              for (int k = 0; k < n && i + 2 <= end; ++k, i += 2, x += 2) {
                if (x < width) row[x] = d[i];
                if (x + 1 < width) row[x + 1] = d[i + 1];
              }
            } else if (n < 0) {
              if (i + 2 > end) break;
              for (int k = 0; k < -n; ++k, x += 2) {
                if (x < width) row[x] = d[i];
                if (x + 1 < width) row[x + 1] = d[i + 1];
              }
              i += 2;
            }
          }
          ++y;
        }
        break;
      }
      default: break;  // postage stamps and unknown chunks
    }
    // A smaller size cannot step over the chunk's own header. Moving by the stated size rather
    // than by i keeps the next chunk in place when a decoder stops early.
    if (size < 6) break;
    pos += size;
  }
  return FromIndices(pixels, width, height, palette);
}

}  // namespace

// Tells the two layouts apart by their magic, at offset 0 for Animator 1 and at offset 4 for a
// FLIC. The size tests make sure the fixed header is there before its fields are read.
QImage ReadAutodesk(const QByteArray& bytes) {
  const ByteView f(bytes, "Autodesk picture");
  if (f.size() >= 32 && f.U16LE(0) == 0x9119) return ReadAnimator1(f);
  if (f.size() >= 128 && f.U16LE(4) == 0xaf12) return ReadFlicCel(f);
  Fail("not an Autodesk Animator picture (unknown signature)");
}

}  // namespace kadrio::formats
