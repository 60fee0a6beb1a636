// kadrio-cli run as a program on real files: its output checked against the library's own
// results for the same input (pixels, sizes, JPEG bytes and density), and its refusals.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <unistd.h>

#include "CliRun.h"
#include "TestSupport.h"
#include "imaging/FrameGeometry.h"
#include "imaging/FramePlacement.h"
#include "imaging/PhotoCut.h"
#include "imaging/PaperSheet.h"
#include "imaging/PaperSize.h"
#include "imaging/Tiling.h"
#include "imaging/bitmapstuff.h"
#include "output/JpegOutput.h"
#include "output/PrintDensity.h"
#include "formats/PictureRegistry.h"
#include "platform/errors.h"
#include "vision/HeadFinder.h"

#ifndef KADRIO_CLI
#error "KADRIO_CLI must name the kadrio-cli executable"
#endif

using namespace kadrio;
using namespace kadrio::test;

namespace {

// Outcome of one program run. The -1 is no status a finished run gives, so a Result left at its
// defaults can't pass for success (0) or refusal (1).
struct Result {
  int code = -1;
  QString out;
  QString err;
};

// A picture with a different colour at nearly every pixel, so any shift or swap shows.
QImage Pattern(int w, int h) {
  // Moving one column adds 7 to red and 3 to blue; moving one row adds 1, 5 and 11 to red, green
  // and blue. So (0,0) is 0,0,0, (1,0) is 7,0,3 and (0,1) is 1,5,11. Green follows the row alone,
  // and the values wrap at 256.
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    // In Format_RGB32 a pixel is one 32-bit QRgb, so the row can be written as whole pixels
    // instead of bytes.
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = qRgb((x * 7 + y) & 0xFF, (y * 5) & 0xFF, (x * 3 + y * 11) & 0xFF);
  }
  return img;
}

// Runs the same library call in the test's own process and gives its exception text in the form
// the program prints it, with WithFullStop applied. Expected messages built this way follow the
// library's wording when it changes.
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return WithFullStop(e.what());
  }
  // Reached when f throws nothing. The test is marked as failed here, and the empty string merely
  // lets it run on.
  ADD_FAILURE() << "expected an exception";
  return {};
}

// A file that can't be opened gives an empty array and no failure of its own, so callers check the
// exit status first. DensityOf turns such an array into a Density of -1s.
QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Density units and X, Y density of the JFIF header as SaveJpeg writes it (offsets 13..17).
struct Density {
  // The -1s mean that no JFIF header was found where DensityOf looks; a 16-bit density read from a
  // file can't be negative.
  int units = -1, x = -1, y = -1;
};
// The start marker, the APP0 marker and the segment length take 6 bytes, so the tag begins at
// offset 6. Reading up to offset 17 needs 18 bytes. The explicit length 5 keeps the tag's closing
// zero byte in the comparison.
Density DensityOf(const QByteArray& jpeg) {
  if (jpeg.size() < 18 || jpeg.mid(6, 5) != QByteArray("JFIF\0", 5)) return {};
  // The cast to uint8_t matters where char is signed: 233 is stored as 0xE9 and would otherwise be
  // read as a negative number.
  auto u = [&](int i) { return static_cast<uint8_t>(jpeg[i]); };
  // Both densities are stored high byte first: 01 2C is 1 * 256 + 44 = 300.
  return Density{u(13), u(14) << 8 | u(15), u(16) << 8 | u(17)};
}

// Fixture for the tests that start the program. It gives a test a temporary folder, a program path
// inside it, helpers that write input files there, and library calls that produce the expected
// result for the same input.
class Cli : public ::testing::Test {
 protected:
  // Holds the inputs, outputs and Settings files of one test and is deleted with its contents when
  // the fixture is destroyed, so no test sees what another has left.
  QTemporaryDir dir;

  QString cli;  // the program under test, alone in a folder of its own

  // kadrio-cli reads the Settings file beside itself by default; the build tree puts the shipped
  // one there. Each test runs the program through a link of its own in an empty folder, so a
  // default comes from the program and never from whatever file the build left beside it.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Load works in the test's process, where the readers must be registered before the first
    // picture is loaded; the program's own set-up does nothing for this process.
    RegisterStandardReaders();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("bin")));
    cli = dir.filePath(QStringLiteral("bin/kadrio-cli"));
    const QByteArray from = QFile::encodeName(QStringLiteral(KADRIO_CLI));
    // A hard link is a full name of the file, so the program's path lies in bin and does not lead
    // back to the build tree as a symbolic link could. Hard links can't cross file systems; when
    // the temporary folder is on another one the call fails and the file is copied instead.
    if (::link(from.constData(), QFile::encodeName(cli).constData()) != 0) {
      ASSERT_TRUE(QFile::copy(QStringLiteral(KADRIO_CLI), cli));
    }
  }

  QString Path(const QString& name) const { return dir.filePath(name); }

  // Starts the program and waits for its outcome. Relative output names such as o.jpg in the
  // refusal tests are later looked for in dir, the folder handed over here.
  Result Run(const QStringList& args) const {
    const ProgramResult r = RunProgram(cli, args, dir.path());
    return Result{r.code, r.out, r.err};
  }

  // The format is named explicitly and does not depend on the extension. EXPECT is used because
  // gtest's ASSERT macros return without a value and can't stand in a function that returns a
  // QString.
  QString WritePicture(const QString& name, const QImage& img, const char* format) const {
    const QString path = Path(name);
    QImageWriter w(path, format);
    EXPECT_TRUE(w.write(img)) << w.errorString().toStdString();
    return path;
  }

  // The QFile is closed, and its buffer written out, when the function returns, so the program
  // started afterwards reads the complete text.
  QString WriteText(const QString& name, const QByteArray& text) const {
    const QString path = Path(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
  }

  // Reads through the registry that SetUp filled. Inputs and outputs alike go through it, so a
  // comparison sees both sides as the same readers give them.
  static QImage Load(const QString& path) { return PictureRegistry::Instance().LoadFromFile(path); }

  // What SaveJpeg writes for this picture, as bytes.
  QByteArray LibraryJpeg(const QImage& picture, int32_t quality, int32_t cols, int32_t framWidth) const {
    // One file name serves all calls, so the bytes are returned and not the path. A test must not
    // name its own output expected.jpg. The column count and the frame width in mm decide the
    // density in the header; byte comparisons therefore check quality, pixels and density
    // together.
    const QString path = Path(QStringLiteral("expected.jpg"));
    SaveJpeg(picture, path, quality, cols, framWidth);
    return ReadBytes(path);
  }
};

// Compares colours whatever the storage format: both pictures are brought to Format_RGB32 first,
// since a BMP and a computed picture may arrive in different formats.
void ExpectSamePixels(const QImage& actual, const QImage& expected) {
  // A difference in size ends the comparison, since the loops would otherwise read outside the
  // smaller picture. In a helper the ASSERT leaves the helper alone; the calling test goes on.
  ASSERT_EQ(actual.size(), expected.size());
  const QImage a = actual.convertToFormat(QImage::Format_RGB32);
  const QImage e = expected.convertToFormat(QImage::Format_RGB32);
  int differ = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != e.pixel(x, y) && differ++ < 3)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << a.pixel(x, y) << " != " << e.pixel(x, y);
  // The counter rises at each differing pixel, but the condition above lets just the first three
  // be printed, so a picture that is wrong throughout doesn't flood the log.
  EXPECT_EQ(differ, 0);
}

// ------------------------------------------------------------------------------------ info

TEST_F(Cli, InfoPrintsSizeAndFormatOfEachFile) {
  // One line is expected per file, in the order of the arguments, with the path as it was given
  // and the size as width x height.
  const QString jpg = DataPath(QStringLiteral("testorig.jpg"));
  const QString bmp = WritePicture(QStringLiteral("pattern.bmp"), Pattern(60, 40), "bmp");
  const Result r = Run({QStringLiteral("info"), jpg, bmp});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, jpg + QStringLiteral(": 227x149 JPEG\n") + bmp + QStringLiteral(": 60x40 Windows bitmap\n"));
  EXPECT_EQ(r.err, QString());
}

