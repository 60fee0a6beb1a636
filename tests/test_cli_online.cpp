// kadrio-cli and a template's limits for online forms: "photo" sized by Pixels and kept within
// Max_KB (or --max-kb), and "check" of JPEG files made here or elsewhere.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include "CliRun.h"
#include "ImagingTestSupport.h"
#include "output/JpegHeader.h"
#include "output/JpegOutput.h"

#ifndef KADRIO_CLI
#error "KADRIO_CLI must name the kadrio-cli executable"
#endif

using namespace kadrio;

namespace {

using Result = test::ProgramResult;

const QByteArray kSettings =
    "[Data]\nJPEG_Quality=90\nCapture_Dpi=300\n"
    "[DV]\nFramWidth=51\nFramHeight=51\nMin=25\nMax=35\nCols=1\nRows=2\nPixels=600x600-1200x1200\nMax_KB=240\n"
    "[Singapore]\nFramWidth=35\nFramHeight=45\nMin=25\nMax=35\nPixels=400x514\nMax_KB=2048\n"
    "[Tiny]\nFramWidth=35\nFramHeight=45\nMin=25\nMax=35\nPixels=>=420x540\nMax_KB=4\n"
    "[Broken]\nFramWidth=35\nFramHeight=45\nPixels=large\n"
    "[UK]\nFramWidth=35\nFramHeight=45\nMin=29\nMax=34\n";

class CliOnline : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString settings;
  QString photo;

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    settings = Path("kadrio.ini");
    QFile f(settings);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kSettings);
    f.close();
    // Noise compresses badly, so the quality has to give way for a limit of 240 KiB.
    photo = Path("photo.png");
    ASSERT_TRUE(QImageWriter(photo, "png").write(test::NoisePicture(900, 900, 11)));
  }

  QString Path(const QString& name) const { return dir.filePath(name); }

  Result Run(QStringList args) const {
    args << "--settings" << settings;
    return test::RunProgram(QStringLiteral(KADRIO_CLI), args, dir.path());
  }

  // The identity photo of the noisy picture: a head of 200 pixels from (450, 200).
  Result Photo(const QString& out, const QString& templateName, const QStringList& more = {}) const {
    return Run(QStringList{"photo", photo, out, "--crown", "450,200", "--chin", "400", "--template", templateName} +
               more);
  }
};

TEST_F(CliOnline, PhotoIsSizedByPixelsAndKeptWithinMaxKb) {
  const QString out = Path("dv.jpg");
  const Result r = Photo(out, "DV");
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const JpegHeaderInfo h = ReadJpegHeader(out);
  EXPECT_EQ(h.width, 602);  // 51 mm at Capture_Dpi 300 lies inside the range
  EXPECT_EQ(h.height, 602);
  EXPECT_EQ(h.dpi, 300);
  const int64_t size = QFileInfo(out).size();
  EXPECT_LE(size, 240 * 1000);  // kB of 1000 bytes: within the limit under either reading of "KB"
  // The quality setting's 90 would not have fitted; the one chosen is printed.
  QByteArray at90;
  EncodeJpeg(QImage(out), 90, at90);
  EXPECT_GT(at90.size(), 240 * 1000);
  // One line says what was written: pixels, density, head height, the quality chosen and the size.
  const QRegularExpression said(QStringLiteral(
      "^.*dv\\.jpg: 602 x 602 pixels at 300 dpi \\(51\\.0 x 51\\.0 mm\\), head 25 mm, JPEG quality (\\d+) "
      "\\((\\d+) bytes, (\\d+)\\.(\\d) kB of the 240 kB allowed\\)\\.\n$"));
  const QRegularExpressionMatch m = said.match(r.out);
  ASSERT_TRUE(m.hasMatch()) << r.out.toStdString();
  EXPECT_LT(m.captured(1).toInt(), 90);
  EXPECT_EQ(m.captured(2).toLongLong(), size);
  EXPECT_EQ(m.captured(3).toLongLong() * 10 + m.captured(4).toLongLong(), size / 100);
}

