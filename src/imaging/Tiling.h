#pragma once
// The print sheet: cols x rows exact copies of a picture, without gaps.
#include <QImage>
#include <cstdint>

namespace kadrio {

// Throws Error, before anything is allocated, for negative counts or a sheet beyond the side
// limit or the pixel budget (PictureLimits.h).
void CheckSheetSize(int32_t pictureWidth, int32_t pictureHeight, int32_t cols, int32_t rows);

// A 24-bit sheet of (width * cols) x (height * rows) with the picture at every
// (column * width, row * height). A count of 0 gives an empty sheet.
QImage TileImage(const QImage& picture, int32_t cols, int32_t rows);

}  // namespace kadrio