TEST_F(Cli, InfoReportsEachFailureWithTheLoadersMessageAndExitsOne) {
  const QString jpg = DataPath(QStringLiteral("testorig.jpg"));
  const QString broken = WriteText(QStringLiteral("broken.jpg"), QByteArray("this is not a JPEG file at all"));
  const QString text = WriteText(QStringLiteral("notes.txt"), QByteArray("hello"));
  const QString missing = Path(QStringLiteral("missing.png"));
  // The readable file stands second, behind a broken one, so its line on stdout shows that a
  // failure doesn't stop the program from going on to the rest.
  const Result r = Run({QStringLiteral("info"), broken, jpg, text, missing});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, jpg + QStringLiteral(": 227x149 JPEG\n"));
  QString expected;
  for (const QString& bad : {broken, text, missing})
    expected += bad + ": " + QString::fromStdString(MessageOf([&] { Load(bad); })) + "\n";
  // Stderr holds the three failures in argument order and nothing about the good file; the good
  // file's line is on stdout alone.
  EXPECT_EQ(r.err, expected);
  // The other expectations take their wording from the library; this one is spelt out, so a change
  // of that message shows up here.
  EXPECT_TRUE(r.err.contains(QStringLiteral("Unknown picture file extension (.txt)\n")));
}

// ------------------------------------------------------------------------------------ convert

struct StepCase {
  // One convert run and its equal in library calls: args are the options after the two file names,
  // and library does the same work in place on the picture loaded from the input.
  const char* name;
  QStringList args;
  std::function<void(QImage&)> library;
};

TEST_F(Cli, ConvertAppliesEachStepAsTheLibraryDoes) {
  // BMP in and PNG out lose nothing, so the result can be compared pixel for pixel. Against 61 x
  // 43, the 31x17 cases reduce, while 80x50 and 90X70 enlarge.
  const QString in = WritePicture(QStringLiteral("in.bmp"), Pattern(61, 43), "bmp");
  // The filter names stand for the numbers 0 to 7 of ResampleGraphic, and a size without a name
  // takes 5, lanczos3. "Bell" and "90X70" check that the case of the filter name and of the x
  // makes no difference.
  const std::vector<StepCase> cases = {
      {"resample default", {"--resample", "31x17"}, [](QImage& p) { ResampleGraphic(&p, 31, 17, 5); }},
      {"box", {"--resample", "31x17:box"}, [](QImage& p) { ResampleGraphic(&p, 31, 17, 0); }},
      {"triangle", {"--resample", "80x50:triangle"}, [](QImage& p) { ResampleGraphic(&p, 80, 50, 1); }},
      {"hermite", {"--resample", "31x17:hermite"}, [](QImage& p) { ResampleGraphic(&p, 31, 17, 2); }},
      {"bell", {"--resample", "31x17:Bell"}, [](QImage& p) { ResampleGraphic(&p, 31, 17, 3); }},
      {"bspline", {"--resample", "31x17:bspline"}, [](QImage& p) { ResampleGraphic(&p, 31, 17, 4); }},
      {"lanczos3", {"--resample", "90X70:lanczos3"}, [](QImage& p) { ResampleGraphic(&p, 90, 70, 5); }},
      {"mitchell", {"--resample", "31x17:mitchell"}, [](QImage& p) { ResampleGraphic(&p, 31, 17, 6); }},
      {"stretch", {"--resample", "31x17:stretch"}, [](QImage& p) { ResampleGraphic(&p, 31, 17, 7); }},
      {"fit", {"--fit", "25"},
       [](QImage& p) {
         // ComputeSize works out the target rectangle whose longer side is 25 and ResizeToRect
         // resamples to it. The arguments 2 and 5 are the ones the Image_Size tests below use too.
         TRect r;
         ComputeSize(&p, 2, 25, r);
         ResizeToRect(p, r, 5);
       }},
      {"lighten", {"--lighten"}, [](QImage& p) { Lighten(p, 10); }},
      {"darken", {"--darken"}, [](QImage& p) { Darken(p, 10); }},
      {"contrast up", {"--contrast-up"}, [](QImage& p) { Contrast(p, 10); }},
      {"contrast down", {"--contrast-down"}, [](QImage& p) { Contrast(p, -10); }},
      {"sharpen", {"--sharpen"}, [](QImage& p) { Sharpen(p, 2.0f); }},
      {"tile", {"--tile", "3x2"}, [](QImage& p) { p = TileImage(p, 3, 2); }},
      {"in order", {"--sharpen", "--fit", "40", "--tile", "2x1", "--darken", "--lighten"},
       [](QImage& p) {
         // The calls follow the order of the options, and the order shows in the pixels:
         // sharpening works on 61 x 43 pixels before the fit and would give another picture after
         // it. Rearranging either list means rearranging both.
         Sharpen(p, 2.0f);
         TRect r;
         ComputeSize(&p, 2, 40, r);
         ResizeToRect(p, r, 5);
         p = TileImage(p, 2, 1);
         Darken(p, 10);
         Lighten(p, 10);
       }},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString out = Path(QStringLiteral("out.png"));
    // Every case writes to the same name. Without the removal, a run that wrote nothing could be
    // judged by the picture of the case before.
    QFile::remove(out);
    const Result r = Run(QStringList{QStringLiteral("convert"), in, out} + c.args);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QString());
    // Loaded afresh for each case, because the library function changes the picture in place.
    QImage expected = Load(in);
    c.library(expected);
    ExpectSamePixels(Load(out), expected);
  }
}

