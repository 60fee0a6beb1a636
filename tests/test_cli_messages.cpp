// What kadrio-cli says: the line photo prints about the file it wrote, the help and the short
// usage, the closest template names, notices for Settings values read as their defaults and
// for options that had nothing to act on.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <unistd.h>

#include "CliRun.h"
#include "output/JpegHeader.h"

#ifndef KADRIO_CLI
#error "KADRIO_CLI must name the kadrio-cli executable"
#endif

using namespace kadrio;

namespace {

using Result = test::ProgramResult;

// Settings() puts its own keys under [Data] ahead of this text, so the [UK] heading ends that
// group. Schengen has to stay last: the Max_KB test appends a line to this text and counts on it
// landing in that section.
const QByteArray kTemplates =
    "[UK]\nFramWidth=35\nFramHeight=45\nMin=29\nMax=34\nCols=2\nRows=1\n"
    "[USA-DV]\nFramWidth=51\nFramHeight=51\nMin=26\nMax=35\nCols=2\nRows=1\n"
    "[USA-visa]\nFramWidth=51\nFramHeight=51\nMin=25\nMax=35\nCols=2\nRows=1\n"
    "[Schengen]\nFramWidth=35\nFramHeight=45\nMin=32\nMax=36\nCols=2\nRows=1\n";

// GoogleTest builds a new fixture for each test, so each gets its own folder, program link and
// picture, and no Settings or output file carries over. The folder is deleted with the fixture.
class CliMessages : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString cli, photo;

  // The program runs through a link in a folder of its own, so the Settings file beside it is
  // the test's.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("bin")));
    cli = Path("bin/kadrio-cli");
    // A hard link has a path of its own, where a symbolic link could be resolved back to the build
    // folder. It cannot cross file systems, so a failed link falls back to a full copy.
    if (::link(QFile::encodeName(QStringLiteral(KADRIO_CLI)).constData(), QFile::encodeName(cli).constData()) != 0) {
      ASSERT_TRUE(QFile::copy(QStringLiteral(KADRIO_CLI), cli));
    }
    QImage picture(800, 1000, QImage::Format_RGB32);
    // The masks keep each channel within 0 to 255: at x=100, y=10 red is 710 & 0xFF = 198, green
    // 50 and blue 100. The pattern is fixed, so runs can be compared with each other.
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb((x * 7 + y) & 0xFF, (y * 5) & 0xFF, x & 0xFF));
    photo = Path("photo.png");
    ASSERT_TRUE(QImageWriter(photo, "png").write(picture));
  }
  QString Path(const QString& name) const { return dir.filePath(name); }
  // The data must be whole lines ending in a newline, or its last value would run into "[UK]".
  // Calls without a name overwrite the same s.ini, so a test that needs two files at once must
  // name them. The file is closed on return, before a program reads it.
  QString Settings(const QByteArray& data, const QString& name = QStringLiteral("s.ini")) const {
    const QString path = Path(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Data]\n" + data + kTemplates);
    return path;
  }
  Result Run(const QStringList& args) const { return test::RunProgram(cli, args, dir.path()); }
  // Crown at row 200 and chin at row 500 give a head of 300 rows, which at UK's Min of 29 mm is
  // about 10.34 pixels per mm. The extra options go last, so they can repeat one given here.
  Result Photo(const QString& settings, const QString& out, const QStringList& more = {}) const {
    return Run(QStringList{"photo", photo, out, "--crown", "400,200", "--chin", "500", "--template", "UK",
                           "--settings", settings} +
               more);
  }
};

