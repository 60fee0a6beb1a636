// kadrio-cli and a template's limits for online forms: "photo" sized by Pixels and kept within
// Max_KB (or --max-kb), and "check" of JPEG files made here or elsewhere.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPainter>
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
    "[UK]\nFramWidth=35\nFramHeight=45\nMin=29\nMax=34\n"
    "[USA]\nFramWidth=51\nFramHeight=51\nMin=25\nMax=35\nGlasses=forbidden\nRules_Source=travel.state.gov\n";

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
    // Noise compresses badly, so the quality has to give way for a limit of 240 kB.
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
      "\\((\\d+) bytes, (\\d+)\\.(\\d) kB of the 240 kB allowed\\)\\.\n"
      "Photo check: [^\n]+\n$"));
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

// The check's JSON report, by check id.
struct Report {
  QString verdict;
  QMap<QString, QJsonObject> checks;
};

Report ReportOf(const Result& r) {
  const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
  Report report;
  report.verdict = o.value("verdict").toString();
  for (const QJsonValue& c : o.value("checks").toArray())
    report.checks[c.toObject().value("id").toString()] = c.toObject();
  return report;
}

QString VerdictOf(const Report& r, const char* id) { return r.checks.value(id).value("verdict").toString(); }

TEST_F(CliOnline, CheckPassesTheFileRulesOfAFileWithinThem) {
  const QString out = Path("dv.jpg");
  ASSERT_EQ(Photo(out, "DV").code, 0);
  const Result r = Run({"check", out, "--template", "DV", "--json"});
  const Report report = ReportOf(r);
  ASSERT_EQ(report.checks.size(), 28) << r.out.toStdString();
  EXPECT_EQ(VerdictOf(report, "pixels"), "pass");
  EXPECT_EQ(report.checks["pixels"].value("requirement").toString(), "Pixels 600x600-1200x1200 (the photo is 602x602)");
  EXPECT_EQ(VerdictOf(report, "file_size"), "pass");
  EXPECT_EQ(report.checks["file_size"].value("requirement").toString(), "at most 240 kB (Max_KB)");
  EXPECT_EQ(VerdictOf(report, "density"), "pass");
  EXPECT_NEAR(report.checks["density"].value("value").toDouble(), 51.0, 0.05);
  EXPECT_EQ(report.checks["density"].value("unit").toString(), "mm");
  // Noise has no face: the face checks say so, and the photo fails on it (status 1).
  EXPECT_EQ(VerdictOf(report, "faces"), "fail");
  EXPECT_EQ(VerdictOf(report, "roll"), "not checked");
  EXPECT_TRUE(report.checks["roll"].value("value").isNull());
  EXPECT_EQ(report.verdict, "fail");
  EXPECT_EQ(r.code, 1);
}

TEST_F(CliOnline, CheckFailsEachFileRuleTheFileBreaks) {
  // Made elsewhere: 700 x 700 pixels of noise at 72 dpi, far above 4 kB.
  QByteArray bytes;
  EncodeJpeg(test::NoisePicture(700, 700, 5), 90, bytes);
  ASSERT_TRUE(PatchJfifDensityBytes(bytes, 72, 72));
  const QString file = Path("elsewhere.jpg");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  f.close();
  const Result r = Run({"check", file, "--template", "Tiny", "--json"});
  EXPECT_EQ(r.code, 1);
  const Report tiny = ReportOf(r);
  EXPECT_EQ(VerdictOf(tiny, "pixels"), "pass");
  EXPECT_EQ(VerdictOf(tiny, "file_size"), "fail");
  EXPECT_NEAR(tiny.checks["file_size"].value("value").toDouble(), bytes.size() / 1000.0, 0.01);
  EXPECT_EQ(VerdictOf(tiny, "density"), "fail");
  EXPECT_NEAR(tiny.checks["density"].value("value").toDouble(), 246.9, 0.05);
  EXPECT_TRUE(tiny.checks["density"].value("requirement").toString().contains("72 dpi; off by 211.94 mm"))
      << tiny.checks["density"].value("requirement").toString().toStdString();
  // Against a template without online limits, those two are not checked, and say why.
  const Report uk = ReportOf(Run({"check", file, "--template", "UK", "--json"}));
  EXPECT_EQ(VerdictOf(uk, "pixels"), "not checked");
  EXPECT_EQ(uk.checks["file_size"].value("advice").toString(), "The template has no Max_KB limit");
  // The table says the same in lines.
  const Result table = Run({"check", file, "--template", "Tiny"});
  EXPECT_TRUE(table.out.contains(QStringLiteral("  Print size (density)      ✘ fail"))) << table.out.toStdString();
  EXPECT_TRUE(table.out.contains("not whether it will be accepted")) << table.out.toStdString();
}