// Resampling to the picture's own size: the kernels that blur at scale 1 still filter it,
// the others hand the picture back unchanged.
TEST_F(Cli, ResamplingToTheSameSizeFiltersWithTheBlurringKernels) {
  const QString in = WritePicture(QStringLiteral("same.bmp"), Pattern(31, 23), "bmp");
  // Comparing two QImages takes the format into account, so the source and the result are both
  // converted to Format_BGR888 before they meet below.
  const QImage source = Load(in).convertToFormat(QImage::Format_BGR888);
  const struct {
    const char* filter;
    // Whether the filter mixes in neighbours when no scaling is needed. The usual cubic B-spline
    // weighs the pixel itself 2/3 and a direct neighbour 1/6, which blurs; Lanczos-3 weighs them 1
    // and 0, which leaves the pixel as it was.
    bool changes;
  } cases[] = {{"box", false},  {"triangle", false}, {"hermite", false}, {"bell", true},
               {"bspline", true}, {"lanczos3", false}, {"mitchell", true},  {"stretch", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    const QString out = Path(QStringLiteral("same-out.png"));
    QFile::remove(out);
    const Result r = Run({QStringLiteral("convert"), in, out, QStringLiteral("--resample"),
                          QStringLiteral("31x23:") + QString::fromLatin1(c.filter)});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QImage result = Load(out).convertToFormat(QImage::Format_BGR888);
    ASSERT_EQ(result.size(), QSize(31, 23));
    // This checks that the picture changed or stayed the same, not by how much; the exact pixels
    // of the filters are compared in the test above.
    EXPECT_EQ(result != source, c.changes);
  }
}

TEST_F(Cli, ConvertFitsTheLongerSideAsTheCaptureDoes) {
  // The capture's figures: a 362 x 466 frame fitted to 413 is 321 x 413; a square is taken as wide.
  const QString tall = WritePicture(QStringLiteral("tall.png"), Pattern(362, 466), "png");
  // With equal sides neither is the longer one, so this case checks that the tie still gives both
  // sides the asked length.
  const QString square = WritePicture(QStringLiteral("square.png"), Pattern(200, 200), "png");
  const QString out = Path(QStringLiteral("fit.bmp"));
  ASSERT_EQ(Run({"convert", tall, out, "--fit", "413"}).code, 0);
  // 362 * 413 / 466 = 320.8, rounded to 321.
  EXPECT_EQ(Load(out).size(), QSize(321, 413));
  ASSERT_EQ(Run({"convert", square, out, "--fit", "300"}).code, 0);
  EXPECT_EQ(Load(out).size(), QSize(300, 300));
}

TEST_F(Cli, ConvertWritesA24BitBmp) {
  // 13 pixels of 3 bytes are 39 bytes and BMP rows are filled up to a multiple of 4, so this width
  // also exercises the padding of a row.
  const QString in = WritePicture(QStringLiteral("in.png"), Pattern(13, 7), "png");
  const QString out = Path(QStringLiteral("out.bmp"));
  ASSERT_EQ(Run({"convert", in, out, "--lighten"}).code, 0);
  const QByteArray bmp = ReadBytes(out);
  // The file header takes 14 bytes and the information header 40; a shorter file could not hold
  // the field read below.
  ASSERT_GE(bmp.size(), 54);
  EXPECT_EQ(bmp.left(2), QByteArray("BM"));
  // The depth is a 16-bit number stored low byte first at offset 28, so the low byte alone shows
  // 24.
  EXPECT_EQ(static_cast<uint8_t>(bmp[28]), 24);  // bits per pixel
  QImage expected = Load(in);
  Lighten(expected, 10);
  ExpectSamePixels(Load(out), expected);
}

TEST_F(Cli, ConvertToJpegTakesQualityAndDensityFromTheSettings) {
  // Two templates with different widths and column counts: the density then tells which one was
  // used, and whether its Cols was counted in.
  const QString settings = WriteText(QStringLiteral("kadrio.ini"),
                                     "[Data]\nJPEG_Quality=50\nSave_Country=Wide\n"
                                     "[Wide]\nFramWidth=50\nCols=2\n"
                                     "[Passport]\nFramWidth=35\nFramHeight=45\nCols=4\nRows=2\n");
  const QString in = WritePicture(QStringLiteral("in.png"), Pattern(120, 80), "png");
  const QString out = Path(QStringLiteral("photo.jpg"));

  // A single photo of 413 pixels for 35 mm: 300 dots per inch, the quality of the Settings file.
  Result r = Run({"convert", in, out, "--resample", "413x531", "--template", "Passport", "--settings", settings});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(r.err, QString());
  QImage expected = Load(in);
  ResampleGraphic(&expected, 413, 531, 5);
  QByteArray jpeg = ReadBytes(out);
  // The raw header bytes: unit 1 (dots per inch), then 01 2C twice, which is 300 across and down.
  // 413 pixels over 35 mm are 413 * 25.4 / 35 = 299.7.
  EXPECT_EQ(jpeg.mid(13, 5), QByteArray::fromHex("01012c012c"));
  // The column count is 1 although Passport has Cols=4, because the run had no --tile and made a
  // single photo.
  EXPECT_EQ(jpeg, LibraryJpeg(expected, 50, 1, 35));

  // --quality wins over JPEG_Quality; without --template the Settings' Save_Country is used.
  r = Run({"convert", in, out, "--quality", "93", "--settings", settings});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  jpeg = ReadBytes(out);
  const Density d = DensityOf(jpeg);
  EXPECT_EQ(d.units, 1);
  // Checked against the library and, on the next line, against a plain number. Had the Cols=2 of
  // Wide been counted, the width would be 100 mm and the density about 30.
  EXPECT_EQ(d.x, SheetDpi(120, 1, 50));
  EXPECT_EQ(d.x, 61);  // 120 / (50 / 25.4) = 60.96: one photo, whatever Cols says
  EXPECT_EQ(d.y, d.x);
  EXPECT_EQ(jpeg, LibraryJpeg(Load(in), 93, 1, 50));

  // A sheet of --tile 4x2 counts its 4 photos: 1652 pixels over 140 mm.
  const QString sheet = Path(QStringLiteral("sheet.jpg"));
  r = Run({"convert", in, sheet, "--resample", "413x531", "--tile", "4x2", "--template", "Passport", "--settings",
           settings});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  // Four photos of 413 pixels across and two of 531 down.
  EXPECT_EQ(Load(sheet).size(), QSize(1652, 1062));
  EXPECT_EQ(DensityOf(ReadBytes(sheet)).x, 300);
  // Here expected is still the single resampled photo of the first run; tiling it in the test
  // gives the sheet. The column count 4 goes to the density, since 1652 pixels now cover 4 * 35
  // mm.
  EXPECT_EQ(ReadBytes(sheet), LibraryJpeg(TileImage(expected, 4, 2), 50, 4, 35));
}

TEST_F(Cli, ConvertReportsADensityThatCannotBeWrittenAndStillSaves) {
  // With a width of 0 mm no dots per inch can be worked out, which is the case in question; the
  // Settings file is otherwise in order.
  const QString settings = WriteText(QStringLiteral("s.ini"), "[NoWidth]\nFramWidth=0\nCols=4\n");
  const QString in = WritePicture(QStringLiteral("in.png"), Pattern(40, 30), "png");
  const QString out = Path(QStringLiteral("out.jpg"));
  const Result r = Run({"convert", in, out, "--template", "NoWidth", "--settings", settings});
  EXPECT_EQ(r.code, 0);
  // The qualified name picks the library's function and not the helper above, which has the same
  // name but reads a JPEG header.
  const PictureDensity density = kadrio::DensityOf(PictureState{}, 40, 4, 0);
  ASSERT_FALSE(density.reason.isEmpty());
  // The library is given the same picture, the density and the reason found above. Quality 80 is
  // what the program takes when the Settings file has no JPEG_Quality.
  const SaveJpegResult lib =
      SaveJpegAtDpi(Load(in), Path(QStringLiteral("lib.jpg")), 80, density.dpi, density.reason);
  ASSERT_FALSE(lib.densityWritten);
  // The reason is a notice on stderr, not a refusal: the exit status stays 0 and the file is
  // written as the library writes it.
  EXPECT_EQ(r.err, "kadrio-cli: " + QString::fromStdString(WithFullStop(lib.notice.toStdString())) + "\n");
  EXPECT_EQ(ReadBytes(out), ReadBytes(Path(QStringLiteral("lib.jpg"))));
}

// ------------------------------------------------------------------------------------ photo

class Photo : public Cli {
 protected:
  // At 800 x 1000 the photo holds the usual marking of these tests (crown 400,200 and chin row
  // 500) with room on all sides. It contains no face, which the refusal of a run without a marking
  // relies on.
  QImage source = Pattern(800, 1000);
  QString photo;
  void SetUp() override {
    // The base set-up comes first: it makes the folder and registers the readers that writing and
    // loading the photo need.
    Cli::SetUp();
    photo = WritePicture(QStringLiteral("photo.png"), source, "png");
  }
  // The file goes into dir and not into bin beside the program, so it has to be passed with
  // --settings. A second call in a test replaces the first file.
  QString Settings(const QByteArray& data) { return WriteText(QStringLiteral("kadrio.ini"), data); }

  // The frame's pixels of the photo, white where the frame leaves it.
  QImage Cut(const Box& f) const {
    // The expected cut is built pixel by pixel, independently of the library's own cutting
    // function. The canvas starts white and receives just the pixels that exist in the photo, so a
    // frame may start at negative coordinates.
    QImage cut(f.width, f.height, QImage::Format_RGB32);
    cut.fill(Qt::white);
    const QImage s = Load(photo).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) {
        // From a place in the frame to a place in the photo: with the frame at 220,117, the cut's
        // pixel 0,0 is the photo's 220,117.
        const int px = f.left + x, py = f.top + y;
        if (px >= 0 && py >= 0 && px < s.width() && py < s.height()) cut.setPixel(x, y, s.pixel(px, py));
      }
    // The library calls that follow are given the cut in the working format, which is part of
    // getting the same bytes as the program.
    return cut.convertToFormat(kWorkingFormat);
  }
};

