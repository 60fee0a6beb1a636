// Small files that declare huge pictures: every reader stays within the pixel budget, metafiles
// are drawn at a bounded size, and an ordinary large photo still opens whole. How much memory
// and time opening these takes is measured by bench/reader_memory.sh, not here.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <cmath>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "output/JpegOutput.h"
#include "formats/PictureRegistry.h"
#include "platform/errors.h"
#include "formats/FormatSupport.h"
#include "test_readers_samples.h"

namespace kadrio {
namespace {

struct Outcome {
  QImage image;
  std::string message;
};

Outcome Open(const std::string& extension, const QByteArray& bytes) {
  RegisterStandardReaders();
  Outcome o;
  try {
    o.image = PictureRegistry::Instance().LoadFromBytes(extension, bytes);
  } catch (const Error& e) {
    o.message = e.what();
  }
  return o;
}

QByteArray FileBytes(const QString& name) {
  QFile f(test::DataPath(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void AppendChunk(QByteArray& png, const char* type, const QByteArray& data) {
  test::Append32BE(png, uint32_t(data.size()));
  QByteArray body(type, 4);
  body += data;
  png += body;
  test::Append32BE(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
}

// A PNG of width x height black 8-bit RGB pixels, compressed at zlib's level 9 one row at a time:
// 20000 x 20000 makes about 1.1 MB that declares 1.2 GB of pixels.
QByteArray BlackPng(uint32_t width, uint32_t height) {
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  QByteArray header;
  test::Append32BE(header, width);
  test::Append32BE(header, height);
  header.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
  AppendChunk(png, "IHDR", header);
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, 9), Z_OK);
  const std::vector<uint8_t> row(size_t(width) * 3 + 1, 0);  // filter type 0, then black
  std::vector<uint8_t> out(1 << 16);
  QByteArray idat;
  for (uint32_t y = 0; y < height; ++y) {
    z.next_in = const_cast<Bytef*>(row.data());
    z.avail_in = uInt(row.size());
    const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = out.data();
      z.avail_out = uInt(out.size());
      deflate(&z, flush);
      idat.append(reinterpret_cast<const char*>(out.data()), qsizetype(out.size() - z.avail_out));
    } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
  }
  deflateEnd(&z);
  AppendChunk(png, "IDAT", idat);
  AppendChunk(png, "IEND", QByteArray());
  return png;
}

TEST(PixelBudget, AHandMadePngOfFourHundredMegapixelsIsRefusedByItsHeader) {
  const QByteArray png = BlackPng(20000, 20000);
  EXPECT_LT(png.size(), 2 << 20);
  const Outcome o = Open("png", png);
  EXPECT_TRUE(o.image.isNull());
  EXPECT_EQ(o.message,
            "the picture is too large (20000 x 20000 pixels (400 megapixels); at most 65535 pixels a side and 256 "
            "megapixels can be opened)");
}

// GraphicsMagick is held to the budget by its own limits and refuses before allocating its pixels;
// its wide pixels (8 bytes and more) hold its pictures to about 1 GB of memory.
TEST(PixelBudget, GraphicsMagickRefusesAboveItsLimitsAndOpensBelow) {
  auto pbm = [](int width, int height, bool withPixels) {
    QByteArray b = "P4\n" + QByteArray::number(width) + " " + QByteArray::number(height) + "\n";
    if (withPixels) b += QByteArray(qsizetype((width + 7) / 8) * height, '\0');
    return b;
  };
  struct Case {
    const char* what;
    QByteArray bytes;
    int width;  // 0: refused
  } cases[] = {
      {"400 megapixels declared", pbm(20000, 20000, false), 0},
      {"144 megapixels: more than its 1 GB", pbm(12000, 12000, true), 0},
      {"a 2000 x 1500 page", pbm(2000, 1500, true), 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Portable bitmaps have a reader of our own; GraphicsMagick's coder for them is called here.
    Outcome o;
    try {
      o.image = formats::ReadWithMagick(c.bytes, "PNM", "portable pixmap");
    } catch (const Error& e) {
      o.message = e.what();
    }
    if (c.width == 0) {
      EXPECT_TRUE(o.image.isNull());
      EXPECT_EQ(o.message.rfind("the picture is too large (", 0), 0u) << o.message;
      EXPECT_NE(o.message.find("256 megapixels"), std::string::npos) << o.message;
    } else {
      ASSERT_FALSE(o.image.isNull()) << o.message;
      EXPECT_EQ(o.image.width(), c.width);
      EXPECT_EQ(o.image.format(), QImage::Format_RGB32);
      // Copied straight into the result: the bytes RGB32 keeps unused must still be 0xff.
      EXPECT_EQ(reinterpret_cast<const QRgb*>(o.image.constScanLine(1499))[1999], qRgb(255, 255, 255));
    }
  }
}

// The two metafiles found by fuzzing: a few hundred bytes drawing 184 and 170 megapixels at the
// metafile's own density. They are drawn with the longer side at 4096 pixels, the aspect kept.
TEST(PixelBudget, TinyMetafilesAreDrawnAtABoundedSize) {
  struct Case {
    const char* file;
    double width, height;  // at the metafile's own density
  } cases[] = {
      {"regressions/wmf-350-bytes-declaring-3180x57888.wmf", 3180, 57888},
      {"regressions/wmf-196-bytes-declaring-13599x12502.wmf", 13599, 12502},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const QByteArray bytes = FileBytes(QString::fromLatin1(c.file));
    ASSERT_FALSE(bytes.isEmpty());
    const Outcome o = Open("wmf", bytes);
    ASSERT_FALSE(o.image.isNull()) << o.message;
    const int longer = std::max(o.image.width(), o.image.height());
    EXPECT_LE(longer, 4096);
    EXPECT_GE(longer, 4090);
    const double aspect = double(o.image.width()) / o.image.height();
    EXPECT_NEAR(aspect, c.width / c.height, 2.0 / std::min(o.image.width(), o.image.height()));
  }
}

// An EPS file whose preview is a metafile shows it at its page's size, which is bounded like any
// metafile's; a TIFF preview is not a drawing and keeps the page's size within the budget.
TEST(PixelBudget, AnEpsMetafilePreviewOnAHugePageIsShownAtABoundedSize) {
  const QByteArray wmf = FileBytes(QStringLiteral("regressions/wmf-350-bytes-declaring-3180x57888.wmf"));
  ASSERT_FALSE(wmf.isEmpty());
  struct Case {
    const char* box;
    int width, height;
  } cases[] = {
      {"0 0 60000 30000", 4096, 2048},
      {"10 10 8202 4106", 4096, 2048},  // 8192 x 4096 points
      {"0 0 300 400", 300, 400},        // small pages as before
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    const QByteArray ps = QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: ") + c.box + "\n%%EOF\n";
    QByteArray eps;
    test::Append32(eps, 0xc6d3d0c5u);
    test::Append32(eps, 30);                                  // PostScript
    test::Append32(eps, uint32_t(ps.size()));
    test::Append32(eps, uint32_t(30 + ps.size()));            // metafile preview
    test::Append32(eps, uint32_t(wmf.size()));
    test::Append32(eps, 0);                                   // no TIFF preview
    test::Append32(eps, 0);
    test::Append16(eps, 0xffff);
    eps += ps + wmf;
    const Outcome o = Open("eps", eps);
    ASSERT_FALSE(o.image.isNull()) << o.message;
    EXPECT_EQ(o.image.width(), c.width);
    EXPECT_EQ(o.image.height(), c.height);
  }
}

TEST(PixelBudget, AnEnhancedMetafileWithAHugeFrameIsDrawnAtABoundedSize) {
  struct Case {
    int32_t frameRight, frameBottom;  // hundredths of a millimetre, at 10 pixels a millimetre
    int width, height;
  } cases[] = {
      {1000, 1000, 100, 100},                // small: its own size, as before
      {40960, 20480, 4096, 2048},            // exactly the bound
      {10000000, 5000000, 4096, 2048},       // 100,000 x 50,000 pixels declared
      {2000000000, 1000000, 4096, 2},        // a strip of 200 million pixels by 100
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frameRight);
    QByteArray emf = test::RasterEmf();
    QByteArray right, bottom;
    test::Append32(right, uint32_t(c.frameRight));
    test::Append32(bottom, uint32_t(c.frameBottom));
    emf.replace(32, 4, right);
    emf.replace(36, 4, bottom);
    const Outcome o = Open("emf", emf);
    ASSERT_FALSE(o.image.isNull()) << o.message;
    EXPECT_EQ(o.image.width(), c.width);
    EXPECT_EQ(o.image.height(), c.height);
  }
  // The bitmap record is scaled with its frame: a frame of 10,000 pixels drawn at 4096 puts the
  // 2 x 2 bitmap at (10, 20) 20 x 20 at about (4.1, 8.2) 8.2 x 8.2, its top-left pixel red.
  QByteArray emf = test::RasterEmf();
  QByteArray side;
  test::Append32(side, 100000);
  emf.replace(32, 4, side);
  emf.replace(36, 4, side);
  const Outcome o = Open("emf", emf);
  ASSERT_FALSE(o.image.isNull()) << o.message;
  ASSERT_EQ(o.image.size(), QSize(4096, 4096));
  const QRgb red = o.image.pixel(6, 10);
  EXPECT_GT(qRed(red), 200);
  EXPECT_LT(qGreen(red), 80);
  EXPECT_LT(qBlue(red), 80);
  for (const QPoint& p : {QPoint(2, 2), QPoint(20, 20), QPoint(4000, 4000)})
    EXPECT_EQ(o.image.pixel(p), qRgb(255, 255, 255)) << p.x() << "," << p.y();
}

TEST(PixelBudget, ATwentyFourMegapixelJpegStillOpensWhole) {
  QImage photo(6000, 4000, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
    for (int x = 0; x < photo.width(); ++x) row[x] = qRgb(x & 0xff, y & 0xff, 128);
  }
  QByteArray jpeg;
  EncodeJpeg(photo, 90, jpeg);
  const Outcome o = Open("jpg", jpeg);
  ASSERT_FALSE(o.image.isNull()) << o.message;
  EXPECT_EQ(o.image.size(), QSize(6000, 4000));
  const QRgb p = o.image.pixel(3000 + 64, 2000 + 64);
  EXPECT_NEAR(qBlue(p), 128, 8);
}

}  // namespace
}  // namespace kadrio
