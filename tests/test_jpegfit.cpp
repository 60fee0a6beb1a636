// A JPEG kept within a file-size limit (the highest quality that fits, or nothing written), and
// the header a saved or foreign JPEG file is checked by.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include "ImagingTestSupport.h"
#include "output/JpegFit.h"
#include "output/JpegHeader.h"
#include "output/JpegOutput.h"
#include "output/OnlineLimits.h"
#include "platform/errors.h"

namespace kadrio {
namespace {

using test::NoisePicture;
using test::PhotoLikePicture;

// This is the size of the plain encode. It can be compared with the size of a fitted file because
// the density patch overwrites five bytes in place and leaves the length alone.
int64_t EncodedSize(const QImage& picture, int quality) {
  QByteArray bytes;
  EncodeJpeg(picture, quality, bytes);
  return bytes.size();
}

// A file that cannot be opened gives an empty array, so a comparison with expected content fails
// instead of crashing.
QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The buffer gets its data before it is opened, since QBuffer refuses setData while open. Errors
// thrown by the parser pass through to the caller, which the refusal test needs.
JpegHeaderInfo HeaderOf(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return ParseJpegHeader(buffer);
}

TEST(JpegFit, ANoisyPhotoGetsTheHighestQualityThatFits) {
  const QImage noisy = NoisePicture(320, 320, 7);
  // FitJpeg takes its limit in bytes, while SaveJpegFitting takes kB and is held to 1000 bytes for
  // each.
  const int64_t limit = 60 * 1024;
  ASSERT_GT(EncodedSize(noisy, 90), limit);  // the setting's own quality would not fit
  const FittedJpeg fit = FitJpeg(noisy, 90, limit, 300, QString());
  ASSERT_TRUE(fit.fits);
  EXPECT_LT(fit.quality, 90);
  EXPECT_GE(fit.quality, kLowestFitQuality);
  EXPECT_EQ(fit.size, fit.bytes.size());
  EXPECT_LE(fit.size, limit);
  EXPECT_GT(EncodedSize(noisy, fit.quality + 1), limit);  // one step up is too large
  // The bytes are the encoder's at that quality with the density patched in.
  QByteArray expected;
  EncodeJpeg(noisy, fit.quality, expected);
  ASSERT_TRUE(PatchJfifDensityBytes(expected, 300, 300));
  EXPECT_EQ(fit.bytes, expected);
  EXPECT_TRUE(fit.density.densityWritten);
  EXPECT_EQ(HeaderOf(fit.bytes).dpi, 300);
  // Bisection over 10..89 after the first try: at most eight encodes in all.
  EXPECT_LE(fit.encodes, 8);
}

TEST(JpegFit, AFileWithinTheLimitKeepsTheSettingsQualityInOneEncode) {
  const QImage photo = PhotoLikePicture(300, 400);
  // The raw pixels take 300 x 400 x 3 = 360000 bytes, far below this limit, so the first encode is
  // sure to fit.
  const FittedJpeg fit = FitJpeg(photo, 80, 10 * 1024 * 1024, 300, QString());
  EXPECT_TRUE(fit.fits);
  EXPECT_EQ(fit.quality, 80);
  EXPECT_EQ(fit.encodes, 1);
}

TEST(JpegFit, WhenNothingFitsNothingIsWrittenAndTheOldFileStays) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("photo.jpg"));
  {
    // The inner scope closes the file, so its text is on disk before the save is tried.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the earlier photo");
  }
  const QImage noisy = NoisePicture(320, 320, 3);
  const int32_t maxKb = 8;
  // This precondition makes the refusal certain: the smallest file the search may produce is
  // already over 8000 bytes.
  ASSERT_GT(EncodedSize(noisy, kLowestFitQuality), maxKb * 1000);
  const FittedJpeg fit = SaveJpegFitting(noisy, path, 90, maxKb, 300, QString());
  EXPECT_FALSE(fit.fits);
  // A failed fit still carries the quality and size of the lowest try, because the report quotes
  // them.
  EXPECT_EQ(fit.quality, kLowestFitQuality);
  EXPECT_EQ(fit.size, EncodedSize(noisy, kLowestFitQuality));
  EXPECT_EQ(ReadFile(path), "the earlier photo");
  EXPECT_TRUE(FitReport(fit, maxKb).startsWith(
      QStringLiteral("Not saved: even at JPEG quality 10 the file would be %1 kB, more than the 8 kB allowed.")
          .arg(KbText(fit.size, true))));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"photo.jpg"});
}

