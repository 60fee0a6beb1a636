// The HEIF (HEIC, AVIF) and WebP readers on files the libraries' encoders make here: pixels
// against the library's own decode, the eight orientations, transparency, grey, 10 and 12-bit
// samples, the first frame of an animation, the picture budget and damaged files.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <string>
#include <vector>

#include "HeifWebpSamples.h"
#include "formats/FormatSupport.h"
#include "formats/HeifBoxes.h"
#include "formats/PictureRegistry.h"
#include "platform/errors.h"

namespace kadrio {
namespace {

using namespace kadrio::test;

QImage Load(const std::string& extension, const QByteArray& bytes) {
  RegisterStandardReaders();
  return PictureRegistry::Instance().LoadFromBytes(extension, bytes);
}

std::string MessageOf(const std::string& extension, const QByteArray& bytes) {
  try {
    Load(extension, bytes);
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

// Four quadrants of distinct colours over gentle gradients, so any turn or mirror shows.
QImage Quadrants(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool right = x >= w / 2, bottom = y >= h / 2;
      const int shade = (x + y) % 16;
      QRgb c = !right && !bottom ? qRgb(220, 40 + shade, 40)
               : right && !bottom ? qRgb(40, 200 + shade, 40)
               : !right           ? qRgb(40, 40 + shade, 220)
                                  : qRgb(230, 230, 40 + shade);
      image.setPixel(x, y, c);
    }
  return image;
}

// Mean absolute difference of the colour samples of two pictures of one size.
double MeanDifference(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * x.width() * x.height());
}

// The stored picture that `orientation` shows as `upright`: 6 and 8 undo each other, the
// other orientations undo themselves.
QImage StoredFor(const QImage& upright, int orientation) {
  const int inverse = orientation == 6 ? 8 : orientation == 8 ? 6 : orientation;
  return formats::ApplyOrientation(upright, inverse);
}

// ---------------------------------------------------------------- pixels

TEST(HeifReader, PixelsAreTheLibrarysOwnDecode) {
  const QImage photo = Quadrants(120, 90);
  for (const HeifCodec codec : {HeifCodec::Hevc, HeifCodec::Av1}) {
    HeifOptions o;
    o.codec = codec;
    const QByteArray file = EncodeHeif(photo, o);
    const std::string extension = codec == HeifCodec::Hevc ? "heic" : "avif";
    SCOPED_TRACE(extension);
    const QImage ours = Load(extension, file);
    ASSERT_EQ(ours.size(), QSize(120, 90));
    EXPECT_FALSE(ours.hasAlphaChannel());
    EXPECT_EQ(ours.convertToFormat(QImage::Format_RGB32), LibheifDecode(file));
    EXPECT_LT(MeanDifference(ours, photo), 4.0);
  }
}

TEST(HeifReader, EveryExtensionInAnyCaseReadsTheFile) {
  const QByteArray heic = EncodeHeif(Quadrants(64, 48), HeifOptions{});
  for (const char* extension : {"heic", "HEIC", "heif", "Heif", "hif", "HIF"}) {
    std::string name;
    RegisterStandardReaders();
    EXPECT_EQ(PictureRegistry::Instance().LoadFromBytes(extension, heic, &name).size(), QSize(64, 48)) << extension;
    EXPECT_EQ(name, "HEIF");
  }
  HeifOptions av1;
  av1.codec = HeifCodec::Av1;
  const QByteArray avif = EncodeHeif(Quadrants(64, 48), av1);
  for (const char* extension : {"avif", "AVIF"}) EXPECT_EQ(Load(extension, avif).size(), QSize(64, 48));
  const QByteArray webp = EncodeWebp(Quadrants(64, 48), 90);
  for (const char* extension : {"webp", "WEBP", "WebP"}) EXPECT_EQ(Load(extension, webp).size(), QSize(64, 48));
}

// ---------------------------------------------------------------- orientation

// Each orientation written as the file's rotation and mirroring opens upright; an EXIF block
// repeating it (as phones write one) is not applied on top.
TEST(HeifReader, EachOrientationOpensUpright) {
  const QImage upright = Quadrants(96, 64);
  for (int orientation = 1; orientation <= 8; ++orientation) {
    for (const HeifCodec codec : {HeifCodec::Hevc, HeifCodec::Av1}) {
      if (codec == HeifCodec::Av1 && orientation != 6 && orientation != 5) continue;
      SCOPED_TRACE("orientation " + std::to_string(orientation) + (codec == HeifCodec::Av1 ? " AVIF" : " HEIC"));
      HeifOptions o;
      o.codec = codec;
      o.quality = 95;
      o.orientation = orientation;
      o.exifOrientation = orientation;
      const QImage shown = Load(codec == HeifCodec::Hevc ? "heic" : "avif", EncodeHeif(StoredFor(upright, orientation), o));
      ASSERT_EQ(shown.size(), upright.size());
      EXPECT_LT(MeanDifference(shown, upright), 4.0);
    }
  }
}

TEST(WebpReader, EachExifOrientationOpensUpright) {
  const QImage upright = Quadrants(96, 64);
  for (int orientation = 1; orientation <= 8; ++orientation) {
    for (const bool prefixed : {false, true}) {
      SCOPED_TRACE("orientation " + std::to_string(orientation) + (prefixed ? " with Exif prefix" : ""));
      const QByteArray file = WebpWithExif(EncodeWebp(StoredFor(upright, orientation), -1), orientation, prefixed);
      const QImage shown = Load("webp", file);
      ASSERT_EQ(shown.size(), upright.size());
      EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), upright);
    }
  }
}

