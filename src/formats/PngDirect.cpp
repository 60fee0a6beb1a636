// The common photo layout of PNG (8-bit RGB, not interlaced) decoded without libpng's row
// machinery: the compressed stream is inflated in one call by libdeflate, straight into the
// picture's own memory, and each row is then unfiltered in place and turned to blue, green,
// red. The rows are moved up as they are unfiltered, so no second picture-sized buffer is
// touched. Anything out of the ordinary (another layout, a wrong checksum, a short or
// overlong stream, an unknown critical chunk) makes this path step aside, and the caller
// decodes the file through libpng, which decides what the file shows.
#include "formats/PngDirect.h"

#include <libdeflate.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/picturememory.h"
#include "formats/FormatSupport.h"

namespace kadrio::formats {

namespace {

constexpr size_t kLargestAncillaryChunk = size_t{64} << 20;  // libpng's limit in ReadPng

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

bool Critical(const uint8_t* type) { return (type[0] & 0x20) == 0; }
bool Is(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

struct Chunks {
  uint32_t width = 0, height = 0;
  const uint8_t* firstIdat = nullptr;  // the IDAT chunks, one run of them
  size_t idatEnd = 0;                  // offset past the last IDAT chunk
  size_t idatBytes = 0;                // their data, all together
  int idatCount = 0;
};

// Walks the chunks up to IEND, checking every CRC; false for anything this path leaves to libpng.
bool ScanChunks(const uint8_t* data, size_t size, Chunks* c) {
  size_t pos = 8;
  bool idatRunEnded = false;
  for (int index = 0;; ++index) {
    if (size - pos < 12) return false;
    const size_t length = Be32(data + pos);
    if (length > 0x7fffffffu || size - pos - 12 < length) return false;
    const uint8_t* type = data + pos + 4;
    const uint8_t* body = type + 4;
    if (libdeflate_crc32(0, type, length + 4) != Be32(body + length)) return false;
    if (index == 0) {
      if (!Is(type, "IHDR") || length != 13) return false;
      c->width = Be32(body);
      c->height = Be32(body + 4);
      const bool plain = body[8] == 8 && body[9] == 2 && body[10] == 0 && body[11] == 0 && body[12] == 0;
      if (!plain || c->width == 0 || c->height == 0 || c->width > 0x7fffffffu || c->height > 0x7fffffffu)
        return false;
    } else if (Is(type, "IDAT")) {
      if (idatRunEnded) return false;
      if (!c->firstIdat) c->firstIdat = data + pos;
      c->idatBytes += length;
      c->idatEnd = pos + 12 + length;
      ++c->idatCount;
    } else if (Is(type, "IEND")) {
      return length == 0 && c->firstIdat;
    } else if (Critical(type) || Is(type, "tRNS") || length > kLargestAncillaryChunk) {
      return false;  // a palette, transparency, or a chunk this path does not know
    } else if (c->firstIdat) {
      idatRunEnded = true;
    }
    pos += 12 + length;
  }
}

void ReleasePixels(void* p) { std::free(p); }

#if defined(__SSE2__)
// One pixel's three samples in the low three 16-bit lanes. Four bytes are moved at a time (one
// move each way, where three would go through the stack); the buffer has room for the fourth,
// and the byte stored past a pixel is overwritten by the next one or lands in row padding.
__m128i Load3(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(v)), _mm_setzero_si128());
}
void Store3(uint8_t* p, __m128i v) {
  const uint32_t w = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
  std::memcpy(p, &w, 4);
}
// Red, green, blue <-> blue, green, red.
__m128i Swap(__m128i v) { return _mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 0, 1, 2)); }
__m128i Abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }
__m128i Select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Undoes one row's filter (PNG filter type `Filter`), one pixel at a time since each depends on
// the one to its left. `row` holds the filtered red, green, blue; the plain pixels go to `out`
// as blue, green, red. `out` lies before `row` in the same memory, so each pixel is read before
// its bytes are overwritten. `up` is the finished row above (blue, green, red) when HasUp.
template <int Filter, bool HasUp>
void UnfilterRow(const uint8_t* row, uint8_t* out, const uint8_t* up, size_t pixels) {
  const __m128i zero = _mm_setzero_si128();
  __m128i a = zero, c = zero;  // left and upper-left, as red, green, blue
  for (size_t x = 0; x < pixels; ++x, row += 3, out += 3) {
    __m128i d = Load3(row);
    const __m128i b = HasUp ? Swap(Load3(up + 3 * x)) : zero;
    if constexpr (Filter == 1) {
      d = _mm_add_epi8(d, a);
    } else if constexpr (Filter == 2) {
      d = _mm_add_epi8(d, b);
    } else if constexpr (Filter == 3) {
      d = _mm_add_epi8(d, _mm_srli_epi16(_mm_add_epi16(a, b), 1));
    } else if constexpr (Filter == 4) {
      const __m128i p = _mm_sub_epi16(b, c), q = _mm_sub_epi16(a, c);
      const __m128i pa = Abs16(p), pb = Abs16(q), pc = Abs16(_mm_add_epi16(p, q));
      const __m128i least = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
      const __m128i nearest = Select(_mm_cmpeq_epi16(pa, least), a, Select(_mm_cmpeq_epi16(pb, least), b, c));
      d = _mm_add_epi8(d, nearest);
      c = b;
    }
    // Sums wrap within the low byte of each lane; the high bytes stay zero.
    Store3(out, Swap(d));
    a = d;
  }
}