TEST_F(CliOnline, CheckStatusTwoForWhatCannotBeReadOrAnUnknownTemplate) {
  // A JPEG cut before its scan: its header reads, its pixels do not.
  const QString out = Path("whole.jpg");
  ASSERT_EQ(Photo(out, "DV").code, 0);
  QFile whole(out);
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  QByteArray head = whole.readAll();
  const qsizetype scan = head.indexOf(QByteArray("\xFF\xDA", 2));
  ASSERT_GT(scan, 0);
  head.truncate(scan);
  const QString cut = Path("cut.jpg");
  QFile c(cut);
  ASSERT_TRUE(c.open(QIODevice::WriteOnly));
  c.write(head);
  c.close();
  const Result r = Run({"check", cut, "--template", "DV"});
  EXPECT_EQ(r.code, 2) << r.out.toStdString();
  EXPECT_TRUE(r.err.startsWith("kadrio-cli: ")) << r.err.toStdString();
  EXPECT_TRUE(r.out.isEmpty());
  const Result unknown = Run({"check", photo, "--template", "Nowhere"});
  EXPECT_EQ(unknown.code, 2);
  EXPECT_TRUE(unknown.err.startsWith("kadrio-cli: There is no template \"Nowhere\" in the Settings file"))
      << unknown.err.toStdString();
  EXPECT_EQ(Run({"check", Path("none.jpg"), "--template", "DV"}).code, 2);
  const Result missing = Run({"check", photo});
  EXPECT_EQ(missing.code, 1);
  EXPECT_TRUE(missing.err.startsWith("kadrio-cli: check needs --template NAME")) << missing.err.toStdString();
}

TEST_F(CliOnline, CheckDensityToleranceIsSymmetric) {
  // 345 and 355 px at 254 dpi print 34.5 and 35.5 mm: both 0.5 mm off a Width of 35 mm.
  for (const auto& [width, verdict] : {std::pair{345, "pass"}, std::pair{355, "pass"}, std::pair{344, "fail"}, std::pair{356, "fail"}}) {
    QByteArray bytes;
    EncodeJpeg(test::NoisePicture(width, 450, 3), 90, bytes);
    ASSERT_TRUE(PatchJfifDensityBytes(bytes, 254, 254));
    const QString file = Path(QStringLiteral("w%1.jpg").arg(width));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const Report r = ReportOf(Run({"check", file, "--template", "UK", "--json"}));
    EXPECT_EQ(VerdictOf(r, "density"), verdict) << width;
  }
}

TEST_F(CliOnline, CheckSaysAnUncutPhotoAndNamesItsRows) {
  // A portrait in the middle of a room three times its size: the head is about 7 mm of 45.
  const QImage face(QString::fromUtf8(KADRIO_TEST_DATA) + "/faces/hopper.jpg");
  ASSERT_FALSE(face.isNull());
  QImage room(face.width() * 3, face.height() * 3, QImage::Format_RGB32);
  room.fill(face.pixel(face.width() - 1, face.height() / 2));
  {
    QPainter p(&room);
    p.drawImage(face.width(), face.height(), face);
  }
  QByteArray bytes;
  EncodeJpeg(room.scaled(413, 531), 90, bytes);
  ASSERT_TRUE(PatchJfifDensityBytes(bytes, 300, 300));
  const QString file = Path("uncut.jpg");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  f.close();
  const QString said = "This looks like an uncut photo: make the ID photo with `kadrio-cli photo` first.\n";
  const Result table = Run({"check", file, "--template", "UK"});
  EXPECT_TRUE(table.out.endsWith(said)) << table.out.toStdString();
  // The table names each row as a person reads it; the JSON keeps the ids, and says the
  // sentence on the error stream so its output stays one object.
  EXPECT_TRUE(table.out.contains("\n  Head height  ")) << table.out.toStdString();
  EXPECT_TRUE(table.out.contains("\n  Chin in the frame  ")) << table.out.toStdString();
  EXPECT_FALSE(table.out.contains("head_height"));
  EXPECT_TRUE(table.out.contains("(ICAO's general rules)")) << table.out.toStdString();
  const Result json = Run({"check", file, "--template", "UK", "--json"});
  EXPECT_EQ(json.err, said);
  const Report r = ReportOf(json);
  ASSERT_EQ(r.checks.size(), 28) << json.out.toStdString();
  EXPECT_LT(r.checks["head_height"].value("value").toDouble(), 0.6 * 29);
  // The same photo cut to the frame is not called uncut; the rules' source is named.
  const QString cut = Path("cut.jpg");
  const Result made = Run({"photo", QString::fromUtf8(KADRIO_TEST_DATA) + "/faces/monalisa.jpg", cut, "--template", "USA"});
  ASSERT_TRUE(QFileInfo::exists(cut)) << made.err.toStdString();
  const Result usa = Run({"check", cut, "--template", "USA", "--json"});
  EXPECT_TRUE(usa.err.isEmpty()) << usa.err.toStdString();
  EXPECT_EQ(QJsonDocument::fromJson(usa.out.toUtf8()).object().value("rules_source").toString(), "travel.state.gov");
  const Result usaTable = Run({"check", cut, "--template", "USA"});
  EXPECT_TRUE(usaTable.out.contains("(its rules from travel.state.gov; ICAO's general rules where it states none)"))
      << usaTable.out.toStdString();
  EXPECT_TRUE(usaTable.out.contains("no glasses (the document forbids them)")) << usaTable.out.toStdString();
}

}  // namespace
