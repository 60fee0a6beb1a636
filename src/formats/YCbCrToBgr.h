#pragma once
// Decoded YCbCr samples to the working picture's blue, green, red, each chroma sample used for
// the luma samples it covers (as libheif does), written through a turn or mirror.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "formats/HevcDecoder.h"

namespace kadrio::formats {

// Per-sample contributions in 1/65536, rounding included in `y`.
struct ColourTables {
  int32_t y[256], rCr[256], gCb[256], gCr[256], bCb[256];
};

// The tables of an nclx colour matrix (1 BT.709, 5 and 6 BT.601, 9 BT.2020), full or limited
// range; nothing for a matrix this conversion does not know.
std::optional<ColourTables> ColourTablesFor(int matrix, bool fullRange);

// Where the samples go: the byte offset of sample (x, y) of the planes is
// origin + x * stepX + y * stepY (3 bytes a pixel, negative steps for mirrored directions).
struct Placement {
  uint8_t* base = nullptr;
  ptrdiff_t origin = 0, stepX = 3, stepY = 0;
};

// Converts the samples x0 <= x < x1, y0 <= y < y1 of the planes.
void ConvertToBgr(const YCbCrPlanes& planes, const ColourTables& tables, int x0, int x1, int y0, int y1,
                  const Placement& to);

}  // namespace kadrio::formats