template <bool HasUp>
bool UnfilterRow(uint8_t filter, const uint8_t* row, uint8_t* out, const uint8_t* up, size_t pixels) {
  switch (filter) {
    case 0: UnfilterRow<0, HasUp>(row, out, up, pixels); return true;
    case 1: UnfilterRow<1, HasUp>(row, out, up, pixels); return true;
    case 2: UnfilterRow<2, HasUp>(row, out, up, pixels); return true;
    case 3: UnfilterRow<3, HasUp>(row, out, up, pixels); return true;
    case 4: UnfilterRow<4, HasUp>(row, out, up, pixels); return true;
    default: return false;
  }
}
#else
// The same work a byte at a time (blue, green, red of the row above taken back to red, green, blue).
bool UnfilterRowBytes(uint8_t filter, const uint8_t* row, uint8_t* out, const uint8_t* up, size_t pixels) {
  if (filter > 4) return false;
  int left[3] = {0, 0, 0}, upperLeft[3] = {0, 0, 0};
  for (size_t x = 0; x < pixels; ++x, row += 3, out += 3) {
    int plain[3];
    for (int k = 0; k < 3; ++k) {
      const int a = left[k], b = up ? up[3 * x + 2 - k] : 0, c = upperLeft[k];
      int predicted = 0;
      if (filter == 1) predicted = a;
      if (filter == 2) predicted = b;
      if (filter == 3) predicted = (a + b) >> 1;
      if (filter == 4) {
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      plain[k] = (row[k] + predicted) & 0xff;
      upperLeft[k] = b;
      left[k] = plain[k];
    }
    out[0] = uint8_t(plain[2]);
    out[1] = uint8_t(plain[1]);
    out[2] = uint8_t(plain[0]);
  }
  return true;
}
#endif

bool UnfilterRow(uint8_t filter, const uint8_t* row, uint8_t* out, const uint8_t* up, size_t pixels) {
#if defined(__SSE2__)
  return up ? UnfilterRow<true>(filter, row, out, up, pixels) : UnfilterRow<false>(filter, row, out, up, pixels);
#else
  return UnfilterRowBytes(filter, row, out, up, pixels);
#endif
}

}  // namespace

QImage ReadPlainRgbPng(const uint8_t* data, size_t size) {
  Chunks c;
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0 || !ScanChunks(data, size, &c)) return QImage();
  CheckPictureSize(c.width, c.height);

  // The compressed stream, joined when it is split over several chunks.
  kadrio::PixelBuffer joined;
  const uint8_t* stream = c.firstIdat + 8;
  if (c.idatCount > 1) {
    joined = kadrio::AllocatePixels(c.idatBytes);
    size_t at = 0;
    for (size_t pos = size_t(c.firstIdat - data); pos < c.idatEnd;) {
      const size_t length = Be32(data + pos);
      if (Is(data + pos + 4, "IDAT")) {
        std::memcpy(joined.get() + at, data + pos + 8, length);
        at += length;
      }
      pos += 12 + length;
    }
    stream = joined.get();
  }

  // The picture's memory also holds the filtered rows, placed at its end: row y's filtered
  // bytes then always lie after row y's place in the picture, whatever the row padding.
  const size_t rowBytes = size_t(c.width) * 3;
  const size_t stride = (rowBytes + 3) / 4 * 4;
  const size_t filteredBytes = (rowBytes + 1) * c.height;
  const size_t total = stride * c.height + 4 * size_t(c.height);
  kadrio::PixelBuffer pixels = kadrio::AllocatePixels(total + 4);  // 4: the last four-byte move
  uint8_t* filtered = pixels.get() + (total - filteredBytes);

  std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
      libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
  if (!inflater) return QImage();
  size_t usedIn = 0, madeOut = 0;
  if (libdeflate_zlib_decompress_ex(inflater.get(), stream, c.idatBytes, filtered, filteredBytes, &usedIn,
                                    &madeOut) != LIBDEFLATE_SUCCESS ||
      usedIn != c.idatBytes || madeOut != filteredBytes)
    return QImage();

  uint8_t* bits = pixels.get();
  for (size_t y = 0; y < c.height; ++y) {
    const uint8_t* row = filtered + y * (rowBytes + 1);
    uint8_t* out = bits + y * stride;
    if (!UnfilterRow(row[0], row + 1, out, y > 0 ? out - stride : nullptr, c.width)) return QImage();
  }

  QImage image(bits, int(c.width), int(c.height), qsizetype(stride), QImage::Format_BGR888, ReleasePixels, bits);
  if (image.isNull()) Fail("not enough memory for the picture");
  pixels.release();  // the picture frees it with ReleasePixels
  return image;
}

}  // namespace kadrio::formats
