/*
 * Turns planar 8-bit luma and chroma into blue, green, red bytes with fixed-point tables.
 * ColourTablesFor builds the tables once for a matrix and range, and gives nothing for a matrix it
 * does not know. ConvertToBgr then only adds table entries for each pixel and writes the result
 * where the placement's origin and steps put it.
 */
#include "formats/YCbCrToBgr.h"

#include <algorithm>
#include <cmath>

namespace kadrio::formats {

std::optional<ColourTables> ColourTablesFor(int matrix, bool fullRange) {
  double kr = 0, kb = 0;
  switch (matrix) {
    case 1: kr = 0.2126, kb = 0.0722; break;
    case 5:
    case 6: kr = 0.299, kb = 0.114; break;
    case 9: kr = 0.2627, kb = 0.0593; break;
    default: return std::nullopt;
  }
  const double kg = 1 - kr - kb;
  const double yScale = fullRange ? 1.0 : 255.0 / 219.0, cScale = fullRange ? 1.0 : 255.0 / 224.0;
  const int yOffset = fullRange ? 0 : 16;
  ColourTables t;
  for (int v = 0; v < 256; ++v) {
    const double c = (v - 128) * cScale * 65536.0;
    // The 32768 is half a unit in 16.16 fixed point, so Clip's shift rounds to nearest. It sits in
    // this table alone because each output channel adds exactly one luma entry. In limited range,
    // 235 gives (235 - 16) * 255 / 219 = 255.
    t.y[v] = int32_t(std::lround((v - yOffset) * yScale * 65536.0)) + 32768;
    t.rCr[v] = int32_t(std::lround(c * 2 * (1 - kr)));
    t.bCb[v] = int32_t(std::lround(c * 2 * (1 - kb)));
    t.gCb[v] = int32_t(std::lround(-c * 2 * kb * (1 - kb) / kg));
    t.gCr[v] = int32_t(std::lround(-c * 2 * kr * (1 - kr) / kg));
  }
  return t;
}

namespace {

inline uint8_t Clip(int32_t v) { return uint8_t(std::clamp(v >> 16, 0, 255)); }

}  // namespace

void ConvertToBgr(const YCbCrPlanes& p, const ColourTables& t, int x0, int x1, int y0, int y1, const Placement& to) {
  // A turned picture is written down its columns: blocks keep those writes within a few
  // hundred cache lines.
  const bool alongRows = to.stepX == 3 || to.stepX == -3;
  // An empty range makes a block size zero, but its loop then never starts.
  const int blockWidth = alongRows ? x1 - x0 : 64, blockHeight = alongRows ? y1 - y0 : 32;
  for (int by = y0; by < y1; by += blockHeight) {
    const int byEnd = std::min(y1, by + blockHeight);
    for (int bx = x0; bx < x1; bx += blockWidth) {
      const int bxEnd = std::min(x1, bx + blockWidth);
      for (int y = by; y < byEnd; ++y) {
        const uint8_t* luma = p.plane[0] + size_t(y) * size_t(p.stride[0]);
        // With a shift of 1, rows 6 and 7 share chroma row 3.
        const uint8_t* cb = p.plane[1] + size_t(y >> p.shiftY) * size_t(p.stride[1]);
        const uint8_t* cr = p.plane[2] + size_t(y >> p.shiftY) * size_t(p.stride[2]);
        // Signed, since steps may be negative.
        ptrdiff_t at = to.origin + ptrdiff_t(bx) * to.stepX + ptrdiff_t(y) * to.stepY;
        for (int x = bx; x < bxEnd; ++x, at += to.stepX) {
          uint8_t* out = to.base + at;
          const int32_t yv = t.y[luma[x]];
          const int u = cb[x >> p.shiftX], v = cr[x >> p.shiftX];
          out[0] = Clip(yv + t.bCb[u]);
          out[1] = Clip(yv + t.gCb[u] + t.gCr[v]);
          out[2] = Clip(yv + t.rCr[v]);
        }
      }
    }
  }
}

}  // namespace kadrio::formats