// ---------------------------------------------------------------- pixel formats

TEST(HeifWebpReaders, TransparencyIsComposedOverWhite) {
  QImage picture(64, 48, QImage::Format_ARGB32);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) picture.setPixel(x, y, x < 32 ? qRgba(200, 30, 30, 255) : qRgba(200, 30, 30, 0));
  picture.setPixel(10, 10, qRgba(0, 0, 200, 128));
  const QImage webp = Load("webp", EncodeWebp(picture, -1, true));
  EXPECT_FALSE(webp.hasAlphaChannel());
  EXPECT_EQ(webp.pixel(5, 5), qRgb(200, 30, 30));
  EXPECT_EQ(webp.pixel(50, 20), qRgb(255, 255, 255));
  EXPECT_EQ(webp.pixel(10, 10), formats::BlendOverWhite(0, 0, 200, 128));

  HeifOptions o;
  o.alpha = true;
  o.lossless = true;
  const QImage heic = Load("heic", EncodeHeif(picture, o));
  EXPECT_FALSE(heic.hasAlphaChannel());
  const QRgb opaque = heic.pixel(5, 5), clear = heic.pixel(50, 20);
  EXPECT_NEAR(qRed(opaque), 200, 8);
  EXPECT_NEAR(qGreen(opaque), 30, 8);
  EXPECT_EQ(clear, qRgb(255, 255, 255));
}

TEST(HeifReader, GreyPicturesOpen) {
  QImage grey(64, 48, QImage::Format_RGB32);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) grey.setPixel(x, y, qRgb(0, x * 4, 0));
  for (const HeifCodec codec : {HeifCodec::Hevc, HeifCodec::Av1}) {
    HeifOptions o;
    o.codec = codec;
    o.grey = true;
    o.lossless = true;
    const QImage shown = Load(codec == HeifCodec::Hevc ? "heic" : "avif", EncodeHeif(grey, o));
    ASSERT_EQ(shown.size(), QSize(64, 48));
    for (const int x : {0, 20, 63}) {
      const QRgb p = shown.pixel(x, 24);
      EXPECT_NEAR(qGreen(p), x * 4, 2) << x;
      EXPECT_EQ(qRed(p), qGreen(p));
      EXPECT_EQ(qBlue(p), qGreen(p));
    }
  }
}

