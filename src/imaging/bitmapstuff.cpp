#include "imaging/bitmapstuff.h"

#include <QColorSpace>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "imaging/parallel.h"
#include "platform/picturememory.h"
#include "imaging/resample.h"
#include "platform/errors.h"
#include "platform/numbers.h"

namespace kadrio {

namespace {

std::string SizeText(int32_t w, int32_t h) { return std::to_string(w) + " x " + std::to_string(h); }

// A new 24-bit picture of w x h whose bytes are not yet set; throws when memory runs out.
QImage AllocateWorking(int32_t w, int32_t h) { return kadrio::NewWorkingImage(w, h); }

// What a picture carries besides its pixels, so that a routine that builds its result in a
// new picture leaves the same picture behind as one that worked in place.
void CopyMetadata(const QImage& from, QImage& to) {
  to.setDotsPerMeterX(from.dotsPerMeterX());
  to.setDotsPerMeterY(from.dotsPerMeterY());
  to.setOffset(from.offset());
  to.setColorSpace(from.colorSpace());
  for (const QString& key : from.textKeys()) to.setText(key, from.text(key));
}

// ---------------------------------------------------------------------------------------
// Tone

int32_t AmountFor(int32_t percent) {
  if (percent == 100) return 255;
  const int64_t b = Trunc(static_cast<long double>(percent) / 100.0L * 255.0L);
  return static_cast<int32_t>(std::clamp<int64_t>(b, INT32_MIN, INT32_MAX));
}

// The tone formulas work in 32-bit integers for the strengths the program uses; 64 bits here
// keep a strength far outside -100..100 from overflowing.
uint8_t Clamp64(int64_t v) { return ClampByte(static_cast<int32_t>(std::clamp<int64_t>(v, -1, 256))); }

using ByteTable = uint8_t[256];

// The three tone curves share one shape: new = clamp(c +/- (|c - pivot| * |amount|) div 255),
// with the sign chosen per byte by which side of `split` it lies on and by the sign of the amount.
// For a positive amount:
//   Lighten  pivot 255, every byte adds
//   Darken   pivot 0,   every byte subtracts
//   Contrast pivot 127, bytes above 127 add, the others subtract
// A negative amount swaps the signs. The vector code works it out in 16-bit lanes; the plain
// loops look it up in the table.
struct ToneCurve {
  ByteTable table;
  bool vectorised = false;  // strength <= 255, so the products fit in 16 bits
  int16_t pivot = 0;
  int16_t split = 255;     // bytes above it take the opposite sign to those up to it
  int16_t strength = 0;    // |amount|
  int16_t flip = 0;        // -1 when bytes up to `split` subtract, else 0
};

void MapBytesScalar(const uint8_t* src, uint8_t* dst, size_t n, const ByteTable& table) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint8_t a0 = table[src[i]], a1 = table[src[i + 1]], a2 = table[src[i + 2]], a3 = table[src[i + 3]];
    const uint8_t a4 = table[src[i + 4]], a5 = table[src[i + 5]], a6 = table[src[i + 6]], a7 = table[src[i + 7]];
    dst[i] = a0;
    dst[i + 1] = a1;
    dst[i + 2] = a2;
    dst[i + 3] = a3;
    dst[i + 4] = a4;
    dst[i + 5] = a5;
    dst[i + 6] = a6;
    dst[i + 7] = a7;
  }
  for (; i < n; ++i) dst[i] = table[src[i]];
}

