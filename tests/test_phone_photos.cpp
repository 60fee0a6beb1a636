// Phone photos: one 4000 x 3000 photo saved as JPEG, HEIC, AVIF and WebP opens at one size with
// the same pixels within each codec's loss; a HEIC turned each of the eight ways opens upright
// and the head suggestion marks it where it marks the JPEG; kadrio-cli reads the formats.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <string>

#include "CliRun.h"
#include "HeifWebpSamples.h"
#include "formats/FormatSupport.h"
#include "formats/PictureRegistry.h"
#include "output/JpegOutput.h"
#include "vision/HeadFinder.h"

namespace kadrio {
namespace {

using namespace kadrio::test;

// Registers the standard readers on each call, so a test can run alone or in another order without
// set-up of its own.
QImage LoadBytes(const std::string& extension, const QByteArray& bytes) {
  RegisterStandardReaders();
  return PictureRegistry::Instance().LoadFromBytes(extension, bytes);
}

// The open is checked with EXPECT because ASSERT needs a function returning void, and this lambda
// returns the bytes. If the open fails, empty bytes go on to the reader.
QImage Face() { return LoadBytes("jpg", [] {
  QFile f(QStringLiteral(KADRIO_TEST_DATA "/faces/monalisa.jpg"));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll();
}()); }

// Makes a real JPEG round trip possible: the result is decoded again by LoadBytes, so the pictures
// compared with the others carry JPEG loss too.
QByteArray Jpeg(const QImage& picture) {
  QByteArray bytes;
  EncodeJpeg(picture.convertToFormat(QImage::Format_BGR888), 92, bytes);
  return bytes;
}

// Peak signal-to-noise ratio of b against a, over all colour samples, in dB.
double Psnr(const QImage& a, const QImage& b) {
  // One 32-bit format for both lets the rows be read as QRgb. The loops run over the size of x
  // alone, so callers assert equal sizes before calling.
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col) {
      const int dr = qRed(p[col]) - qRed(q[col]), dg = qGreen(p[col]) - qGreen(q[col]),
                db = qBlue(p[col]) - qBlue(q[col]);
      sum += dr * dr + dg * dg + db * db;
    }
  }
  // Three samples a pixel. If every sample were off by 5, mse would be 25 and the result 10 *
  // log10(65025 / 25) = 34.2 dB, just above the strictest limit used below.
  const double mse = sum / (3.0 * x.width() * x.height());
  // Equal pictures have mse 0 and would divide by zero; 99 stands for them and passes every limit
  // here.
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(PhonePhotos, OnePhotoInEveryFormatOpensAlike) {
  // The portrait is stretched to the size of a phone photo, its proportions ignored; only the
  // pixel count and the codec loss matter here.
  const QImage photo = Face().scaled(4000, 3000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QImage jpeg = LoadBytes("jpg", Jpeg(photo));
  ASSERT_EQ(jpeg.size(), QSize(4000, 3000));
  HeifOptions hevc;
  hevc.speed = "ultrafast";
  HeifOptions av1;
  av1.codec = HeifCodec::Av1;
  av1.speed = "9";
  struct Case {
    const char* extension;
    QByteArray bytes;
  } cases[] = {
      {"heic", EncodeHeif(photo, hevc)},
      {"avif", EncodeHeif(photo, av1)},
      {"webp", EncodeWebp(photo, 90)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    const QImage shown = LoadBytes(c.extension, c.bytes);
    // ASSERT, not EXPECT: Psnr must not run on pictures of different sizes.
    ASSERT_EQ(shown.size(), jpeg.size());
    // Each codec's loss against the photo, and so against the JPEG: well above 30 dB for all.
    EXPECT_GT(Psnr(photo, shown), 34.0);
    // Both pictures have lost something here, so the limit is 2 dB lower than against the photo
    // itself.
    EXPECT_GT(Psnr(jpeg, shown), 32.0);
  }
}

TEST(PhonePhotos, ATurnedHeicOpensUprightAndItsHeadIsMarkedAsInTheJpeg) {
  const QImage upright = Face();
  const auto expected = vision::FindHead(LoadBytes("jpg", Jpeg(upright)));
  ASSERT_TRUE(expected.has_value());
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE("orientation " + std::to_string(orientation));
    // Orientations 6 and 8 are opposite quarter turns; the other six undo themselves. For 6 the
    // pixels are stored turned by 8, and the reader's turn by 6 brings them upright.
    const int inverse = orientation == 6 ? 8 : orientation == 8 ? 6 : orientation;
    HeifOptions o;
    o.orientation = orientation;
    o.exifOrientation = orientation;  // phones write both; the EXIF one is not applied again
    const QImage shown = LoadBytes("heic", EncodeHeif(formats::ApplyOrientation(upright, inverse), o));
    // A second turn by 6 or 8 would leave the picture on its side and fail here; a second turn by
    // 3 keeps the size and shows only in the PSNR and the head.
    ASSERT_EQ(shown.size(), upright.size());
    EXPECT_GT(Psnr(upright, shown), 34.0);
    const auto found = vision::FindHead(shown);
    ASSERT_TRUE(found.has_value());
    EXPECT_NEAR(found->crownX, expected->crownX, 6.0);
    EXPECT_NEAR(found->crownY, expected->crownY, 6.0);
    EXPECT_NEAR(found->chinY, expected->chinY, 6.0);
  }
}

// kadrio-cli loads the formats as the program does: info, head, convert and photo.
TEST(PhonePhotos, TheCommandLineReadsThem) {
  QTemporaryDir dir;
  const QImage upright = Face();
  // The file closes when the lambda returns, so its bytes are on disk before kadrio-cli starts.
  auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  HeifOptions turned;
  turned.orientation = 6;
  HeifOptions av1;
  av1.codec = HeifCodec::Av1;
  write("face.jpg", Jpeg(upright));
  // Stored on its side and tagged 6; the upper-case extension must be recognised too.
  write("IMG_0001.HEIC", EncodeHeif(formats::ApplyOrientation(upright, 8), turned));
  write("face.avif", EncodeHeif(upright, av1));
  write("face.webp", WebpWithExif(EncodeWebp(formats::ApplyOrientation(upright, 8), 90), 6));
  // Only the first 600 bytes are kept, to get a file that cannot be decoded.
  write("cut.heic", EncodeHeif(upright, HeifOptions{}).left(600));

  const ProgramResult info = RunProgram(KADRIO_CLI, {"info", "IMG_0001.HEIC", "face.avif", "face.webp", "cut.heic"},
                                        dir.path());
  // One unreadable file makes the exit code 1, yet the other three are still listed.
  EXPECT_EQ(info.code, 1);
  // The turned files are stored as 1155x743, so 743x1155 shows that their orientation was applied.
  EXPECT_EQ(info.out, "IMG_0001.HEIC: 743x1155 HEIF\nface.avif: 743x1155 AVIF\nface.webp: 743x1155 WebP\n");
  EXPECT_TRUE(info.err.startsWith("cut.heic: Cannot read 'cut.heic': ")) << info.err.toStdString();

  const ProgramResult jpegHead = RunProgram(KADRIO_CLI, {"head", "face.jpg"}, dir.path());
  ASSERT_EQ(jpegHead.code, 0) << jpegHead.err.toStdString();
  for (const char* name : {"IMG_0001.HEIC", "face.avif", "face.webp"}) {
    const ProgramResult head = RunProgram(KADRIO_CLI, {"head", name}, dir.path());
    ASSERT_EQ(head.code, 0) << name << head.err.toStdString();
    EXPECT_TRUE(head.out.startsWith(QString::fromLatin1(name) + ": crown ")) << head.out.toStdString();
  }

  const ProgramResult convert = RunProgram(KADRIO_CLI, {"convert", "IMG_0001.HEIC", "out.png", "--fit", "400"},
                                           dir.path());
  EXPECT_EQ(convert.code, 0) << convert.err.toStdString();
  // The height limits the fit: 743 * 400 / 1155 = 257.3, so 257 wide. An unturned picture would
  // come out wider than high.
  EXPECT_EQ(QImage(dir.filePath("out.png")).size(), QSize(257, 400));
  const ProgramResult photo = RunProgram(KADRIO_CLI, {"photo", "face.webp", "id.jpg"}, dir.path());
  EXPECT_EQ(photo.code, 0) << photo.err.toStdString();
  EXPECT_TRUE(QFile::exists(dir.filePath("id.jpg")));
}

}  // namespace
}  // namespace kadrio