TEST_F(CliOnline, MaxKbOptionOverridesTheTemplate) {
  const QString out = Path("sg.jpg");
  const Result r = Photo(out, "Singapore", {"--max-kb", "100"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const JpegHeaderInfo h = ReadJpegHeader(out);
  EXPECT_EQ(h.width, 400);  // exactly the template's Pixels
  EXPECT_EQ(h.height, 514);
  EXPECT_LE(QFileInfo(out).size(), 100 * 1000);
  EXPECT_TRUE(r.out.contains("kB of the 100 kB allowed).\n")) << r.out.toStdString();
}

TEST_F(CliOnline, WhenNothingFitsNothingIsWritten) {
  const QString out = Path("tiny.jpg");
  const Result r = Photo(out, "Tiny");
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains("kadrio-cli: Not saved: even at JPEG quality 10 the file would be ")) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("more than the 4 kB allowed")) << r.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(out));
}

TEST_F(CliOnline, AnUnreadablePixelsRuleIsRefusedClearly) {
  const Result r = Photo(Path("x.jpg"), "Broken");
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.startsWith("kadrio-cli: Template \"Broken\": Pixels \"large\" is not a pixel size: write WxH"))
      << r.err.toStdString();
}

TEST_F(CliOnline, CheckPassesAFileWithinTheRules) {
  const QString out = Path("dv.jpg");
  ASSERT_EQ(Photo(out, "DV").code, 0);
  const Result r = Run({"check", out, "--template", "DV"});
  EXPECT_EQ(r.code, 0) << r.out.toStdString();
  const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 4) << r.out.toStdString();
  EXPECT_EQ(lines[0], out + " against the template \"DV\":");
  EXPECT_EQ(lines[1], "  pixels:     602x602 - ok, Pixels 600x600-1200x1200");
  EXPECT_TRUE(lines[2].startsWith("  file size:  ") && lines[2].endsWith(" - ok, Max_KB 240 (240000 bytes)"))
      << lines[2].toStdString();
  EXPECT_EQ(lines[3], "  density:    300 dpi (JFIF) - ok, prints 51.0 mm wide, the template's Width is 51 mm");
}

TEST_F(CliOnline, CheckFailsEachRuleTheFileBreaks) {
  // Made elsewhere: 700 x 700 pixels of noise at 72 dpi, far above 4 KiB.
  QByteArray bytes;
  EncodeJpeg(test::NoisePicture(700, 700, 5), 90, bytes);
  ASSERT_TRUE(PatchJfifDensityBytes(bytes, 72, 72));
  const QString file = Path("elsewhere.jpg");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  f.close();
  const Result r = Run({"check", file, "--template", "Tiny"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.out.contains("  pixels:     700x700 - ok, Pixels >=420x540\n")) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains(QStringLiteral("  file size:  %1 bytes").arg(bytes.size())));
  EXPECT_TRUE(r.out.contains(" - NOT OK, Max_KB 4 (4000 bytes)\n")) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("  density:    72 dpi (JFIF) - NOT OK, prints 246.9 mm wide, the template's Width is 35 mm\n"))
      << r.out.toStdString();
  // The same file against a template without online limits fails only on its density.
  const Result uk = Run({"check", file, "--template", "UK"});
  EXPECT_EQ(uk.code, 1);
  EXPECT_TRUE(uk.out.contains("  pixels:     700x700 - ok, the template has no Pixels rule\n")) << uk.out.toStdString();
  EXPECT_TRUE(uk.out.contains(" - ok, the template has no Max_KB limit\n")) << uk.out.toStdString();
}

TEST_F(CliOnline, CheckRefusesANonJpegAndAnUnknownTemplate) {
  const Result png = Run({"check", photo, "--template", "DV"});
  EXPECT_EQ(png.code, 1);
  EXPECT_EQ(png.err, "kadrio-cli: \"" + photo + "\" cannot be checked. It is not a JPEG file: it does not begin as one.\n");
  const Result unknown = Run({"check", photo, "--template", "Nowhere"});
  EXPECT_EQ(unknown.code, 1);
  EXPECT_TRUE(unknown.err.startsWith("kadrio-cli: There is no template \"Nowhere\" in the Settings file"))
      << unknown.err.toStdString();
  const Result missing = Run({"check", photo});
  EXPECT_EQ(missing.code, 1);
  EXPECT_TRUE(missing.err.startsWith("kadrio-cli: check needs --template NAME")) << missing.err.toStdString();
}

}  // namespace