#if KADRIO_X86_SIMD
// x div 255 for 0 <= x <= 65535 is (x * 0x8081) >> 23, exactly; the high half of the 16-bit
// product gives >> 16. The amount is at most 255, so |c - pivot| * strength fits in 16 bits.
// Lanes to subtract hold -1 in `neg`; (q ^ neg) - neg is then -q, and the pack clamps.
size_t MapBytesSse2(const uint8_t* src, uint8_t* dst, size_t n, const ToneCurve& t) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i pivot = _mm_set1_epi16(t.pivot), split = _mm_set1_epi16(t.split);
  const __m128i strength = _mm_set1_epi16(t.strength), flip = _mm_set1_epi16(t.flip);
  const __m128i magic = _mm_set1_epi16(static_cast<int16_t>(0x8081));
  auto half = [&](__m128i c) {
    const __m128i m = _mm_max_epi16(_mm_sub_epi16(c, pivot), _mm_sub_epi16(pivot, c));
    const __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(m, strength), magic), 7);
    const __m128i neg = _mm_xor_si128(_mm_cmpgt_epi16(c, split), flip);
    return _mm_add_epi16(c, _mm_sub_epi16(_mm_xor_si128(q, neg), neg));
  };
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i lo = half(_mm_unpacklo_epi8(c, zero)), hi = half(_mm_unpackhi_epi8(c, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
  }
  return i;
}

// The same thirty-two bytes at a time; unpacks and pack stay within each 128-bit lane.
__attribute__((target("avx2"))) size_t MapBytesAvx2(const uint8_t* src, uint8_t* dst, size_t n,
                                                     const ToneCurve& t) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i pivot = _mm256_set1_epi16(t.pivot), split = _mm256_set1_epi16(t.split);
  const __m256i strength = _mm256_set1_epi16(t.strength), flip = _mm256_set1_epi16(t.flip);
  const __m256i magic = _mm256_set1_epi16(static_cast<int16_t>(0x8081));
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    __m256i half[2];
    for (int h = 0; h < 2; ++h) {
      const __m256i c16 = h ? _mm256_unpackhi_epi8(c, zero) : _mm256_unpacklo_epi8(c, zero);
      const __m256i m = _mm256_abs_epi16(_mm256_sub_epi16(c16, pivot));
      const __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(m, strength), magic), 7);
      const __m256i neg = _mm256_xor_si256(_mm256_cmpgt_epi16(c16, split), flip);
      half[h] = _mm256_add_epi16(c16, _mm256_sub_epi16(_mm256_xor_si256(q, neg), neg));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_packus_epi16(half[0], half[1]));
  }
  return i;
}
#endif

void MapBytes(const uint8_t* src, uint8_t* dst, size_t n, const ToneCurve& t, bool simd, bool avx2) {
  size_t i = 0;
#if KADRIO_X86_SIMD
  if (t.vectorised && avx2) i = MapBytesAvx2(src, dst, n, t);
  if (t.vectorised && simd) i += MapBytesSse2(src + i, dst + i, n - i, t);
#else
  (void)simd;
  (void)avx2;
#endif
  MapBytesScalar(src + i, dst + i, n - i, t.table);
}

// Replaces the first width * 3 bytes of every row through the curve; padding is left alone.
void ApplyToneCurve(QImage& graphic, const ToneCurve& curve) {
  MakeWorking24(graphic);
  const int32_t w = graphic.width(), h = graphic.height();
  if (w <= 0 || h <= 0) return;
  const size_t rowBytes = 3 * static_cast<size_t>(w);
  const bool simd = imaging::SimdAllowed(), avx2 = imaging::Avx2Allowed();
  if (graphic.isDetached()) {
    uint8_t* bits = graphic.bits();
    const ptrdiff_t bpl = graphic.bytesPerLine();
    imaging::ParallelFor(h, static_cast<int64_t>(rowBytes), [&](int32_t begin, int32_t end) {
      for (int32_t y = begin; y < end; ++y) MapBytes(bits + y * bpl, bits + y * bpl, rowBytes, curve, simd, avx2);
    });
    return;
  }
  // The pixels are shared (an undo snapshot holds them too): writing in place would first
  // copy them all. Writing the new bytes straight into a new picture saves that copy.
  QImage out = AllocateWorking(w, h);
  CopyMetadata(graphic, out);
  const uint8_t* src = graphic.constBits();
  uint8_t* dst = out.bits();
  const ptrdiff_t sbpl = graphic.bytesPerLine(), dbpl = out.bytesPerLine();
  const size_t padding = static_cast<size_t>(std::min(sbpl, dbpl)) - rowBytes;
  imaging::ParallelFor(h, static_cast<int64_t>(rowBytes), [&](int32_t begin, int32_t end) {
    for (int32_t y = begin; y < end; ++y) {
      MapBytes(src + y * sbpl, dst + y * dbpl, rowBytes, curve, simd, avx2);
      std::memcpy(dst + y * dbpl + rowBytes, src + y * sbpl + rowBytes, padding);
    }
  });
  graphic = std::move(out);
}