TEST_F(CliMessages, PhotoPrintsWhatItWrote) {
  struct Case {
    const char* name;
    QByteArray data;
    QStringList more;
    QString line;  // after "OUT: "
  };
  // 35 mm at 300 dpi is 35 / 25.4 * 300 = 413.4, so 413 pixels; at 600 dpi it is 826.8, so 827.
  // The sheet sets two photos side by side, 2 * 413 = 826 pixels, which is 69.9 mm. With no
  // quality in the Settings or options, 80 is expected.
  const std::vector<Case> cases = {
      {"300 dpi", "JPEG_Quality=85\n", {"--dpi", "300"},
       "413 x 531 pixels at 300 dpi (35.0 x 45.0 mm), head 29 mm, JPEG quality 85.\n"},
      {"head 32 at 600 dpi", "", {"--dpi", "600", "--head", "32", "--quality", "70"},
       "827 x 1063 pixels at 600 dpi (35.0 x 45.0 mm), head 32 mm, JPEG quality 70.\n"},
      {"a sheet", "", {"--dpi", "300", "--sheet", "--paper", "none"},
       "a sheet, 826 x 531 pixels at 300 dpi (69.9 x 45.0 mm), head 29 mm, JPEG quality 80.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString out = Path("out.jpg");
    // Without this, a run that wrote nothing could be judged by the previous case's file.
    QFile::remove(out);
    const Result r = Photo(Settings(c.data), out, c.more);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The line, then the photo check's summary.
    EXPECT_TRUE(r.out.startsWith(out + ": " + c.line)) << r.out.toStdString();
    // The 2 skips the ": " between the file name and the line. What remains must be the summary
    // alone, on a single line.
    const QString after = r.out.mid(out.size() + 2 + c.line.size());
    EXPECT_TRUE(after.startsWith(QStringLiteral("Photo check: ")) && after.count(QLatin1Char('\n')) == 1)
        << after.toStdString();
    // The printed numbers are compared with the file's own header, so a line that matches the
    // expected text but not the written photo still fails.
    const JpegHeaderInfo h = ReadJpegHeader(out);
    EXPECT_TRUE(c.line.contains(QStringLiteral("%1 x %2 pixels at %3 dpi").arg(h.width).arg(h.height).arg(h.dpi)))
        << h.width << "x" << h.height << " " << h.dpi;
  }
}

TEST_F(CliMessages, HelpListsEveryCommandBeforeTheNotesWithTheRealQuality) {
  QFile beside(Path("bin/kadrio.ini"));
  ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
  beside.write("[Data]\nJPEG_Quality=93\n" + kTemplates);
  // Closing flushes the text to disk before the program starts and reads it.
  beside.close();
  const Result r = Run({"--help"});
  ASSERT_EQ(r.code, 0);
  const qsizetype notes = r.out.indexOf(QStringLiteral("\nExit status:"));
  ASSERT_GT(notes, 0) << r.out.toStdString();
  for (const char* command : {"info FILE", "convert IN OUT", "head PHOTO", "photo PHOTO OUT.jpg", "check FILE",
                              "batch INPUT", "batch-report DIR", "templates [--settings FILE]", "--help", "--version"}) {
    // The newline and two spaces match a command only at the start of its own line, not a mention
    // within a sentence. A command not found gives -1 and fails the first check.
    const qsizetype at = r.out.indexOf(QStringLiteral("\n  ") + QString::fromLatin1(command));
    EXPECT_GT(at, 0) << command;
    EXPECT_LT(at, notes) << command;
  }
  EXPECT_TRUE(r.out.contains(QStringLiteral("file in use, now 93)"))) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains(QStringLiteral("--no-cut-lines")));
  EXPECT_TRUE(r.out.contains(QStringLiteral("In use now: ") + Path("bin/kadrio.ini") + "\n"));
}

TEST_F(CliMessages, NoArgumentsGiveAShortUsage) {
  const Result r = Run({});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, QString());
  EXPECT_TRUE(r.err.startsWith(QStringLiteral("Usage: kadrio-cli COMMAND")));
  EXPECT_TRUE(r.err.contains(QStringLiteral("info, convert, photo, head, check, batch, batch-report, templates")));
  EXPECT_TRUE(r.err.contains(QStringLiteral("kadrio-cli --help")));
  EXPECT_LE(r.err.count(QLatin1Char('\n')), 5) << r.err.toStdString();
}

TEST_F(CliMessages, AnUnknownTemplateListsTheClosestNames) {
  const QString settings = Settings("");
  struct Case {
    const char* typed;
    const char* closest;
  };
  // "Shengen" fixes only the first name; the trailing comma shows that others follow, whatever
  // their order. "usa" checks that letter case does not hide the near names.
  for (const Case& c : {Case{"usa", "USA-DV, USA-visa, UK"}, Case{"Shengen", "Schengen, "},
                        Case{"USA-DW", "USA-DV, USA-visa, UK"}}) {
    SCOPED_TRACE(c.typed);
    // This is the second --template on the command line, after Photo's own UK, so the test relies
    // on the later one winning.
    const Result r = Photo(settings, Path("o.jpg"), {"--template", c.typed});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("There is no template \"%1\"").arg(c.typed))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("; the closest names: %1").arg(c.closest))) << r.err.toStdString();
    EXPECT_TRUE(r.err.endsWith(QStringLiteral(".\n"))) << r.err.toStdString();
  }
}

TEST_F(CliMessages, UnusableSettingsValuesReadAsTheDefaultAndAreNamedOnce) {
  // 2401 is one past the limit, while the valid JPEG_Quality=90 must cause no notice. Since stderr
  // is compared whole, a repeated, extra or reordered notice fails.
  const QString settings = Settings("Capture_Dpi=2401\nPaper_Gap=25\nJPEG_Quality=90\n");
  const Result r = Photo(settings, Path("o.jpg"));
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(r.err,
            "kadrio-cli: The Settings file's Capture_Dpi=2401 lies outside 0 to 2400, so the default 0 is used. "
            "The Settings file's Paper_Gap=25 lies outside 0 to 20, so the default 2 is used.\n");
  // The default Capture_Dpi 0 leaves the cut at its own size: 35 mm over 300 rows for 29 mm.
  EXPECT_EQ(ReadJpegHeader(Path("o.jpg")).width, 362);
  const Result word = Photo(Settings("Capture_Dpi=lots\n"), Path("o.jpg"));
  EXPECT_EQ(word.code, 0);
  EXPECT_EQ(word.err, "kadrio-cli: The Settings file's Capture_Dpi=lots is not a whole number, so the default 0 is used.\n");
}