// 10 and 12-bit samples come to the nearest 8-bit value, v x 255 / (2^bits - 1), where cutting
// the low bits would give one less for about half of them.
TEST(HeifReader, DeepSamplesAreRoundedToEightBits) {
  // Every 8-bit value v, stored as v followed by low bits all set (4v + 3 at 10 bits): cutting
  // the low bits gives v, the nearest 8-bit value is v + 1 for the darker half. Lossless, so
  // the file holds just these samples (libaom cannot write 10-bit grey losslessly).
  QImage ramp(256, 8, QImage::Format_RGB32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 256; ++x) ramp.setPixel(x, y, qRgb(0, x, 0));
  const struct {
    int bits;
    HeifCodec codec;
  } cases[] = {{10, HeifCodec::Hevc}, {12, HeifCodec::Hevc}, {12, HeifCodec::Av1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits" + (c.codec == HeifCodec::Av1 ? " AVIF" : " HEIC"));
    const int max = (1 << c.bits) - 1;
    HeifOptions o;
    o.codec = c.codec;
    o.grey = true;
    o.lossless = true;
    o.bits = c.bits;
    o.lowBits = (1 << (c.bits - 8)) - 1;
    const QImage shown = Load(c.codec == HeifCodec::Hevc ? "heic" : "avif", EncodeHeif(ramp, o));
    ASSERT_EQ(shown.size(), QSize(256, 8));
    int exact = 0, cutDiffers = 0;
    for (int x = 0; x < 256; ++x) {
      const int stored = (x << (c.bits - 8)) | o.lowBits;
      const int rounded = (stored * 255 + max / 2) / max;
      exact += qGreen(shown.pixel(x, 4)) == rounded;
      cutDiffers += (stored >> (c.bits - 8)) != rounded;
    }
    EXPECT_EQ(exact, 256);
    EXPECT_GT(cutDiffers, 0);  // the ramp tells rounding from cutting
  }
}

TEST(WebpReader, AnAnimationGivesItsFirstFrame) {
  QImage red(40, 30, QImage::Format_RGB32), blue(40, 30, QImage::Format_RGB32);
  red.fill(qRgb(220, 20, 20));
  blue.fill(qRgb(20, 20, 220));
  const QImage shown = Load("webp", AnimatedWebp({red, blue, blue}));
  ASSERT_EQ(shown.size(), QSize(40, 30));
  EXPECT_EQ(shown.pixel(20, 15), qRgb(220, 20, 20));
  EXPECT_EQ(shown.pixel(39, 29), qRgb(220, 20, 20));
}

// ---------------------------------------------------------------- budget and damage

// A grid canvas lives in the grid item's data. libheif wraps a picture whose size the codec
// cannot hold exactly (odd sides) in a grid of one tile; its descriptor is in the idat box.
QByteArray OneTileGrid() { return EncodeHeif(Quadrants(101, 75), HeifOptions{}); }

TEST(HeifReader, AGridIsAPicture) {
  const QByteArray grid = OneTileGrid();
  ASSERT_EQ(formats::ReadHeifItems(grid).canvases.size(), 1u);
  EXPECT_EQ(formats::FourCCText(formats::ReadHeifItems(grid).primaryType), "grid");
  const QImage shown = Load("heic", grid);
  ASSERT_EQ(shown.size(), QSize(101, 75));
  EXPECT_LT(MeanDifference(shown, Quadrants(101, 75)), 5.0);
}

TEST(HeifWebpReaders, PicturesAboveTheBudgetAreRefusedFromTheHeader) {
  // The grid declares 32,000 x 32,000 pixels (1 gigapixel) in two bytes a side.
  QByteArray grid = OneTileGrid();
  const qsizetype idat = grid.indexOf("idat");
  ASSERT_GT(idat, 0);
  const char huge[] = {0x7d, 0x00, 0x7d, 0x00};
  grid.replace(idat + 4 + 4, 4, QByteArray(huge, 4));
  EXPECT_NE(MessageOf("heic", grid).find("too large (32000 x 32000 pixels"), std::string::npos) << MessageOf("heic", grid);

  // A lossless WebP header of 16383 x 16383 pixels, the most the format has (268 megapixels).
  QByteArray vp8l("RIFF\x52\0\0\0WEBPVP8L\x45\0\0\0\x2f", 21);
  const uint32_t bits = 16382u | 16382u << 14;
  for (int i = 0; i < 4; ++i) vp8l.append(char(bits >> (8 * i)));
  vp8l.append(QByteArray(65, '\0'));
  EXPECT_NE(MessageOf("webp", vp8l).find("too large (16383 x 16383 pixels"), std::string::npos) << MessageOf("webp", vp8l);
}

TEST(HeifWebpReaders, DamagedFilesGiveAClearMessageNamingTheFile) {
  QTemporaryDir dir;
  const QByteArray heic = EncodeHeif(Quadrants(128, 96), HeifOptions{});
  HeifOptions av1;
  av1.codec = HeifCodec::Av1;
  const QByteArray avif = EncodeHeif(Quadrants(128, 96), av1);
  QByteArray grid = OneTileGrid();
  // The grid's one tile reference points at an item that is not there.
  const qsizetype dimg = grid.indexOf("dimg");
  ASSERT_GT(dimg, 0);
  QByteArray missingTile = grid;
  missingTile[dimg + 4 + 2 + 2 + 1] = char(0x09);
  QByteArray noTiles = grid;
  noTiles[grid.indexOf("idat") + 4 + 3] = char(1);  // two columns of tiles, one tile referenced
  QByteArray unknownCodec = heic;
  unknownCodec.replace(unknownCodec.indexOf("hvc1"), 4, "zzz1");
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* says;
  } cases[] = {
      {"cut.heic", heic.left(heic.size() / 2), "cut short"},
      {"header.heic", heic.left(40), ""},
      {"cut.avif", avif.left(avif.size() - 20), ""},
      {"missing-tile.heic", missingTile, ""},
      {"no-tiles.heic", noTiles, "tiles missing"},
      {"unknown-codec.heic", unknownCodec, "cannot decode"},
      {"empty.webp", QByteArray(), "WebP"},
      {"header.webp", EncodeWebp(Quadrants(64, 48), 80).left(20), "cut short"},
      {"riff.webp", QByteArray("RIFF\x10\0\0\0WEBPVP8 \x04\0\0\0abcd", 24), "WebP"},
  };
  RegisterStandardReaders();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.bytes);
    f.close();
    try {
      PictureRegistry::Instance().LoadFromFile(path);
      ADD_FAILURE() << "opened";
    } catch (const Error& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("Cannot read '" + std::string(c.name) + "': ", 0), 0u) << message;
      EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
  }
}