// Base Settings text for the photo tests. Some of them insert keys by replacing the line "[Data]"
// or take the part from "[Passport]" on, so both headers must stay exactly as they are and the
// text must end with a line break.
const QByteArray kPassport = "[Data]\nSave_Country=Passport\n[Passport]\nFramWidth=35\nFramHeight=45\nMin=29\nMax=34\nCols=4\nRows=2\n";

TEST_F(Photo, CutsTheFrameOfTheMarkingFromTheFullPhoto) {
  const QString settings = Settings(kPassport);
  const QString out = Path(QStringLiteral("id.jpg"));
  // A span of 300 pixels is Min 29 mm: the frame is 362 x 466, centred on the span.
  const Result r = Run({"photo", photo, out, "--crown", "400,200", "--chin", "500", "--settings", settings});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(r.err, QString());
  // The span of 300 pixels stands for 29 mm, or 10.34 pixels per mm; 35 mm then give 362 pixels
  // and 45 mm give 466.
  const Marking m = MarkHead(400, 200, 500, FrameTemplate{35, 45, 29, 34});
  // The extra parentheses are needed because the preprocessor would take the commas inside the
  // braces as separators between macro arguments.
  EXPECT_EQ(m.frame, (Box{220, 117, 362, 466}));
  const QByteArray jpeg = ReadBytes(out);
  EXPECT_EQ(jpeg, LibraryJpeg(Cut(m.frame), 80, 1, 35));
  EXPECT_EQ(Load(out).size(), QSize(362, 466));
  const Density d = DensityOf(jpeg);
  EXPECT_EQ(d.units, 1);
  EXPECT_EQ(d.x, 263);  // 362 pixels over one photo of 35 mm: 262.7
  EXPECT_EQ(d.y, 263);
  // A few pixels of the decoded result against the photo (JPEG is near, not exact).
  const QImage decoded = Load(out).convertToFormat(QImage::Format_RGB32);
  for (QPoint p : {QPoint(10, 10), QPoint(181, 233), QPoint(350, 450)}) {
    // Adding the frame's corner leads from the cut back to the photo. Green changes by 5 per row
    // and not along a row, so this checks the vertical place; the byte comparison above covers the
    // rest.
    const QRgb a = decoded.pixel(p), e = source.pixel(220 + p.x(), 117 + p.y());
    EXPECT_NEAR(qGreen(a), qGreen(e), 24) << p.x() << "," << p.y();
  }
}