TEST_F(CliMessages, MaxKbReadsAsEveryIntegerKey) {
  struct Case {
    const char* value;
    const char* said;    // in stdout
    const char* notice;  // in stderr, or ""
  };
  // 0xF0 and $F0 are both hexadecimal for 240. In the refused cases the full stop right after
  // "quality 80" shows that no size limit was applied, as a limit would add the size in brackets
  // there.
  for (const Case& c : {Case{"0xF0", "kB of the 240 kB allowed).", ""}, Case{"$F0", "kB of the 240 kB allowed).", ""},
                        Case{"abc", "JPEG quality 80.", "Max_KB \"abc\" is not a whole number of kB"},
                        Case{"-1", "JPEG quality 80.", "Max_KB -1 is out of range"}}) {
    SCOPED_TRACE(c.value);
    QFile f(Path("m.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Settings() cannot be used here, because it would put the key under [Data] instead of in a
    // template.
    f.write("[Data]\n" + kTemplates + "Max_KB=" + c.value + "\n");  // the last template, Schengen
    f.close();
    const Result r =
        Run({"photo", photo, Path("m.jpg"), "--crown", "400,200", "--chin", "500", "--template", "Schengen",
             "--settings", Path("m.ini")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QString::fromLatin1(c.said))) << r.out.toStdString();
    // An empty notice is contained in any text, so this proves nothing for the accepted values;
    // the branch below checks that their stderr is empty.
    EXPECT_EQ(r.err.contains(QString::fromLatin1(c.notice)), true) << r.err.toStdString();
    if (*c.notice) {
      EXPECT_TRUE(r.err.contains(QStringLiteral("read as 0, no limit."))) << r.err.toStdString();
    } else {
      EXPECT_EQ(r.err, QString());
    }
  }
}

TEST_F(CliMessages, OptionsWithNothingToActOnAreNamed) {
  const QString settings = Settings("");
  const Result png = Run({"convert", photo, Path("o.png"), "--max-kb", "50"});
  // An option without effect is a notice, not a failure: the status stays 0 and the file is still
  // written.
  EXPECT_EQ(png.code, 0) << png.err.toStdString();
  EXPECT_EQ(png.err, "kadrio-cli: --max-kb 50 had no effect: it limits JPEG files, and a PNG file is written whole.\n");
  EXPECT_TRUE(QFile::exists(Path("o.png")));
  const Result lines = Run({"convert", photo, Path("o.jpg"), "--tile", "2x1", "--paper", "none", "--cut-lines",
                            "--template", "UK", "--settings", settings});
  EXPECT_EQ(lines.code, 0) << lines.err.toStdString();
  EXPECT_TRUE(lines.err.startsWith("kadrio-cli: --cut-lines had no effect: a sheet without paper")) << lines.err.toStdString();
}

TEST_F(CliMessages, NoCutLinesOverridesTheSettings) {
  // The two files differ only in Cut_Lines, so any difference between the sheets comes from the
  // lines.
  const QString withLines = Settings("Paper_Size=4x6in\nCut_Lines=1\n", QStringLiteral("with.ini"));
  const QString without = Settings("Paper_Size=4x6in\nCut_Lines=0\n", QStringLiteral("without.ini"));
  const auto sheet = [&](const QString& settings, const QStringList& more) {
    const QString out = Path("sheet.png");
    // With the old sheet gone, a run that writes nothing yields a null image instead of the
    // previous picture.
    QFile::remove(out);
    // PNG is lossless, so sheets can be compared pixel for pixel.
    const Result r = Run(QStringList{"convert", photo, out, "--resample", "413x531", "--tile", "2x1", "--template", "UK",
                                     "--settings", settings} +
                         more);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return QImage(out);
  };
  const QImage plain = sheet(without, {});
  // Two null images compare equal, so without this stop the comparisons below could pass with no
  // sheet at all.
  ASSERT_FALSE(plain.isNull());
  EXPECT_NE(sheet(withLines, {}), plain);  // the Settings' cut lines are drawn
  EXPECT_EQ(sheet(withLines, {"--no-cut-lines"}), plain);
  EXPECT_EQ(sheet(without, {"--cut-lines"}), sheet(withLines, {}));
}

TEST_F(CliMessages, ImageSizeZeroLeavesTheCutAsItIs) {
  // Both runs use s.ini in turn, so each must finish before the next Settings() call; the photos
  // need separate names because both are read afterwards.
  const Result zero = Photo(Settings("Image_Size=0\n"), Path("zero.jpg"));
  ASSERT_EQ(zero.code, 0) << zero.err.toStdString();
  const Result unset = Photo(Settings("Image_Size=-1\n"), Path("unset.jpg"));
  ASSERT_EQ(unset.code, 0) << unset.err.toStdString();
  const JpegHeaderInfo a = ReadJpegHeader(Path("zero.jpg")), b = ReadJpegHeader(Path("unset.jpg"));
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  // Equal sizes alone could both be wrong. The cut's own width is 35 mm * 300 rows / 29 mm =
  // 362.07, so 362 pixels.
  EXPECT_EQ(a.width, 362);
}

}  // namespace