// ---------------------------------------------------------------------------------------
// Sharpen

inline uint8_t SharpenByte(int32_t c, int32_t s, SharpenFactors f) {
  const int32_t a = (c * f.l + 32767) >> 16;
  const int32_t b = (f.k * s + 32767) >> 16;
  const int32_t v = a - b;
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Interior bytes [from, to) of one row; `up`, `row` and `down` are the rows above, at and
// below, `out` the working copy's row.
void SharpenBytesScalar(const uint8_t* up, const uint8_t* row, const uint8_t* down, uint8_t* out, int32_t from,
                        int32_t to, SharpenFactors f) {
  for (int32_t x = from; x < to; ++x) {
    const int32_t c = row[x];
    const int32_t s = up[x] + row[x - 3] + c + row[x + 3] + down[x];
    out[x] = SharpenByte(c, s, f);
  }
}

#if KADRIO_X86_SIMD
// The same bytes sixteen at a time in 16-bit lanes. x * F for a 32-bit factor F = Fhi * 65536
// + Flo is rounded as ((x * F + 32767) >> 16) = x * Fhi + hi16(x * Flo) + (lo16(x * Flo) >=
// 32769), which is exact, so the bytes equal SharpenByte's. Returns the first byte not done.
int32_t SharpenBytesSse2(const uint8_t* up, const uint8_t* row, const uint8_t* down, uint8_t* out, int32_t from,
                         int32_t to, SharpenFactors f) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i sign = _mm_set1_epi16(static_cast<int16_t>(0x8000));
  const __m128i lhi = _mm_set1_epi16(static_cast<int16_t>(f.l >> 16));
  const __m128i llo = _mm_set1_epi16(static_cast<int16_t>(f.l & 0xFFFF));
  const __m128i khi = _mm_set1_epi16(static_cast<int16_t>(f.k >> 16));
  const __m128i klo = _mm_set1_epi16(static_cast<int16_t>(f.k & 0xFFFF));
  auto scaled = [&](__m128i x, __m128i hi, __m128i lo) {
    const __m128i low = _mm_mullo_epi16(x, lo);
    const __m128i carry = _mm_cmpgt_epi16(_mm_xor_si128(low, sign), zero);  // low >= 32769
    return _mm_sub_epi16(_mm_add_epi16(_mm_mullo_epi16(x, hi), _mm_mulhi_epu16(x, lo)), carry);
  };
  auto half = [&](__m128i c, __m128i u, __m128i l, __m128i r, __m128i d) {
    const __m128i s = _mm_add_epi16(_mm_add_epi16(_mm_add_epi16(u, d), _mm_add_epi16(l, r)), c);
    return _mm_sub_epi16(scaled(c, lhi, llo), scaled(s, khi, klo));
  };
  int32_t x = from;
  for (; x + 16 <= to; x += 16) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x - 3));
    const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 3));
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + x));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(down + x));
    const __m128i lo = half(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(u, zero), _mm_unpacklo_epi8(l, zero),
                            _mm_unpacklo_epi8(r, zero), _mm_unpacklo_epi8(d, zero));
    const __m128i hi = half(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(u, zero), _mm_unpackhi_epi8(l, zero),
                            _mm_unpackhi_epi8(r, zero), _mm_unpackhi_epi8(d, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
  }
  return x;
}

