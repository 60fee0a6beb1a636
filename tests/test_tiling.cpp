// The print sheet: exact copies without gaps, and the refusals that keep a sheet holdable.
#include <gtest/gtest.h>

#include "imaging/Tiling.h"
#include "imaging/bitmapstuff.h"
#include "platform/errors.h"

using namespace kadrio;

namespace {

// Tiles a patterned photo with TileImage and compares cells of the sheet with the photo byte for
// byte, so a gap or a shifted copy shows. Empty input, format conversion and the size limits are
// checked separately, the limits through CheckSheetSize without building a sheet.
QImage Pattern(int w, int h) {
  QImage img(w, h, QImage::Format_BGR888);
  for (int y = 0; y < h; ++y) {
    uchar* row = img.scanLine(y);
    // Neighbouring bytes differ by 7 and rows by 13, modulo 256: x = 40 in row 0 gives 280, stored
    // as 24.
    for (int x = 0; x < w * 3; ++x) row[x] = static_cast<uchar>((x * 7 + y * 13) & 0xFF);
  }
  return img;
}

bool CellEquals(const QImage& sheet, const QImage& cell, int left, int top) {
  // Goes row by row because sheet and cell have different row lengths; padding is left out.
  for (int y = 0; y < cell.height(); ++y)
    if (memcmp(sheet.constScanLine(top + y) + left * 3, cell.constScanLine(y), cell.width() * 3) != 0) return false;
  return true;
}

}  // namespace

TEST(TileImage, FourByTwoSheetOfA413x531Photo) {
  const QImage photo = Pattern(413, 531);
  const QImage sheet = TileImage(photo, 4, 2);
  ASSERT_EQ(sheet.size(), QSize(1652, 1062));
  EXPECT_EQ(sheet.format(), QImage::Format_BGR888);
  for (int x : {0, 413, 826, 1239})
    for (int y : {0, 531}) EXPECT_TRUE(CellEquals(sheet, photo, x, y)) << x << "," << y;
}

TEST(TileImage, TilingTwiceGivesSixteenByFour) {
  const QImage photo = Pattern(413, 531);
  const QImage twice = TileImage(TileImage(photo, 4, 2), 4, 2);
  ASSERT_EQ(twice.size(), QSize(6608, 2124));
  // The last cell, column 15 of 16 and row 3 of 4.
  EXPECT_TRUE(CellEquals(twice, photo, 15 * 413, 3 * 531));
}

TEST(TileImage, ZeroCountsGiveAnEmptySheet) {
  EXPECT_TRUE(TileImage(Pattern(10, 10), 0, 2).isNull());
  EXPECT_TRUE(TileImage(Pattern(10, 10), 3, 0).isNull());
  EXPECT_TRUE(TileImage(QImage(), 3, 2).isNull());
}

TEST(TileImage, OtherFormatsAreTiledAsTwentyFourBit) {
  QImage rgb(5, 4, QImage::Format_RGB32);
  rgb.fill(QColor(10, 20, 30));
  const QImage sheet = TileImage(rgb, 2, 3);
  ASSERT_EQ(sheet.size(), QSize(10, 12));
  EXPECT_EQ(sheet.pixelColor(9, 11), QColor(10, 20, 30));
}

TEST(TileImage, RefusesNegativeCountsAndOversizedSheets) {
  struct Case {
    int w, h, cols, rows;
  };
  // 66 * 1000 = 66000 is too long a side. The last case has sides of only 60000 but 3,600,000,000
  // pixels.
  const Case refused[] = {{10, 10, -1, 2}, {10, 10, 2, -1}, {1000, 10, 66, 1}, {10, 1000, 1, 66},
                          {30000, 30000, 2, 2}};
  for (const Case& c : refused) EXPECT_THROW(CheckSheetSize(c.w, c.h, c.cols, c.rows), Error);
  EXPECT_NO_THROW(CheckSheetSize(413, 531, 4, 2));
  EXPECT_NO_THROW(CheckSheetSize(65535, 1, 1, 1));
}
