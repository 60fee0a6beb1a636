// Paint Shop Pro pictures (file format versions 3 and later): the raster
// layers are decoded and laid over a white canvas with their opacity and
// transparency masks, which gives the picture the program showed.
#include <zlib.h>

#include <algorithm>
#include <vector>

#include "formats/FormatSupport.h"

namespace kadrio::formats {

namespace {

// Block ids that ReadPsp acts on; blocks with other ids are passed over. Image and colour blocks
// are looked for at the top level, layer blocks inside a layer start block, and channel blocks
// inside a layer block.
constexpr uint16_t kImageBlock = 0, kColourBlock = 2, kLayerStartBlock = 3, kLayerBlock = 4, kChannelBlock = 5;

struct Block {
  uint16_t id;
  size_t info;      // start of the block's own data (its first chunk)
  size_t infoEnd;   // end of the first chunk (version 3) or of the block
  size_t end;       // end of the whole block
};

// The blocks between `from` and `to`, in order.
std::vector<Block> Blocks(const ByteView& f, size_t from, size_t to, int major) {
  // Lists one nesting level only; ReadPsp calls this again with a block's own bounds to reach its
  // children. The walk ends quietly at the first place without the block mark, so damage costs the
  // blocks after it but keeps those already found.
  std::vector<Block> blocks;
  size_t pos = from;
  while (pos + 10 <= to && blocks.size() < 10000) {
    if (std::memcmp(f.At(pos, 4), "~BK\0", 4) != 0) break;
    Block b;
    b.id = f.U16LE(pos + 4);
    if (major <= 3) {
      // Version 3 headers take 14 bytes and give the first chunk's length as well as the total;
      // later ones take 10 bytes and give only the total.
      const size_t initial = f.U32LE(pos + 6), total = f.U32LE(pos + 10);
      b.info = pos + 14;
      b.end = std::min(to, b.info + std::min(total, to));
      b.infoEnd = std::min(b.end, b.info + initial);
    } else {
      const size_t total = f.U32LE(pos + 6);
      b.info = pos + 10;
      // The total is limited to `to` before it is added, so the sum cannot wrap where size_t has
      // 32 bits, and the end is then limited again so that a child never reaches past its parent.
      b.end = std::min(to, b.info + std::min(total, to));
      b.infoEnd = b.end;
    }
    blocks.push_back(b);
    if (b.end <= pos) break;
    pos = b.end;
  }
  return blocks;
}

struct Attributes {
  int64_t width = 0, height = 0;
  uint16_t compression = 0, depth = 0;
  bool grey = false;
};

// Channel data, decompressed to `expected` bytes (what is missing stays zero).
std::vector<uint8_t> Decompress(const ByteView& f, size_t at, size_t length, size_t expected, uint16_t compression) {
  std::vector<uint8_t> out(expected, 0);
  // A start beyond the file's end leaves a length of 0 and a source pointer at the end, so such a
  // channel comes out as zeros.
  length = std::min(length, f.size() - std::min(at, f.size()));
  const uint8_t* src = f.data() + std::min(at, f.size());
  if (compression == 0) {
    std::memcpy(out.data(), src, std::min(length, expected));
  } else if (compression == 1) {
    size_t i = 0, o = 0;
    while (i < length && o < expected) {
      const uint8_t n = src[i++];
      // Counts above 128 are runs and the others are literals: 131 repeats the next byte 3 times,
      // while 3 copies the next 3 bytes.
      if (n > 128) {
        if (i >= length) break;
        const uint8_t v = src[i++];
        for (int k = 0; k < n - 128 && o < expected; ++k) out[o++] = v;
      } else {
        for (int k = 0; k < n && i < length && o < expected; ++k) out[o++] = src[i++];
      }
    }
  } else if (compression == 2) {
    uLongf got = uLongf(expected);
    const int rc = uncompress(out.data(), &got, src, uLong(length));
    // A short or damaged stream is accepted, which keeps the bytes inflated before the fault and
    // leaves the rest zero.
    if (rc != Z_OK && rc != Z_BUF_ERROR && rc != Z_DATA_ERROR) Fail("corrupt Paint Shop Pro data (bad LZ77 stream)");
  } else {
    Fail("unsupported Paint Shop Pro compression (" + std::to_string(compression) + ")");
  }
  return out;
}

}  // namespace

// Takes two passes over the top-level blocks. The first gathers the size, compression, depth and
// palette, which the second needs to unpack the layers and to draw them in file order, each over
// the result of those before it.
QImage ReadPsp(const QByteArray& bytes) {
  const ByteView f(bytes, "Paint Shop Pro");
  static const char kSignature[] = "Paint Shop Pro Image File\n\x1a";
  if (f.size() < 36 || std::memcmp(f.data(), kSignature, sizeof kSignature - 1) != 0)
    Fail("not a Paint Shop Pro file (bad signature)");
  const int major = f.U16LE(32);
  if (major < 3 || major > 20) Fail("unsupported Paint Shop Pro file version (" + std::to_string(major) + ")");
  const size_t chunkPrefix = major >= 4 ? 4 : 0;  // later versions size each chunk

  Attributes attr;
  std::vector<QRgb> palette;
  const std::vector<Block> top = Blocks(f, 36, f.size(), major);
  for (const Block& b : top) {
    if (b.id == kImageBlock) {
      const size_t p = b.info + chunkPrefix;
      attr.width = f.I32LE(p);
      attr.height = f.I32LE(p + 4);
      attr.compression = f.U16LE(p + 17);
      attr.depth = f.U16LE(p + 19);
      attr.grey = f.U8(p + 27) != 0;
    } else if (b.id == kColourBlock) {
      const size_t p = b.info + chunkPrefix;
      const uint32_t count = std::min<uint32_t>(f.U32LE(p), 256);
      for (uint32_t i = 0; i < count && f.Has(p + 4 + i * 4, 4); ++i) {
        const uint8_t* c = f.data() + p + 4 + i * 4;
        // Entries are four bytes, stored blue, green, red; the fourth is not used.
        palette.push_back(qRgb(c[2], c[1], c[0]));
      }
    }
  }
  if (attr.width <= 0 || attr.height <= 0) Fail("invalid Paint Shop Pro file (no picture size)");
  if (attr.depth != 1 && attr.depth != 4 && attr.depth != 8 && attr.depth != 24)
    Fail("unsupported Paint Shop Pro depth (" + std::to_string(attr.depth) + " bits)");
  QImage canvas = NewOpaqueImage(attr.width, attr.height);
  // Filled up to 256 entries so that any 8-bit index is valid. Without a colour block this gives a
  // plain grey ramp, and after a 16-colour palette entries 16 to 255 are greys.
  for (int i = int(palette.size()); i < 256; ++i) palette.push_back(qRgb(i, i, i));

  bool drewLayer = false;
  for (const Block& bank : top) {
    if (bank.id != kLayerStartBlock) continue;
    for (const Block& layer : Blocks(f, bank.info, bank.end, major)) {
      if (layer.id != kLayerBlock) continue;
      // Layer information: name, type, rectangles, opacity, visibility.
      size_t p = layer.info + chunkPrefix;
      // The name before the type byte has a fixed 256 bytes in version 3 and a two-byte length in
      // front of it later. All the offsets below count from the type byte.
      if (major <= 3) p += 256;
      else p += 2 + f.U16LE(p);
      const uint8_t type = f.U8(p);
      const int64_t left = f.I32LE(p + 17), topEdge = f.I32LE(p + 21), right = f.I32LE(p + 25),
                    bottom = f.I32LE(p + 29);
      const uint32_t opacity = f.U8(p + 33);
      const bool visible = f.U8(p + 35) != 0;
      // Version 3 numbers a plain raster layer 0; later versions number raster layers 1 and 2.
      const bool raster = major <= 3 ? type <= 2 : (type == 1 || type == 2);
      // The right and bottom edges are exclusive, so equal edges mean an empty layer. Passing this
      // test also keeps `h` above zero for the division that finds the row length.
      if (!visible || !raster || right <= left || bottom <= topEdge) continue;
      const int64_t w = right - left, h = bottom - topEdge;
      CheckPictureSize(w, h, 8);  // up to four channels held next to the canvas
      // The layer's channel blocks follow its information (and, later, a bitmap-count chunk).
      size_t from = layer.infoEnd;
      if (major >= 4) {
        // A chunk's size counts its own four bytes, so adding it to the chunk's start gives the
        // next chunk.
        const size_t infoChunk = layer.info + f.U32LE(layer.info);
        from = infoChunk + f.U32LE(infoChunk);  // skip the bitmap-count chunk
      }
      std::vector<uint8_t> channel[4];  // composite/index, red, green, blue
      std::vector<uint8_t> mask;
      // Each channel keeps its own row length: a file may give the channels different ones.
      size_t stride[4] = {}, maskStride = 0;
      for (const Block& c : Blocks(f, from, layer.end, major)) {
        if (c.id != kChannelBlock) continue;
        const size_t q = c.info + chunkPrefix;
        const size_t packed = f.U32LE(q), unpacked = f.U32LE(q + 4);
        const uint16_t bitmapType = f.U16LE(q + 8), channelType = f.U16LE(q + 10);
        const size_t data = major <= 3 ? c.infoEnd : c.info + f.U32LE(c.info);
        // Only the composite channel of the picture bitmap is packed at the picture's depth;
        // colour and mask channels take 8 bits a pixel.
        const uint64_t rowBits = bitmapType == 0 && channelType == 0 ? uint64_t(w) * attr.depth : uint64_t(w) * 8;
        const size_t minimumStride = size_t((rowBits + 7) / 8);
        size_t s = unpacked / size_t(h);
        // The row length implied by the unpacked size is believed only within 4 bytes above the
        // minimum; otherwise the minimum is rounded up to a multiple of 4. For 10 pixels of 4 bits
        // the minimum is 5, so 5 to 9 are accepted and anything else becomes 8. A row is thus
        // never shorter than its pixels need.
        if (s < minimumStride || s > minimumStride + 4) s = (minimumStride + 3) & ~size_t(3);
        if (bitmapType == 0 && channelType <= 3) {
          channel[channelType] = Decompress(f, data, packed, s * size_t(h), attr.compression);
          stride[channelType] = s;
        } else if (bitmapType == 1) {
          mask = Decompress(f, data, packed, s * size_t(h), attr.compression);
          maskStride = s;
        }
      }
      // Direct colour needs all three planes; otherwise the composite plane is read as palette
      // indexes. A layer with neither is left out and does not count as drawn.
      const bool rgb = !channel[1].empty() && !channel[2].empty() && !channel[3].empty();
      if (!rgb && channel[0].empty()) continue;
      for (int64_t y = 0; y < h; ++y) {
        const int64_t cy = topEdge + y;
        // A layer may extend past the canvas or start at negative coordinates, so rows and columns
        // outside are dropped one by one.
        if (cy < 0 || cy >= attr.height) continue;
        QRgb* dst = reinterpret_cast<QRgb*>(canvas.scanLine(int(cy)));
        for (int64_t x = 0; x < w; ++x) {
          const int64_t cx = left + x;
          if (cx < 0 || cx >= attr.width) continue;
          QRgb c;
          if (rgb) {
            c = qRgb(channel[1][size_t(y) * stride[1] + size_t(x)], channel[2][size_t(y) * stride[2] + size_t(x)],
                     channel[3][size_t(y) * stride[3] + size_t(x)]);
          } else {
            const size_t i = size_t(y) * stride[0];
            uint32_t index;
            if (attr.depth == 8) index = channel[0][i + size_t(x)];
            else if (attr.depth == 4) index = (channel[0][i + size_t(x / 2)] >> (x & 1 ? 0 : 4)) & 15;
            else index = (channel[0][i + size_t(x / 8)] >> (7 - x % 8)) & 1;
            c = palette[index];
          }
          uint32_t a = opacity;
          // Mask and opacity multiply: opacity 200 under a mask value of 128 gives 200 * 128 / 255
          // = 100.
          if (!mask.empty()) a = a * mask[size_t(y) * maskStride + size_t(x)] / 255;
          // The layer's pixel x lies at the canvas's column cx.
          const QRgb under = dst[cx];
          // The weights add up to 255, and the 127 added below rounds to the nearest value. Black
          // at a = 128 over white gives (255 * 127 + 127) / 255 = 127.
          const uint32_t keep = 255 - a;
          dst[cx] = qRgb(int((qRed(c) * a + qRed(under) * keep + 127) / 255),
                        int((qGreen(c) * a + qGreen(under) * keep + 127) / 255),
                        int((qBlue(c) * a + qBlue(under) * keep + 127) / 255));
        }
      }
      drewLayer = true;
    }
  }
  if (!drewLayer) Fail("the Paint Shop Pro file holds no raster layer that can be shown");
  return canvas;
}

}  // namespace kadrio::formats