// SharpenBytesSse2 thirty-two bytes at a time. The unpacks and the pack work within each
// 128-bit lane, so the bytes come out in place.
__attribute__((target("avx2"))) int32_t SharpenBytesAvx2(const uint8_t* up, const uint8_t* row,
                                                        const uint8_t* down, uint8_t* out, int32_t from,
                                                        int32_t to, SharpenFactors f) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i sign = _mm256_set1_epi16(static_cast<int16_t>(0x8000));
  const __m256i lhi = _mm256_set1_epi16(static_cast<int16_t>(f.l >> 16));
  const __m256i llo = _mm256_set1_epi16(static_cast<int16_t>(f.l & 0xFFFF));
  const __m256i khi = _mm256_set1_epi16(static_cast<int16_t>(f.k >> 16));
  const __m256i klo = _mm256_set1_epi16(static_cast<int16_t>(f.k & 0xFFFF));
  int32_t x = from;
  for (; x + 32 <= to; x += 32) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
    const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x - 3));
    const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x + 3));
    const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(up + x));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(down + x));
    __m256i half[2];
    for (int h = 0; h < 2; ++h) {
      const __m256i c16 = h ? _mm256_unpackhi_epi8(c, zero) : _mm256_unpacklo_epi8(c, zero);
      const __m256i s16 = _mm256_add_epi16(
          _mm256_add_epi16(
              _mm256_add_epi16(h ? _mm256_unpackhi_epi8(u, zero) : _mm256_unpacklo_epi8(u, zero),
                               h ? _mm256_unpackhi_epi8(d, zero) : _mm256_unpacklo_epi8(d, zero)),
              _mm256_add_epi16(h ? _mm256_unpackhi_epi8(l, zero) : _mm256_unpacklo_epi8(l, zero),
                               h ? _mm256_unpackhi_epi8(r, zero) : _mm256_unpacklo_epi8(r, zero))),
          c16);
      const __m256i clo = _mm256_mullo_epi16(c16, llo);
      const __m256i a = _mm256_sub_epi16(
          _mm256_add_epi16(_mm256_mullo_epi16(c16, lhi), _mm256_mulhi_epu16(c16, llo)),
          _mm256_cmpgt_epi16(_mm256_xor_si256(clo, sign), zero));
      const __m256i slo = _mm256_mullo_epi16(s16, klo);
      const __m256i b = _mm256_sub_epi16(
          _mm256_add_epi16(_mm256_mullo_epi16(s16, khi), _mm256_mulhi_epu16(s16, klo)),
          _mm256_cmpgt_epi16(_mm256_xor_si256(slo, sign), zero));
      half[h] = _mm256_sub_epi16(a, b);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(half[0], half[1]));
  }
  return x;
}
#endif

}  // namespace

void MakeWorking24(QImage& graphic) {
  if (graphic.isNull() || graphic.format() == kWorkingFormat) return;
  // Converted into a new picture first, so that a failed conversion leaves the old one.
  QImage converted = graphic.convertToFormat(kWorkingFormat);
  if (converted.isNull())
    throw Error("Not enough memory to convert a picture of " + SizeText(graphic.width(), graphic.height()) +
                " pixels to 24 bits per pixel");
  graphic = std::move(converted);
}

// --- Sizing -----------------------------------------------------------------------------

void GraphicRect(const QImage* graphic, TRect& result) {
  if (graphic) result = Rect(0, 0, graphic->width(), graphic->height());
}

void ComputeSize(const QImage* graphic, uint8_t mode, int32_t value, TRect& result) {
  if (!graphic) throw AssertionError("ComputeSize needs a graphic");
  TRect r;
  GraphicRect(graphic, r);
  const int32_t w = r.Right, h = r.Bottom;
  switch (mode) {
    case 0:
      result = Rect(0, 0, value, MulDiv(h, value, w));
      break;
    case 1:
      result = Rect(0, 0, MulDiv(w, value, h), value);
      break;
    case 2:
      if (h > w)
        result = Rect(0, 0, MulDiv(w, value, h), value);
      else
        result = Rect(0, 0, value, MulDiv(h, value, w));
      break;
    case 3:
      result = Rect(0, 0, MulDiv(w, value, 100), MulDiv(h, value, 100));
      break;
    default:
      break;
  }
}