TEST(WebpReader, AFileCutShortShowsTheRowsItHolds) {
  const QImage photo = Quadrants(160, 120);
  for (const int quality : {90, -1}) {
    SCOPED_TRACE(quality < 0 ? "lossless" : "lossy");
    const QByteArray whole = EncodeWebp(photo, quality);
    const QImage shown = Load("webp", whole.left(whole.size() * 3 / 4));
    ASSERT_EQ(shown.size(), photo.size());
    EXPECT_NEAR(qRed(shown.pixel(10, 2)), 220, 8);  // the top rows are there
    EXPECT_EQ(shown.pixel(150, 119), qRgb(255, 255, 255));  // the bottom is white
  }
}

TEST(HeifWebpReaders, ADamagedFileIsSaidInPlainWordsWithTheLibrarysOnASecondLine) {
  const QByteArray heic = EncodeHeif(Quadrants(128, 96), HeifOptions{});
  RegisterStandardReaders();
  int withDetail = 0;
  for (const int percent : {30, 60, 90, 99}) {
    SCOPED_TRACE(percent);
    try {
      PictureRegistry::Instance().LoadFromBytes("heic", heic.left(heic.size() * percent / 100));
      ADD_FAILURE() << "opened";
    } catch (const Error& e) {
      const std::string message = e.what();
      const std::string first = message.substr(0, message.find('\n'));
      // The first line says what is wrong in words; the library's own (its boxes, "iloc",
      // "Invalid input") only after a line break.
      EXPECT_TRUE(first.find("cut short") != std::string::npos || first.find("damaged") != std::string::npos) << message;
      for (const char* internal : {"iloc", "box", "Invalid input", "End of data"})
        EXPECT_EQ(first.find(internal), std::string::npos) << message;
      if (message.find('\n') != std::string::npos) {
        EXPECT_EQ(message.substr(first.size(), 9), "\nDetail: ") << message;
        ++withDetail;
      }
    }
  }
  EXPECT_GT(withDetail, 0);
}

}  // namespace
}  // namespace kadrio
