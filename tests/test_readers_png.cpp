// The PNG reader gives the same pixels whatever path a file takes through it: the PngSuite
// files (every colour type and depth, palettes, transparency, interlacing, broken files) whole
// and cut short are pinned by digests of their decoded pixels, and pictures written here in
// each layout must come back exactly as they were written.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QList>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/PictureRegistry.h"
#include "platform/errors.h"
#include "platform/formats/FormatSupport.h"

namespace kadrio {
namespace {

QImage LoadPng(const QByteArray& bytes) {
  RegisterStandardReaders();
  return PictureRegistry::Instance().LoadFromBytes("png", bytes);
}

// What a decode shows, independent of the picture's memory layout: "refused" for an error,
// else the size and a digest of the pixels as 0xffRRGGBB values.
std::string Outcome(const QByteArray& bytes) {
  QImage image;
  try {
    image = LoadPng(bytes);
  } catch (const Error&) {
    return "refused";
  }
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  QCryptographicHash hash(QCryptographicHash::Sha1);
  for (int y = 0; y < rgb.height(); ++y) {
    std::vector<uint32_t> row(size_t(rgb.width()));
    const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) row[size_t(x)] = 0xff000000u | line[x];
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(row.data()), qsizetype(row.size() * 4)));
  }
  return std::to_string(rgb.width()) + "x" + std::to_string(rgb.height()) + ":" +
         hash.result().toHex().left(16).toStdString();
}

QByteArray Read(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  return f.readAll();
}

struct Pinned {
  const char* file;
  const char* whole;  // the outcome of the whole file
  const char* cuts;   // digest of the outcomes of the file cut to 1/8 .. 7/8 of its length
};

// Digest of the outcomes of the file cut at seven lengths, so that the rows a short file
// shows (and the white below them) are pinned too.
std::string CutsOutcome(const QByteArray& bytes, std::string* listing) {
  QCryptographicHash hash(QCryptographicHash::Sha1);
  for (int k = 1; k < 8; ++k) {
    const qsizetype length = bytes.size() * k / 8;
    const std::string outcome = Outcome(bytes.left(length));
    *listing += " " + std::to_string(length) + "=" + outcome;
    hash.addData(QByteArrayView(outcome.data(), qsizetype(outcome.size())));
    hash.addData(QByteArrayView("\n", 1));
  }
  return hash.result().toHex().left(16).toStdString();
}

TEST(PngReader, PngSuiteFilesDecodeToThePinnedPixels) {
  // Every cut of a single-chunk file is refused: its one compressed block is broken.
  const char* const kAllCutsRefused = "f29f5294b70af526";
  const Pinned table[] = {
      {"basi3p08.png", "32x32:698dda75d2544030", kAllCutsRefused},
      {"basn0g01.png", "32x32:1f7519d79f1101a5", kAllCutsRefused},
      {"basn0g16.png", "32x32:c034a962e56a747e", kAllCutsRefused},
      {"basn2c16.png", "32x32:72c5836a2e81b3cf", kAllCutsRefused},
      {"basn3p04.png", "32x32:26758175d4f6ddc2", kAllCutsRefused},
      {"basn4a08.png", "32x32:36ad214cad43db04", "43b4793dc71f0302"},
      {"basn6a16.png", "32x32:0802735666428614", kAllCutsRefused},
      {"s01i3p01.png", "1x1:7d7bf12831b5627b", kAllCutsRefused},
      {"tbbn3p08.png", "32x32:805af3a43ca4aa65", kAllCutsRefused},
      {"tbrn2c08.png", "32x32:d2a4ff1b93131238", kAllCutsRefused},
      {"xc1n0g08.png", "refused", kAllCutsRefused},
      {"xcsn0g01.png", "refused", kAllCutsRefused},
      {"xd0n2c08.png", "refused", kAllCutsRefused},
      {"xhdn0g08.png", "refused", kAllCutsRefused},
      {"xs1n0g01.png", "refused", kAllCutsRefused},
  };
  const QDir dir(QStringLiteral(KADRIO_TEST_DATA "/pngsuite"));
  ASSERT_EQ(dir.entryList({QStringLiteral("*.png")}, QDir::Files).size(), qsizetype(std::size(table)));
  for (const Pinned& p : table) {
    const QByteArray bytes = Read(dir.filePath(QString::fromUtf8(p.file)));
    ASSERT_FALSE(bytes.isEmpty()) << p.file;
    EXPECT_EQ(Outcome(bytes), p.whole) << p.file;
    std::string listing;
    EXPECT_EQ(CutsOutcome(bytes, &listing), p.cuts) << p.file << ":" << listing;
  }
}

// Noise, so that every row is different and the compressed data spans many chunks.
QImage Noise(int width, int height, QImage::Format format, uint32_t seed) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      row[x] = seed >> 8 | (seed & 0xff) << 24;
    }
  }
  if (format == QImage::Format_Indexed8) {
    QList<QRgb> palette;
    for (int i = 0; i < 200; ++i) palette << qRgb(i, 255 - i, (i * 7) & 0xff);
    return image.convertToFormat(format, palette, Qt::ThresholdDither);
  }
  return image.convertToFormat(format);
}

QByteArray AsPng(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, "PNG"));
  return bytes;
}

// The source as the program shows it: transparency composed over white.
QImage OverWhite(const QImage& source) {
  QImage expected = source.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < expected.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(expected.scanLine(y));
    for (int x = 0; x < expected.width(); ++x)
      row[x] = formats::BlendOverWhite(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), qAlpha(row[x]));
  }
  return expected.convertToFormat(QImage::Format_RGB32);
}

bool SameRow(const QImage& a, const QImage& b, int y) {
  return std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) == 0;
}

struct Layout {
  const char* name;
  QImage::Format format;
};

const Layout kLayouts[] = {
    {"RGB", QImage::Format_RGB888},      {"grey", QImage::Format_Grayscale8},
    {"palette", QImage::Format_Indexed8}, {"RGB with alpha", QImage::Format_ARGB32},
};

TEST(PngReader, PicturesComeBackAsTheyWereWritten) {
  for (const Layout& layout : kLayouts) {
    const QImage source = Noise(301, 97, layout.format, 7);
    const QImage shown = LoadPng(AsPng(source)).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, OverWhite(source)) << layout.name;
  }
}

// A file cut short shows the rows it holds exactly and white below them.
TEST(PngReader, ShortFileShowsItsRowsAndWhiteBelow) {
  for (const Layout& layout : kLayouts) {
    const QImage source = Noise(301, 97, layout.format, 11);
    const QImage expected = OverWhite(source);
    const QByteArray bytes = AsPng(source);
    const QImage shown = LoadPng(bytes.left(bytes.size() / 2)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), source.size()) << layout.name;
    int held = 0;
    while (held < shown.height() && SameRow(shown, expected, held)) ++held;
    EXPECT_GT(held, 10) << layout.name;
    EXPECT_LT(held, shown.height()) << layout.name;
    QImage white(shown.width(), 1, QImage::Format_RGB32);
    white.fill(Qt::white);
    for (int y = held; y < shown.height(); ++y)
      ASSERT_EQ(shown.copy(0, y, shown.width(), 1), white) << layout.name << " row " << y;
  }
}

}  // namespace
}  // namespace kadrio