TEST_F(Photo, ResamplesToImageSizeAndTilesTheSheet) {
  QByteArray data = kPassport;
  // The header is replaced by itself plus the new keys, so they land in the Data section; appended
  // at the end of the text they would belong to Passport.
  data.replace("[Data]\n", "[Data]\nImage_Size=413\nJPEG_Quality=90\n");
  const QString settings = Settings(data);
  const Marking m = MarkHead(400, 200, 500, FrameTemplate{35, 45, 29, 34});
  QImage single = Cut(m.frame);
  TRect target;
  // The expected photo goes through the same two calls as --fit does: 466 rows become 413 and 362
  // columns become 321.
  ComputeSize(&single, 2, 413, target);
  ResizeToRect(single, target, 5);
  ASSERT_EQ(single.size(), QSize(321, 413));

  const QString out = Path(QStringLiteral("one.jpg"));
  Result r = Run({"photo", photo, out, "--crown", "400,200", "--chin", "500", "--settings", settings});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  // Without --sheet the template's Cols and Rows play no part: one photo is written, with the
  // density of one photo.
  EXPECT_EQ(ReadBytes(out), LibraryJpeg(single, 90, 1, 35));
  EXPECT_EQ(DensityOf(ReadBytes(out)).x, 233);  // 321 pixels over 35 mm

  const QString sheet = Path(QStringLiteral("sheet.jpg"));
  r = Run({"photo", photo, sheet, "--crown", "400,200", "--chin", "500", "--settings", settings, "--sheet"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  // The sheet's 4 x 2 comes from the template's Cols and Rows; the command line gives just
  // --sheet.
  const QImage tiled = TileImage(single, 4, 2);
  EXPECT_EQ(ReadBytes(sheet), LibraryJpeg(tiled, 90, 4, 35));
  // 4 * 321 pixels across and 2 * 413 down, with no gaps as no paper was named.
  EXPECT_EQ(Load(sheet).size(), QSize(1284, 826));
  EXPECT_EQ(DensityOf(ReadBytes(sheet)).x, 233);  // 1284 / (140 / 25.4) = 232.96
}

TEST_F(Photo, LaysTheSheetOnPhotoPaper) {
  QByteArray data = kPassport;
  data.replace("[Data]\n", "[Data]\nImage_Size=531\n");
  const QString settings = Settings(data);
  const Marking m = MarkHead(400, 200, 500, FrameTemplate{35, 45, 29, 34});
  QImage single = Cut(m.frame);
  TRect target;
  ComputeSize(&single, 2, 531, target);
  ResizeToRect(single, target, 5);
  // 362 * 531 / 466 = 412.5, taken as 412. The density that follows is therefore 298.99 and not
  // the 300 that 413 pixels would give.
  ASSERT_EQ(single.size(), QSize(412, 531));

  // The request repeats in library terms what the program is given: 4x6in is 101.6 x 152.4 mm, the
  // gap and the cut lines come from the options, the columns and rows from the template.
  PaperSheetRequest request;
  request.photoWidth = 412;
  request.photoHeight = 531;
  request.dpi = PhotoDensity(412, 35);
  request.paper = PaperSize{101.6, 152.4};
  request.gapMm = 3;
  request.cutLines = true;
  request.cols = 4;
  request.rows = 2;
  const PaperSheetLayout layout = LayOutPaperSheet(request);
  // On the turned paper 4 * 35 + 3 * 3 = 149 mm fit into 152.4 and 2 * 45 + 3 = 93 mm into 101.6.
  // A layout that doesn't fit would leave nothing to compare with.
  ASSERT_TRUE(layout.fits);
  const QImage expected = MakePaperSheet(single, layout, true);

  const QString out = Path(QStringLiteral("paper.jpg"));
  const Result r = Run({"photo", photo, out, "--crown", "400,200", "--chin", "500", "--settings", settings, "--sheet",
                        "--paper", "4x6in", "--gap", "3", "--cut-lines"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  // 412 pixels for 35 mm: 298.99 dpi; the paper turned is 1794 x 1196 pixels.
  EXPECT_EQ(Load(out).size(), QSize(1794, 1196));
  EXPECT_EQ(DensityOf(ReadBytes(out)).x, 299);  // 1794 pixels over 152.4 mm
  const QString lib = Path(QStringLiteral("lib.jpg"));
  // The density is passed as the number 299, because it belongs to the whole paper and not to a
  // count of columns times the photo's width.
  SaveJpegAtDpi(expected, lib, 80, 299, QString());
  EXPECT_EQ(ReadBytes(out), ReadBytes(lib));
}

TEST_F(Cli, ConvertTilesOnPaperFromTheOptionsOrTheSettings) {
  const QString settings = WriteText(QStringLiteral("kadrio.ini"),
                                     "[Data]\nSave_Country=USA\nPaper_Size=4x6in\nPaper_Gap=0\n"
                                     "[USA]\nFramWidth=51\nFramHeight=51\nCols=1\nRows=2\n");
  const QImage picture = Pattern(602, 602);
  const QString in = WritePicture(QStringLiteral("usa.png"), picture, "png");
  // Builds the sheet for the template's 1 x 2 with the gap and the cut lines as parameters, so the
  // runs below differ in just these two values. The density is that of 602 pixels over 51 mm,
  // 299.8.
  auto expectedSheet = [&](int gapMm, bool cutLines) {
    PaperSheetRequest q;
    q.photoWidth = q.photoHeight = 602;
    q.dpi = PhotoDensity(602, 51);
    q.paper = PaperSize{101.6, 152.4};
    q.gapMm = gapMm;
    q.cutLines = cutLines;
    q.cols = 1;
    q.rows = 2;
    return MakePaperSheet(picture.convertToFormat(kWorkingFormat), LayOutPaperSheet(q), cutLines);
  };
  // The Settings' paper and gap.
  const QString out = Path(QStringLiteral("sheet.png"));
  Result r = Run({"convert", in, out, "--tile", "1x2", "--settings", settings});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  // The paper and the gap of 0 come from the Settings file here, as the command line names
  // neither.
  ExpectSamePixels(Load(out), expectedSheet(0, false));
  // The options win.
  r = Run({"convert", in, out, "--tile", "1x2", "--gap", "2", "--cut-lines", "--settings", settings});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  ExpectSamePixels(Load(out), expectedSheet(2, true));
  // The paper at 299.8 dots per inch: 4 inches are 1199 pixels and 6 inches 1799. The size is that
  // of the paper, whatever the gap.
  EXPECT_EQ(Load(out).size(), QSize(1199, 1799));
  const QString jpeg = Path(QStringLiteral("sheet.jpg"));
  r = Run({"convert", in, jpeg, "--tile", "1x2", "--settings", settings});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(DensityOf(ReadBytes(jpeg)).x, 300);  // 1199 pixels over 101.6 mm
  // "none": the sheet without paper, 1 photo wide.
  r = Run({"convert", in, jpeg, "--tile", "1x2", "--paper", "none", "--settings", settings});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  // "none" overrides the Paper_Size of the Settings file; the photos then lie edge to edge, 2 *
  // 602 = 1204 pixels high.
  EXPECT_EQ(Load(jpeg).size(), QSize(602, 1204));
  EXPECT_EQ(DensityOf(ReadBytes(jpeg)).x, 300);  // 602 over 51 mm: 299.8
}

TEST_F(Photo, FillsWithWhiteWhereTheFrameLeavesThePhoto) {
  const QString settings =
      Settings("[Big]\nFramWidth=60\nFramHeight=80\nMin=20\nMax=30\nCols=1\nRows=1\n[Data]\nSave_Country=UK\n");
  const QString out = Path(QStringLiteral("edge.jpg"));
  const Result r = Run({"photo", photo, out, "--crown", "5,20", "--chin", "220", "--template", "Big", "--settings",
                        settings, "--quality", "100"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  // A span of 200 pixels for 20 mm is 10 pixels per mm, so the frame is about 600 x 800 pixels.
  // Centred on column 5 and row 120, it reaches far beyond the left and top edges of the photo.
  const Marking m = MarkHead(5, 20, 220, FrameTemplate{60, 80, 20, 30});
  // These two lines make sure that the marking really leaves the photo; otherwise the test could
  // pass without any white filling.
  ASSERT_LT(m.frame.left, 0);
  ASSERT_LT(m.frame.top, 0);
  const QImage expected = Cut(m.frame);
  EXPECT_EQ(ReadBytes(out), LibraryJpeg(expected, 100, 1, 60));
  const QImage decoded = Load(out).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(decoded.size(), QSize(m.frame.width, m.frame.height));
  // The white is checked in the written file as well, with a little play for JPEG loss, so the
  // test doesn't rest on Cut alone.
  const QRgb corner = decoded.pixel(3, 3);
  EXPECT_GE(qRed(corner), 250);
  EXPECT_GE(qGreen(corner), 250);
  EXPECT_GE(qBlue(corner), 250);
}

TEST_F(Photo, UsesTheSavedTemplateByDefault) {
  // The name is saved in small letters while the section is [Passport], so the match must ignore
  // case. The template Other would give a frame of a quite different size, which shows that the
  // saved one is used.
  const QString settings = Settings("[Data]\nSave_Country=passport\n" + kPassport.mid(kPassport.indexOf("[Passport]")) +
                                    "[Other]\nFramWidth=20\nFramHeight=20\nMin=5\n");
  const QString out = Path(QStringLiteral("id.jpg"));
  ASSERT_EQ(Run({"photo", photo, out, "--crown", "400,200", "--chin", "500", "--settings", settings}).code, 0);
  EXPECT_EQ(Load(out).size(), QSize(362, 466));
}

TEST_F(Photo, HeadSizeAndPrintResolution) {
  QByteArray data = kPassport;
  data.replace("[Data]\n", "[Data]\nCapture_Dpi=300\nImage_Size=200\n");
  const QString withDpi = Settings(data);
  // Written under another name because Settings already wrote kadrio.ini, and the cases need both
  // files side by side.
  const QString plain = WriteText(QStringLiteral("plain.ini"), kPassport);
  struct Case {
    const char* name;
    QString settings;
    QStringList extra;
    // The head size in mm that the frame is laid for; it takes the place of Min when the expected
    // marking is worked out.
    int32_t headMm;
    QSize size;      // the photo written; empty: the cut as it is
    QString warning; // the whole of stderr
  };
  // 413 pixels made from 362 are 1.14 times as many, printed with one decimal.
  const QString enlarged = QStringLiteral("kadrio-cli: Enlarged 1.1\u00D7: the photo holds 362 pixels across the frame.\n");
  // The sizes are mm / 25.4 * dpi: 35 x 45 mm give 413 x 531 at 300 and 138 x 177 at 100. A head
  // of 34 mm on 300 pixels is 8.82 pixels per mm, so the frame is 309 wide; at 230 dpi it becomes
  // 317, or 1.03 times.
  const std::vector<Case> cases = {
      // Capture_Dpi of the Settings file wins over Image_Size: 35 x 45 mm at 300 dpi.
      {"Capture_Dpi", withDpi, {}, 29, QSize(413, 531), enlarged},
      {"--dpi 300", plain, {"--dpi", "300"}, 29, QSize(413, 531), enlarged},
      // Fewer pixels than the cut holds: reduced, no warning.
      {"--dpi 100", plain, {"--dpi", "100"}, 29, QSize(138, 177), QString()},
      // --dpi 0 leaves the size to Image_Size.
      {"--dpi 0", withDpi, {"--dpi", "0"}, 29, QSize(155, 200), QString()},
      // A larger head size lays a smaller frame on the same span.
      {"--head 32", plain, {"--head", "32"}, 32, QSize(), QString()},
      {"--head 34 --dpi 230", plain, {"--head", "34", "--dpi", "230"}, 34, QSize(317, 407),
       QStringLiteral("kadrio-cli: Enlarged 1.03\u00D7: the photo holds 309 pixels across the frame.\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString out = Path(QStringLiteral("dpi.jpg"));
    QFile::remove(out);
    const Result r = Run(QStringList{"photo", photo, out, "--crown", "400,200", "--chin", "500", "--settings",
                                     c.settings} + c.extra);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The whole of stderr is compared, so a warning where none is due fails the case as much as a
    // missing one.
    EXPECT_EQ(r.err, c.warning);
    const Marking m = MarkHead(400, 200, 500, FrameTemplate{35, 45, c.headMm, 34});
    QImage expected = Cut(m.frame);
    // A default QSize counts as empty and leaves the cut as it is, for the case where neither a
    // resolution nor an Image_Size applies.
    if (!c.size.isEmpty()) ResizeToRect(expected, Rect(0, 0, c.size.width(), c.size.height()), 5);
    EXPECT_EQ(ReadBytes(out), LibraryJpeg(expected, 80, 1, 35));
    EXPECT_EQ(Load(out).size(), c.size.isEmpty() ? QSize(m.frame.width, m.frame.height) : c.size);
  }
}

// ------------------------------------------------------------------------------------ errors

struct ErrorCase {
  // One refused command line and the message expected for it. The photo tests put the command, the
  // files and the Settings in front of args, while the convert tests give the whole line.
  const char* name;
  QStringList args;
  // The whole line after "kadrio-cli: ", with the full stop the windows add: only after a
  // last character that sorts after it, so not after a closing quote or parenthesis.
  QString message;
};

TEST_F(Photo, RefusesWhatCannotBeMarked) {
  const QString settings =
      Settings(kPassport + "[Zero]\nMin=0\n[Short]\nFramWidth=0\n[Huge]\nFramWidth=1000\nMin=29\nMax=34\n");
  const QString out = Path(QStringLiteral("never.jpg"));
  // Several cases sit right on a limit: chin row 209 is 9 below the crown, where 10 are needed;
  // column 800 is the first outside a photo 800 wide; heads of 28 and 35 mm lie one beyond 29..34.
  // In the last case 1000 / 25.4 * 2400 = 94488 pixels exceed the 65535 a side.
  const std::vector<ErrorCase> cases = {
      {"Min 0", {"--crown", "400,200", "--chin", "500", "--template", "Zero"},
       QString::fromStdString(MessageOf([] { CheckMinHeadSize(0); }))},
      {"span under 10", {"--crown", "400,200", "--chin", "209"},
       "The chin row 209 must lie at least 10 pixels below the crown row 200."},
      {"chin above crown", {"--crown", "400,200", "--chin", "100"},
       "The chin row 100 must lie at least 10 pixels below the crown row 200."},
      {"crown outside", {"--crown", "800,10", "--chin", "500"},
       "The crown point 800,10 lies outside the photo of 800 x 1000 pixels."},
      {"frame without width", {"--crown", "400,200", "--chin", "500", "--template", "Short"},
       "The frame is 0 x 466 pixels and holds no picture; check the template's Width and Height."},
      {"no crown", {"--chin", "500"},
       "photo needs --crown X,Y with --chin, the top of the head in the photo's pixels."},
      {"no chin", {"--crown", "400,200"}, "photo needs --chin Y with --crown, the chin's row in the photo's pixels."},
      {"no face for the suggestion", {},
       Path("photo.png") + ": No face found: drag from the top of the head down to the chin in the main window, "
                           "or give photo --crown X,Y and --chin Y."},
      {"bad crown", {"--crown", "400;200", "--chin", "500"},
       "Bad value for --crown: \"400;200\" should be two whole numbers joined by \",\""},
      {"head above Max", {"--crown", "400,200", "--chin", "500", "--head", "35"},
       "--head 35 lies outside the template's head sizes 29..34 mm."},
      {"head below Min", {"--crown", "400,200", "--chin", "500", "--head", "28"},
       "--head 28 lies outside the template's head sizes 29..34 mm."},
      {"dpi too high", {"--crown", "400,200", "--chin", "500", "--dpi", "2401"},
       "Bad value for --dpi: 2401 is out of range; give a whole number from 0 to 2400."},
      {"dpi for a huge frame", {"--crown", "400,200", "--chin", "500", "--template", "Huge", "--dpi", "2400"},
       "Capture_Dpi 2400 for a photo of 1000 x 45 mm would make a picture of 94488 x 4252 pixels, more than the "
       "program can hold (at most 65535 pixels a side and 256 megapixels)"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Run(QStringList{"photo", photo, out, "--settings", settings} + c.args);
    EXPECT_EQ(r.code, 1);
    // Just the start is compared, so the program may print further lines after the message.
    EXPECT_TRUE(r.err.startsWith("kadrio-cli: " + c.message + "\n")) << r.err.toStdString();
    EXPECT_EQ(r.out, QString());
    // All cases share one output name, so a file written by mistake would be noticed in the case
    // that wrote it and in those after it.
    EXPECT_FALSE(QFile::exists(out));
  }
  // The first case takes its text from the library, so both sides would change together; here its
  // beginning is fixed in words.
  EXPECT_TRUE(QString::fromStdString(MessageOf([] { CheckMinHeadSize(0); })).startsWith("The template's Min Size is 0"));
}

// ------------------------------------------------------------------------------------- head

TEST_F(Cli, HeadPrintsTheFindersSuggestionPerPhoto) {
  const QString face = DataPath(QStringLiteral("faces/astronaut.jpg"));
  const QString blank = WritePicture(QStringLiteral("blank.png"), Pattern(300, 200), "png");
  const QString missing = Path(QStringLiteral("missing.jpg"));
  // The finder runs here on the same file as in the program, and the test goes on only if it found
  // a face, since the expected line is built from its numbers.
  const auto s = vision::FindHead(Load(face));
  ASSERT_TRUE(s.has_value());
  const Result r = Run({"head", face, blank, missing});
  EXPECT_EQ(r.code, 1);  // one photo without a face, one missing
  // The finder works in fractions of a pixel; the program prints whole ones, rounded to the
  // nearest.
  EXPECT_EQ(r.out, QStringLiteral("%1: crown %2,%3 chin %4\n")
                       .arg(face)
                       .arg(std::lround(s->crownX))
                       .arg(std::lround(s->crownY))
                       .arg(std::lround(s->chinY)));
  // Stderr follows the order of the arguments, with the photo without a face before the missing
  // file. Neither keeps the first photo's line from being printed.
  EXPECT_EQ(r.err, blank +
                       ": No face found: drag from the top of the head down to the chin in the main window, or give "
                       "photo --crown X,Y and --chin Y.\n" +
                       missing + ": " +
                       QString::fromStdString(MessageOf([&] { Load(missing); })) + "\n");
  // Run alone, the good photo gives the same line and status 0, so the 1 above comes from the
  // other two.
  const Result only = Run({"head", face});
  EXPECT_EQ(only.code, 0);
  EXPECT_EQ(only.out, r.out);
  EXPECT_EQ(only.err, QString());
}

// Without a marking, the frame is the one placed for the finder's face (imaging/FramePlacement):
// the head size nearest the middle of Min..Max, the eyes at ICAO's 50-70 % of the height.
TEST_F(Photo, WithoutCrownAndChinUsesTheSuggestion) {
  const QString settings = Settings(kPassport);
  const QString face = DataPath(QStringLiteral("faces/monalisa.jpg"));
  const QImage picture = Load(face);
  const auto s = vision::FindHead(picture);
  ASSERT_TRUE(s.has_value());
  // The values are passed by position: crown, chin and eyes as x,y pairs, then the roll. A change
  // in the order of FaceGuide's fields has to be followed here.
  const FaceGuide guide{s->crownX, s->crownY, s->chinX, s->chinY, s->eyesX, s->eyesY, s->rollDegrees};
  PlacementRules rules;
  rules.frame = FrameTemplate{35, 45, 29, 34};
  // The last argument is left unset because the command has no --head; the placement then picks
  // the head size itself, and the report is compared with its choice.
  const PlacementOutcome placed = PlaceSuggestedFrame(guide, rules, picture.width(), picture.height(), std::nullopt);
  ASSERT_TRUE(placed.placement.has_value());
  const Box frame = placed.placement->frame;
  const QString suggested = Path(QStringLiteral("suggested.jpg"));
  const Result b = Run({"photo", face, suggested, "--settings", settings});
  ASSERT_EQ(b.code, 0) << b.err.toStdString();
  EXPECT_TRUE(b.out.contains(QStringLiteral(", head %1 mm,").arg(placed.placement->headSizeMm))) << b.out.toStdString();
  // CutFrame is used because the helper Cut reads the fixture's own photo, and this test works on
  // another picture.
  EXPECT_EQ(ReadBytes(suggested), LibraryJpeg(CutFrame(picture, frame), 80, 1, 35));
  // The span given as --crown and --chin is a drag: centred, at Min, not placed.
  const QString given = Path(QStringLiteral("given.jpg"));
  // The options take whole pixels, so the finder's figures are rounded. They describe the same
  // head as before, but a marking given by hand takes another path to the frame.
  const Result a = Run({"photo", face, given, "--crown",
                        QStringLiteral("%1,%2").arg(std::lround(s->crownX)).arg(std::lround(s->crownY)), "--chin",
                        QString::number(std::lround(s->chinY)), "--settings", settings});
  ASSERT_EQ(a.code, 0) << a.err.toStdString();
  // 29 is the template's Min, the size a marking by hand takes without --head.
  EXPECT_TRUE(a.out.contains(QStringLiteral(", head 29 mm,"))) << a.out.toStdString();
}

// Two people: every face is printed, the largest (the one a photo would be made of) first, and
// the count is said on the error stream by head and photo alike.
TEST_F(Photo, SeveralFacesArePrintedLargestFirstAndCounted) {
  const QImage astronaut = Load(DataPath(QStringLiteral("faces/astronaut.jpg")));
  QImage two(1000, 560, QImage::Format_RGB32);
  two.fill(QColor(90, 110, 130));
  {
    // The painter lives in a block of its own, so it has finished before the picture is saved and
    // searched.
    QPainter p(&two);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(20, 120, 410, 410), astronaut);  // the smaller face, on the left
    p.drawImage(QRectF(470, 20, 512, 512), astronaut);  // the larger one
  }
  const QString path = WritePicture(QStringLiteral("two.png"), two, "png");
  // The search runs on the picture in memory; PNG keeps its pixels exactly, so the program sees
  // the same ones.
  const auto heads = vision::FindHeads(two);
  ASSERT_EQ(heads.size(), 2u);
  // The larger copy starts at column 470 and the smaller one ends at 430, so the crown's column
  // tells which face came first.
  EXPECT_GT(heads[0].crownX, 470);
  EXPECT_LT(heads[1].crownX, 430);
  QString expected;
  for (const auto& h : heads)
    expected += QStringLiteral("%1: crown %2,%3 chin %4\n")
                    .arg(path)
                    .arg(std::lround(h.crownX))
                    .arg(std::lround(h.crownY))
                    .arg(std::lround(h.chinY));
  const Result r = Run({"head", path});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, expected);
  // A second face is a notice and not a failure: the status above is 0, and both faces are on
  // stdout.
  EXPECT_EQ(r.err, path + ": 2 faces found: the largest is marked.\n");

  const QString out = Path(QStringLiteral("id.jpg"));
  const Result photoRun = Run({"photo", path, out, "--settings", Settings(kPassport)});
  ASSERT_EQ(photoRun.code, 0) << photoRun.err.toStdString();
  // Compared at its start only, since further notices about the photo may follow on stderr.
  EXPECT_TRUE(photoRun.err.startsWith(path + ": 2 faces found: the largest is marked.\n")) << photoRun.err.toStdString();
}

// A suggested marking with little room above the head takes the frame that the room allows;
// with too little room for any, nothing is written and the user is told why.
TEST_F(Photo, TheSuggestedFrameStaysInsideThePhoto) {
  const QString settings = Settings(kPassport);
  const QImage astronaut = Load(DataPath(QStringLiteral("faces/astronaut.jpg")));
  struct Case {
    const char* what;
    int above;  // rows of the photo's own top edge repeated above it; below 0, rows cut off its top
    bool fits;
  };
  const Case cases[] = {{"the crown 3 rows from the top", -13, false},
                        {"the crown 16 rows from the top", 0, true},
                        {"the crown about 40 rows from the top", 24, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Changes the room above the head without touching the head: the height grows or shrinks by
    // c.above, and the photo is drawn that many rows lower. At -13 the first 13 rows fall outside
    // and are lost.
    QImage taller(astronaut.width(), astronaut.height() + c.above, QImage::Format_RGB32);
    {
      QPainter p(&taller);
      // The photo's top row is stretched over the new space, so the added rows match the
      // background. It covers one row more than the gap, and the photo drawn next paints over that
      // row.
      if (c.above > 0) p.drawImage(QRect(0, 0, astronaut.width(), c.above + 1), astronaut.copy(0, 0, astronaut.width(), 1));
      p.drawImage(0, c.above, astronaut);
    }
    // Adding 100 keeps the number in the file name positive; the cases become room87, room100 and
    // room124.
    const QString path = WritePicture(QStringLiteral("room%1.png").arg(c.above + 100), taller, "png");
    const QString out = Path(QStringLiteral("room%1.jpg").arg(c.above + 100));
    const Result r = Run({"photo", path, out, "--settings", settings});
    if (!c.fits) {
      EXPECT_EQ(r.code, 1);
      // The refusal is the whole of stderr and no output file is left behind.
      EXPECT_EQ(r.err, QStringLiteral("kadrio-cli: %1\n").arg(QString::fromLatin1(kTooLittleRoomText)));
      EXPECT_FALSE(QFile::exists(out));
      continue;
    }
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // No white band where the frame would have left the photo: the top row is the photo's.
    const QImage made = Load(out).convertToFormat(QImage::Format_RGB32);
    int white = 0;
    // The comparison counts as 1 or 0, so this adds up the nearly white pixels of the top row.
    // Under a quarter is allowed because the photo may have bright places of its own.
    for (int x = 0; x < made.width(); ++x) white += qGray(made.pixel(x, 0)) > 250;
    EXPECT_LT(white, made.width() / 4);
  }
}

TEST_F(Cli, RefusesBadCommandLinesWithExitStatusOne) {
  const QString in = WritePicture(QStringLiteral("in.bmp"), Pattern(20, 10), "bmp");
  const QString out = Path(QStringLiteral("out.png"));
  const QString missing = Path(QStringLiteral("missing.bmp"));
  const QString settings = WriteText(QStringLiteral("s.ini"), "[UK]\nCols=4\n");
  // A value can be refused when it is read or later. For --tile, 0 is accepted as a number and
  // refused because the sheet would have no pixels; -1 is already out of range. The sharpen case
  // fails at its second step, as the first has made the picture 2 pixels wide and 3 are needed.
  const std::vector<ErrorCase> cases = {
      {"unknown step", {"convert", in, out, "--blur"}, "Unknown step or option --blur for convert."},
      {"not a number", {"convert", in, out, "--fit", "abc"},
       "Bad value for --fit: \"abc\" is not a whole number from 1 to 65535."},
      {"zero", {"convert", in, out, "--fit", "0"},
       "Bad value for --fit: 0 is out of range; give a whole number from 1 to 65535."},
      {"half a size", {"convert", in, out, "--resample", "10x"},
       "Bad value for --resample: \"\" is not a whole number from 1 to 65535."},
      {"no size", {"convert", in, out, "--resample", "10"},
       "Bad value for --resample: \"10\" should be two whole numbers joined by \"x\""},
      {"unknown filter", {"convert", in, out, "--resample", "10x10:gauss"},
       "Unknown filter \"gauss\" for --resample (known filters: box, triangle, hermite, bell, bspline, lanczos3, "
       "mitchell, stretch)"},
      {"negative tile", {"convert", in, out, "--tile", "-1x2"},
       "Bad value for --tile: -1 is out of range; give a whole number from 0 to 65535."},
      {"empty sheet", {"convert", in, out, "--tile", "0x2"},
       "--tile 0x2 leaves a sheet without pixels, which has nothing to save."},
      {"too large", {"convert", in, out, "--resample", "65535x65535"},
       "--resample would make a picture of 65535 x 65535 pixels (4294.9 megapixels), more than the program can hold (at most 65535 "
       "pixels a side and 256 megapixels)"},
      {"quality", {"convert", in, "o.jpg", "--quality", "101"},
       "Bad value for --quality: 101 is out of range; give a whole number from 1 to 100."},
      {"missing value", {"convert", in, out, "--fit"}, "Option --fit needs a value."},
      {"missing file", {"convert", missing, out}, QString::fromStdString(MessageOf([&] { Load(missing); }))},
      {"output extension", {"convert", in, Path("out.gif")},
       "Cannot write \"" + Path("out.gif") + "\": the output file must end in .jpg, .jpeg, .png or .bmp."},
      {"one file", {"convert", in}, "convert needs an input file and an output file."},
      {"unknown template", {"convert", in, "o.jpg", "--template", "Mars", "--settings", settings},
       "There is no template \"Mars\" in the Settings file \"" + settings + "\"; the closest names: UK."},
      {"Data is no template", {"convert", in, "o.jpg", "--template", "data", "--settings", settings},
       "\"data\" holds the program's own settings and is not a template."},
      {"missing settings", {"convert", in, "o.jpg", "--settings", Path("none.ini")},
       "The Settings file \"" + Path("none.ini") + "\" does not exist."},
      {"small sharpen", {"convert", in, out, "--resample", "2x5", "--sharpen"}, "Bitmap must be at least 3x3."},
      {"unknown command", {"resize", in, out}, "Unknown command \"resize\""},
      {"info without files", {"info"}, "info needs at least one file."},
      {"head without photos", {"head"}, "head needs at least one photo."},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Run(c.args);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith("kadrio-cli: " + c.message + "\n")) << r.err.toStdString();
    // Both possible output names are checked after every case, so a refusal that comes late must
    // not leave a file either.
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_FALSE(QFile::exists(Path("o.jpg")));
  }
}

TEST_F(Cli, HelpAndNoArguments) {
  // Help that was asked for goes to stdout with status 0. The run without arguments further down
  // gets the same usage on stderr with status 1, so a script can tell the two apart.
  Result r = Run({QStringLiteral("--help")});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: kadrio-cli")));
  for (const char* word : {"info FILE", "convert IN OUT", "photo PHOTO OUT.jpg", "head PHOTO...", "--resample WxH[:FILTER]", "--fit N",
                           "--contrast-down", "--tile COLSxROWS", "--crown X,Y", "--sheet"})
    EXPECT_TRUE(r.out.contains(QString::fromLatin1(word))) << word;
  r = Run({QStringLiteral("convert"), QStringLiteral("--help")});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: kadrio-cli")));
  r = Run({});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.startsWith(QStringLiteral("Usage: kadrio-cli")));
  EXPECT_EQ(r.out, QString());
}

TEST_F(Cli, TemplatesListsEveryTemplateWithItsSizes) {
  // Save_Country is in small letters and still has to mark USA with the star. Bare has no keys at
  // all and so shows the defaults: 35 x 45 mm, head 29-34 mm, 4 x 2.
  const QString settings = WriteText(QStringLiteral("t.ini"),
                                     "[Data]\nSave_Country=usa\n[UK]\nFramWidth=35\nFramHeight=45\nMin=29\nMax=34\n"
                                     "Cols=4\nRows=2\n[USA]\nFramWidth=51\nFramHeight=51\nMin=25\nMax=35\nCols=1\n"
                                     "Rows=2\n[Bare]\n");
  const Result r = Run({"templates", "--settings", settings});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  // The templates come in the order of the file, the Data section is left out, and the names are
  // padded so that the sizes line up.
  EXPECT_EQ(r.out, "Settings file: " + settings + "\n" +
                       "  UK     35 x 45 mm  head 29-34 mm  4 x 2\n"
                       "* USA    51 x 51 mm  head 25-35 mm  1 x 2\n"
                       "  Bare   35 x 45 mm  head 29-34 mm  4 x 2\n");
  const Result missing = Run({"templates", "--settings", Path("none.ini")});
  EXPECT_EQ(missing.code, 1);
  EXPECT_TRUE(missing.err.contains("does not exist")) << missing.err.toStdString();
  // The command takes no file arguments; an extra word is refused and not ignored.
  EXPECT_EQ(Run({"templates", "extra"}).code, 1);
}

// In a writable folder, kadrio-cli uses the Settings file beside it and says so.
TEST_F(Cli, HelpNamesTheSettingsFileInUse) {
  const Result r = Run({QStringLiteral("--help")});
  // Built from the link in this test's bin folder, so the path matches only if the program looks
  // beside the name it was started by. SetUp puts no Settings file there.
  const QString besideCli = QFileInfo(cli).absolutePath() + QStringLiteral("/kadrio.ini");
  EXPECT_TRUE(r.out.contains("In use now: " + besideCli + "\n")) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains(QStringLiteral("templates [--settings FILE]")));
}

}  // namespace

// This test stands outside the unnamed namespace, but the fixture and its helpers remain visible
// to the end of the source file.
TEST_F(Cli, RefusesBadPaperOptions) {
  const QString in = WritePicture(QStringLiteral("in.png"), Pattern(413, 531), "png");
  const QString out = Path(QStringLiteral("out.png"));
  const QString settings = WriteText(QStringLiteral("s.ini"), "[UK]\nFramWidth=35\nFramHeight=45\nCols=4\nRows=2\n");
  // The paper in this file can't be read as a size. It is used with --tile, where the paper is
  // needed, and the message has to name the Settings file instead of an option.
  const QString badSettings = WriteText(QStringLiteral("bad.ini"), "[Data]\nPaper_Size=axb\n[UK]\nFramWidth=35\n");
  // In the case that doesn't fit, 4 across take 4 * 35 + 3 * 2 = 146 mm, but 3 down take 3 * 45 +
  // 2 * 2 = 139 mm and the turned paper has 101.6. For the huge paper, 4000 pixels over 35 mm are
  // 2903 dots per inch, so 1000 mm become 114286 pixels.
  const std::vector<ErrorCase> cases = {
      {"not a paper", {"convert", in, out, "--tile", "4x2", "--paper", "axb"},
       "Option --paper: " + PaperSizeRefusal(QStringLiteral("axb")) + "."},
      {"negative gap", {"convert", in, out, "--tile", "4x2", "--paper", "A6", "--gap", "-1"},
       "Bad value for --gap: -1 is out of range; give a whole number from 0 to 20."},
      {"gap too large", {"convert", in, out, "--tile", "4x2", "--paper", "A6", "--gap", "21"},
       "Bad value for --gap: 21 is out of range; give a whole number from 0 to 20."},
      {"paper without a sheet", {"convert", in, out, "--paper", "A6"}, "--paper, --gap and --cut-lines go with --tile."},
      {"does not fit", {"convert", in, out, "--tile", "4x3", "--paper", "4x6in", "--template", "UK", "--settings", settings},
       "4 × 3 photos of 35.0 × 45.0 mm, 2 mm apart, do not fit on paper of 101.6 × 152.4 mm either way round: at most "
       "8 fit (4 across and 2 down on the paper 152.4 mm wide)"},
      {"huge paper", {"convert", in, out, "--resample", "4000x5143", "--tile", "1x1", "--paper", "1000x1000",
                      "--template", "UK", "--settings", settings},
       "Paper of 1000.0 × 1000.0 mm at the photo's 2903 dots per inch would be 114286 × 114286 pixels, more than the "
       "program can hold (at most 65535 pixels a side and 256 megapixels)"},
      {"bad Paper_Size in the Settings", {"convert", in, out, "--tile", "4x2", "--template", "UK", "--settings", badSettings},
       "Paper_Size in the Settings file: " + PaperSizeRefusal(QStringLiteral("axb")) + "."},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Run(c.args);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith("kadrio-cli: " + c.message + "\n")) << r.err.toStdString();
    // The input is a good picture in each case, so the missing output is due to the paper options
    // alone.
    EXPECT_FALSE(QFile::exists(out));
  }
}