TEST(JpegFit, TheFittedFileIsWrittenAndReported) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("photo.jpg"));
  const QImage noisy = NoisePicture(320, 320, 7);
  const FittedJpeg fit = SaveJpegFitting(noisy, path, 90, 60, 300, QString());
  ASSERT_TRUE(fit.fits);
  EXPECT_EQ(ReadFile(path), fit.bytes);
  EXPECT_LE(fit.size, 60 * 1000);
  EXPECT_EQ(FitReport(fit, 60), QStringLiteral("Saved at JPEG quality %1: %2 kB of the 60 kB allowed.")
                                     .arg(fit.quality)
                                     .arg(KbText(fit.size)));
}

TEST(JpegFit, SizesAreStatedInKbOnTheirSideOfTheLimit) {
  // One decimal of a kB is 100 bytes. 59999 bytes is 599 full steps and 99 bytes over, so it reads
  // 59.9 rounded down and 60.0 rounded up.
  struct Case {
    int64_t bytes;
    const char* down;
    const char* up;
  };
  // 59 200 bytes is 59.2 kB, never "60"; a size just under a limit never reads as over it, and
  // one just over never reads as within.
  for (const Case& c : {Case{59200, "59.2", "59.2"}, Case{59999, "59.9", "60.0"}, Case{60001, "60.0", "60.1"},
                        Case{0, "0.0", "0.0"}, Case{1, "0.0", "0.1"}, Case{240000, "240.0", "240.0"}}) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(KbText(c.bytes), QString::fromLatin1(c.down));
    EXPECT_EQ(KbText(c.bytes, true), QString::fromLatin1(c.up));
  }
  // The bytes stay empty here: the report has to come from the outcome, quality and size alone.
  FittedJpeg fit;
  fit.fits = true;
  fit.quality = 80;
  fit.size = 59200;
  EXPECT_EQ(FitReport(fit, 60), QStringLiteral("Saved at JPEG quality 80: 59.2 kB of the 60 kB allowed."));
}

TEST(JpegFit, ASettingBelowTheLowestQualityIsTheOnlyTry) {
  const QImage noisy = NoisePicture(200, 200, 1);
  // Quality 5 is already under the search's floor, so there is no range left to bisect and the
  // result keeps 5. The limit of 100 bytes is less than the quantisation tables alone take.
  const FittedJpeg fit = FitJpeg(noisy, 5, 100, 0, QStringLiteral("no width"));
  EXPECT_FALSE(fit.fits);
  EXPECT_EQ(fit.quality, 5);
  EXPECT_EQ(fit.encodes, 1);
  EXPECT_FALSE(fit.density.densityWritten);
}