QImage NewBitmap24(int32_t width, int32_t height, int32_t fillColour) {
  if (width <= 0 || height <= 0) return QImage();
  QImage img = AllocateWorking(width, height);
  // A new bitmap starts black, padding included, so no stale memory shows through.
  std::memset(img.bits(), 0, static_cast<size_t>(img.sizeInBytes()));
  if (fillColour != -1) FillBitmap(&img, fillColour);
  return img;
}

void FillBitmap(QImage* bitmap, int32_t colour) {
  if (!bitmap || bitmap->isNull()) return;
  const auto c = static_cast<uint32_t>(colour);
  const uint8_t red = c & 0xFF, green = (c >> 8) & 0xFF, blue = (c >> 16) & 0xFF;
  if (bitmap->format() != kWorkingFormat) {
    bitmap->fill(QColor(red, green, blue));
    return;
  }
  const int32_t w = bitmap->width(), h = bitmap->height();
  uint8_t* bits = bitmap->bits();
  const ptrdiff_t bpl = bitmap->bytesPerLine();
  for (int32_t x = 0; x < w; ++x) {
    bits[3 * x] = blue;
    bits[3 * x + 1] = green;
    bits[3 * x + 2] = red;
  }
  for (int32_t y = 1; y < h; ++y) std::memcpy(bits + y * bpl, bits, 3 * static_cast<size_t>(w));
}

void ResampleGraphic(QImage* graphic, int32_t newWidth, int32_t newHeight, uint8_t filter) {
  if (!graphic) return;
  if (filter > 7) throw AssertionError("Filter index must be 0..7");
  QImage target = NewBitmap24(newWidth, newHeight, -1);
  // The working format has no palette, so there is none to hand on.
  if (filter == 7)
    StretchNearest(newWidth, newHeight, *graphic, target);
  else
    Stretch(newWidth, newHeight, filter, 0.0, *graphic, target);
  *graphic = std::move(target);
}

void ResizeToRect(QImage& graphic, const TRect& rect, uint8_t filter) {
  if (graphic.width() <= 0 || graphic.height() <= 0) return;
  ResampleGraphic(&graphic, rect.Right, rect.Bottom, filter);
}

// --- Tone -------------------------------------------------------------------------------

uint8_t ClampByte(int32_t value) {
  if (value < 0) return 0;
  if (value > 255) return 255;
  return static_cast<uint8_t>(value);
}

namespace {

// The curve for an amount: the table from the formulas (64-bit, so that any amount is safe), and
// the vector code's constants when the amount is within -255..255.
ToneCurve MakeToneCurve(int64_t b, int16_t pivot, int16_t split, bool lowSubtracts,
                        uint8_t (*formula)(int64_t c, int64_t b)) {
  ToneCurve t;
  for (int64_t c = 0; c < 256; ++c) t.table[c] = formula(c, b);
  t.vectorised = b >= -255 && b <= 255;
  if (t.vectorised) {
    t.pivot = pivot;
    t.split = split;
    t.strength = static_cast<int16_t>(b < 0 ? -b : b);
    // `lowSubtracts`: whether bytes up to `split` subtract for a positive amount.
    t.flip = lowSubtracts == (b >= 0) ? int16_t{-1} : int16_t{0};
  }
  return t;
}

}  // namespace

void Lighten(QImage& graphic, int32_t percent) {
  // No byte lies above 255, so every byte takes the sign of the amount.
  ApplyToneCurve(graphic, MakeToneCurve(AmountFor(percent), 255, 255, false, [](int64_t c, int64_t b) {
                   return Clamp64(c + ((255 - c) * b) / 255);
                 }));
}

