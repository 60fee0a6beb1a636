/*
 * Builds a print sheet by repeating one picture in a grid, after checking the sheet's size. Whole
 * rows are copied as bytes, so the picture is first brought into the 24-bit working format.
 */
#include "imaging/Tiling.h"

#include <cstring>
#include <string>

#include "platform/PictureLimits.h"
#include "imaging/bitmapstuff.h"
#include "platform/picturememory.h"
#include "platform/errors.h"

namespace kadrio {

void CheckSheetSize(int32_t pictureWidth, int32_t pictureHeight, int32_t cols, int32_t rows) {
  if (cols < 0 || rows < 0)
    throw Error("Print Cols and Print Rows must not be negative (they are " + std::to_string(cols) + " and " +
                std::to_string(rows) + ")");
  // Widened before multiplying, so that a huge count reaches the check as its true size instead of
  // overflowing.
  const int64_t w = int64_t(pictureWidth) * cols;
  const int64_t h = int64_t(pictureHeight) * rows;
  if (!WithinPixelBudget(w, h))
    throw Error("The sheet would be " + DescribePictureSize(w, h) + ", more than the program can hold (" +
                PixelBudgetText() + ")");
}

QImage TileImage(const QImage& picture, int32_t cols, int32_t rows) {
  // Must come first: the int products below rely on the sheet's sides being bounded.
  CheckSheetSize(picture.width(), picture.height(), cols, rows);
  const int w = picture.width();
  const int h = picture.height();
  if (w * cols == 0 || h * rows == 0) return QImage();
  QImage sheet = kadrio::NewWorkingImage(w * cols, h * rows);
  const QImage source = picture.format() == kWorkingFormat ? picture : picture.convertToFormat(kWorkingFormat);
  const size_t cellBytes = size_t(w) * 3;
  // Build one sheet row from a picture row, then copy it to the matching row of every cell below.
  for (int y = 0; y < h; ++y) {
    uchar* first = sheet.scanLine(y);
    const uchar* src = source.constScanLine(y);
    for (int c = 0; c < cols; ++c) std::memcpy(first + c * cellBytes, src, cellBytes);
    // For a 413 x 531 picture in 2 columns and 3 rows, sheet row 5 is filled with two copies and
    // then repeated at rows 536 and 1067.
    for (int r = 1; r < rows; ++r) std::memcpy(sheet.scanLine(r * h + y), first, cellBytes * cols);
  }
  return sheet;
}

}  // namespace kadrio