// A JPEG with only the markers the header reader looks at: SOI, the given segments, a frame
// header of width x height, then the start of the picture data.
QByteArray Segment(uint8_t marker, const QByteArray& body) {
  QByteArray s;
  s.append(char(0xFF)).append(char(marker));
  // The length field counts its own two bytes but not the marker, high byte first: a body of 8
  // bytes is written as 00 0A.
  const int length = int(body.size()) + 2;
  s.append(char(length >> 8)).append(char(length & 0xFF));
  return s + body;
}
QByteArray MadeJpeg(const QByteArray& segments, int width, int height) {
  QByteArray frame("\x08", 1);
  // Height comes before width in a frame header. For 600 x 771 the bytes are 03 03 02 58.
  frame.append(char(height >> 8)).append(char(height & 0xFF)).append(char(width >> 8)).append(char(width & 0xFF));
  // Three components follow, each with an id, its sampling factors and a quantisation table
  // number. The explicit length keeps the zero byte inside the literal.
  frame.append(QByteArray("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10));
  return QByteArray("\xFF\xD8", 2) + segments + Segment(0xC0, frame) + Segment(0xDA, QByteArray(8, '\0'));
}
QByteArray Jfif(int units, int x) {
  // The length of 7 keeps the zero byte that ends the identifier. With units, both densities and
  // an empty thumbnail size the body is 14 bytes, so the segment length is 16.
  QByteArray b("JFIF\0\x01\x01", 7);
  b.append(char(units)).append(char(x >> 8)).append(char(x & 0xFF)).append(char(x >> 8)).append(char(x & 0xFF));
  return b + QByteArray(2, '\0');
}
// EXIF, little-endian, with XResolution x/1 and ResolutionUnit `unit`.
QByteArray Exif(uint32_t x, int unit) {
  QByteArray t("II\x2A\x00\x08\x00\x00\x00", 8);
  auto u16 = [&](int v) { t.append(char(v & 0xFF)).append(char(v >> 8)); };
  auto u32 = [&](uint32_t v) { u16(int(v & 0xFFFF)); u16(int(v >> 16)); };
  u16(2);
  // A rational does not fit the four-byte value field, so the entry holds an offset from the start
  // of the TIFF header: 8 + 2 + 24 + 4 = 38, just where the pair x, 1 is appended below. Adding an
  // entry moves that offset by 12.
  u16(0x011A); u16(5); u32(1); u32(8 + 2 + 2 * 12 + 4);
  // A short value sits in the first half of the four-byte field, and the zero after it fills the
  // rest.
  u16(0x0128); u16(3); u32(1); u16(unit); u16(0);
  u32(0);
  u32(x); u32(1);
  return QByteArray("Exif\0\0", 6) + t;
}

TEST(JpegHeader, SizeAndDensityFromEachHeader) {
  const struct {
    const char* name;
    QByteArray file;
    int width, height;
    double dpi;
    const char* from;
  } cases[] = {
      {"JFIF dpi", MadeJpeg(Segment(0xE0, Jfif(1, 300)), 600, 771), 600, 771, 300, "JFIF"},
      {"JFIF per cm", MadeJpeg(Segment(0xE0, Jfif(2, 100)), 413, 531), 413, 531, 254, "JFIF"},
      {"JFIF aspect only", MadeJpeg(Segment(0xE0, Jfif(0, 1)), 10, 20), 10, 20, 0, ""},
      {"EXIF", MadeJpeg(Segment(0xE1, Exif(350, 2)), 1200, 1200), 1200, 1200, 350, "EXIF"},
      {"EXIF per cm", MadeJpeg(Segment(0xE1, Exif(100, 3)), 1200, 1200), 1200, 1200, 254, "EXIF"},
      {"JFIF before EXIF", MadeJpeg(Segment(0xE0, Jfif(1, 72)) + Segment(0xE1, Exif(300, 2)), 8, 8), 8, 8, 72, "JFIF"},
      {"padding and comment", MadeJpeg(QByteArray("\xFF", 1) + Segment(0xFE, "made elsewhere"), 5, 6), 5, 6, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const JpegHeaderInfo h = HeaderOf(c.file);
    EXPECT_EQ(h.width, c.width);
    EXPECT_EQ(h.height, c.height);
    // Densities per centimetre are multiplied by 2.54, so 100 becomes 254 only within
    // floating-point error.
    EXPECT_NEAR(h.dpi, c.dpi, 1e-9);
    EXPECT_EQ(h.densityFrom, c.from);
  }
}

TEST(JpegHeader, NotAJpegOrCutShortIsRefused) {
  // The first 12 bytes of this file are the start marker, the segment's marker and length, and 6
  // of its 14 body bytes, so the cut falls inside the JFIF segment.
  const QByteArray whole = MadeJpeg(Segment(0xE0, Jfif(1, 300)), 600, 600);
  const struct {
    const char* name;
    QByteArray file;
    const char* message;
  } cases[] = {
      {"png", QByteArray("\x89PNG\r\n\x1A\n", 8), "It is not a JPEG file: it does not begin as one"},
      {"empty", QByteArray(), "It is not a JPEG file: it does not begin as one"},
      {"cut in the JFIF segment", whole.left(12),
       "The JPEG file is damaged: it ends before its frame header gives the picture's size"},
      {"no marker", QByteArray("\xFF\xD8\x00\x00", 4), "The JPEG file is damaged: a marker was expected in its header"},
      {"length 0", QByteArray("\xFF\xD8\xFF\xE0\x00\x00", 6),
       "The JPEG file is damaged: a header segment has a length below 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      HeaderOf(c.file);
      // ADD_FAILURE does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << "not refused";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace kadrio
