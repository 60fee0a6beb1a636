// The clipboard copy: a picture put there comes back with the same pixels.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <cstring>

#include "platform/widgets/Clipboard.h"

namespace kadrio {
namespace {

// Fills a BGR888 picture with a fixed pattern in which the three bytes follow different formulas
// in x and y, so a shifted row or swapped channels changes the result. At x 1, y 0 the bytes are
// 37, 5 and 1.
QImage Picture(int width, int height) {
  QImage image(width, height, QImage::Format_BGR888);
  for (int y = 0; y < height; ++y) {
    // Each row is fetched through scanLine because QImage aligns rows to four bytes: at width 97
    // the pixels take 291 bytes and the row 292.
    uchar* row = image.scanLine(y);
    for (int x = 0; x < width; ++x) {
      row[3 * x + 0] = static_cast<uchar>((x * 37 + y * 11) & 0xFF);
      row[3 * x + 1] = static_cast<uchar>((x * 5 + y * 91) & 0xFF);
      row[3 * x + 2] = static_cast<uchar>((x ^ y) & 0xFF);
    }
  }
  return image;
}

// Pixel-for-pixel equality whatever the formats are.
bool SamePixels(const QImage& a, const QImage& b) {
  // Must come first: the loop takes its row count and row length from the first picture and would
  // read past a smaller second one.
  if (a.size() != b.size()) return false;
  // One common format gives three bytes per pixel on both sides; comparing width * 3 bytes leaves
  // out the row padding, which is not part of the picture.
  const QImage ra = a.convertToFormat(QImage::Format_RGB888);
  const QImage rb = b.convertToFormat(QImage::Format_RGB888);
  for (int y = 0; y < ra.height(); ++y)
    if (std::memcmp(ra.constScanLine(y), rb.constScanLine(y), static_cast<size_t>(ra.width()) * 3) != 0)
      return false;
  return true;
}

TEST(Clipboard, PictureRoundTripsExactly) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  ASSERT_NE(clipboard, nullptr);
  clipboard->setText(QStringLiteral("something else first"));

  for (const QSize size : {QSize(413, 531), QSize(97, 61), QSize(1, 1)}) {  // odd widths pad their rows
    SCOPED_TRACE(size.width());
    const QImage picture = Picture(size.width(), size.height());
    CopyPictureToClipboard(picture);
    const QMimeData* data = clipboard->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasImage());
    EXPECT_FALSE(data->hasText());  // the earlier contents are gone
    const QImage pasted = clipboard->image();
    ASSERT_FALSE(pasted.isNull());
    EXPECT_TRUE(SamePixels(pasted, picture));
  }
}

TEST(Clipboard, ASecondCopyReplacesTheFirst) {
  const QImage first = Picture(40, 30);
  QImage second = Picture(40, 30);
  // The pattern gives red 14, green 86, blue 102 at this point, so the two pictures surely differ
  // and the last check can tell them apart.
  second.setPixel(7, 9, qRgb(1, 2, 3));
  CopyPictureToClipboard(first);
  CopyPictureToClipboard(second);
  const QImage pasted = QGuiApplication::clipboard()->image();
  EXPECT_TRUE(SamePixels(pasted, second));
  EXPECT_FALSE(SamePixels(pasted, first));
}

TEST(Clipboard, CarriesTheDensityInThePngAndThePicture) {
  const QImage picture = Picture(413, 531);
  CopyPictureToClipboard(picture, 300);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  const QByteArray png = data->data(QStringLiteral("image/png"));
  ASSERT_TRUE(png.startsWith("\x89PNG"));
  // pHYs: pixels per metre for x and y, unit 1 (metre). 300 dpi is 11811 per metre.
  const int at = png.indexOf("pHYs");
  ASSERT_GT(at, 0);
  // The offset 4 skips the chunk's type name. 300 / 0.0254 rounds to 11811, which is 2e23 in
  // hexadecimal, stored big-endian in four bytes for each axis.
  EXPECT_EQ(png.mid(at + 4, 9), QByteArray::fromHex("00002e2300002e2301"));
  const QImage fromPng = QImage::fromData(png, "PNG");
  EXPECT_TRUE(SamePixels(fromPng, picture));
  EXPECT_EQ(fromPng.dotsPerMeterX(), 11811);
  const QImage pasted = QGuiApplication::clipboard()->image();
  EXPECT_EQ(pasted.dotsPerMeterX(), 11811);
  EXPECT_EQ(pasted.dotsPerMeterY(), 11811);
  EXPECT_TRUE(SamePixels(pasted, picture));

  // Without a density the picture goes as it is.
  CopyPictureToClipboard(picture, 0);
  // A density of 0 means none is known, so no separate PNG entry is offered.
  EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->formats().contains(QStringLiteral("image/png")));
  EXPECT_TRUE(SamePixels(QGuiApplication::clipboard()->image(), picture));
}

}  // namespace
}  // namespace kadrio