void Darken(QImage& graphic, int32_t percent) {
  ApplyToneCurve(graphic, MakeToneCurve(AmountFor(percent), 0, 255, true, [](int64_t c, int64_t b) {
                   return Clamp64(c - (c * b) / 255);
                 }));
}

void Contrast(QImage& graphic, int32_t percent) {
  ApplyToneCurve(graphic, MakeToneCurve(AmountFor(percent), 127, 127, true, [](int64_t c, int64_t b) {
                   const int64_t d = c > 127 ? c - 127 : 127 - c;
                   return c >= 128 ? Clamp64(c + (d * b) / 255) : Clamp64(c - (d * b) / 255);
                 }));
}

// --- Sharpen ----------------------------------------------------------------------------

SharpenFactors SharpenFactorsFor(float alpha) {
  // The quotient is formed in extended precision and stored as a float before scaling.
  const auto quotient = static_cast<float>((static_cast<long double>(alpha) - 1.0L) / 5.0L);
  return SharpenFactors{static_cast<int32_t>(Round(static_cast<long double>(quotient) * 65536.0L)),
                        static_cast<int32_t>(Round(static_cast<long double>(alpha) * 65536.0L))};
}

void Sharpen(QImage& graphic, float alpha) {
  // Both checks come before the picture is touched, its format included.
  if (graphic.width() <= 2 || graphic.height() <= 2) throw AssertionError("Bitmap must be at least 3x3");
  if (!(alpha > 1.0f) || alpha >= 6.0f) throw AssertionError("Alpha must be >1 and <6");

  const SharpenFactors f = SharpenFactorsFor(alpha);

  MakeWorking24(graphic);
  const int32_t w = graphic.width(), h = graphic.height();
  QImage work = AllocateWorking(w, h);
  CopyMetadata(graphic, work);

  // Reads go through constBits, so a picture whose pixels are shared is not copied first.
  const uint8_t* src = graphic.constBits();
  uint8_t* dst = work.bits();
  const ptrdiff_t sbpl = graphic.bytesPerLine(), dbpl = work.bytesPerLine();
  const int32_t rowBytes = 3 * w;
  const size_t padding = static_cast<size_t>(dbpl - rowBytes);
  const bool simd = imaging::SimdAllowed();
  const bool avx2 = imaging::Avx2Allowed();

  auto copyRow = [&](int32_t y) {
    std::memcpy(dst + y * dbpl, src + y * sbpl, static_cast<size_t>(rowBytes));
    std::memset(dst + y * dbpl + rowBytes, 0, padding);
  };
  copyRow(0);
  copyRow(h - 1);
  imaging::ParallelFor(h - 2, rowBytes, [&](int32_t begin, int32_t end) {
    // Three row pointers stepping one padded row at a time.
    const uint8_t* up = src + begin * sbpl;
    const uint8_t* row = up + sbpl;
    const uint8_t* down = row + sbpl;
    uint8_t* out = dst + (begin + 1) * dbpl;
    for (int32_t y = begin; y < end; ++y, up += sbpl, row += sbpl, down += sbpl, out += dbpl) {
      std::memcpy(out, row, 3);                                       // pixel 0
      std::memcpy(out + rowBytes - 3, row + rowBytes - 3, 3);         // pixel width - 1
      std::memset(out + rowBytes, 0, padding);
      int32_t x = 3;
#if KADRIO_X86_SIMD
      if (avx2) x = SharpenBytesAvx2(up, row, down, out, x, rowBytes - 3, f);
      if (simd) x = SharpenBytesSse2(up, row, down, out, x, rowBytes - 3, f);
#else
      (void)simd;
      (void)avx2;
#endif
      SharpenBytesScalar(up, row, down, out, x, rowBytes - 3, f);
    }
  });
  graphic = std::move(work);
}

}  // namespace kadrio
