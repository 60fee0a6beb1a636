// True size through the result window: the density saved, copied and printed for a single
// photo, a sheet and a sheet for photo paper, also after "Tile images" and "UNDO"; and paper
// sheets laid by "Tile images" from the Settings file.
#include "FormsFixture.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include "imaging/PaperSheet.h"
#include "imaging/PaperSize.h"
#include "imaging/bitmapstuff.h"

using namespace kadrio;
using namespace kadrio::test;

namespace {

QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// X density of a JPEG as SaveJpeg writes it (units 1 at offset 13), -1 without one.
int JpegDpi(const QString& path) {
  const QByteArray b = ReadBytes(path);
  if (b.size() < 18 || b.mid(6, 5) != QByteArray("JFIF\0", 5) || b[13] != 1) return -1;
  const int x = uint8_t(b[14]) << 8 | uint8_t(b[15]);
  const int y = uint8_t(b[16]) << 8 | uint8_t(b[17]);
  return x == y ? x : -2;
}

// Pixels per metre of a PNG's pHYs chunk (unit 1, metre), -1 without one.
int PngPixelsPerMetre(const QByteArray& png) {
  const int at = png.indexOf("pHYs");
  if (at < 0 || png.size() < at + 13) return -1;
  const auto* p = reinterpret_cast<const uchar*>(png.constData() + at + 4);
  const uint32_t x = qFromBigEndian<uint32_t>(p), y = qFromBigEndian<uint32_t>(p + 4);
  return x == y && p[8] == 1 ? int(x) : -2;
}

QImage Working(const QImage& img) { return img.convertToFormat(kWorkingFormat); }

}  // namespace

class TrueSize : public FormsTest {
 protected:
  void Start(const QByteArray& settings = "[Data]\nSave_Country=UK\n[UK]\nFramWidth=35\nFramHeight=45\nCols=4\nRows=2\n") {
    WriteSettings(settings);
    StartProgram();
  }
  void Capture(const QImage& photo) {
    Form1->setWindowTitle("45.0mm(1.8in)  35.0mm(1.4in) photo.jpg");
    Form2->TakeCapture(Working(photo));
  }
  int SaveAndReadDpi(const QString& name) {
    const QString path = dir.filePath(name);
    dialogs->saveAnswers.push_back(path);
    Form2->Saveanimage1->trigger();
    EXPECT_TRUE(dialogs->errors.isEmpty()) << dialogs->errors.join(" / ").toStdString();
    return JpegDpi(path);
  }
  int CopyAndReadPixelsPerMetre() {
    Form2->Copy1->trigger();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) return -3;
    EXPECT_EQ(QGuiApplication::clipboard()->image().dotsPerMeterX(), PngPixelsPerMetre(data->data("image/png")));
    return PngPixelsPerMetre(data->data(QStringLiteral("image/png")));
  }

  // "Print" to a PDF at 300 dpi; the picture's x and y pixels per inch as pdfimages reports
  // them: its pixels over the printed size.
  std::pair<int, int> PrintedPpi() {
    const QString pdf = dir.filePath(QStringLiteral("print.pdf"));
    QFile::remove(pdf);
    dialogs::hooks().printerSetup = [pdf](QPrinter& printer, QWidget*) {
      printer.setOutputFileName(pdf);
      printer.setResolution(300);
      printer.setPageSize(QPageSize(QPageSize::A4));
      return true;
    };
    Form2->Print1->trigger();
    EXPECT_TRUE(dialogs->errors.isEmpty()) << dialogs->errors.join(" / ").toStdString();
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    p.waitForFinished(60000);
    const QStringList lines = QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    if (lines.size() < 3) return {-1, -1};
    const QStringList f = lines[2].split(' ', Qt::SkipEmptyParts);
    return f.size() < 14 ? std::pair{-1, -1} : std::pair{f[12].toInt(), f[13].toInt()};
  }
  static bool HavePoppler() { return !QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty(); }
};

TEST_F(TrueSize, APhotoAndASheetPrintAtTheirSizeAlsoAfterTileAndUndo) {
  Start();
  // 200 pixels for 35 mm: 145.1 dpi. The old rule counted 4 photos: 36 dpi, 140 mm wide.
  Capture(PatternPhoto(200, 257));
  EXPECT_EQ(SaveAndReadDpi("photo.jpg"), 145);
  const int photoPpm = CopyAndReadPixelsPerMetre();
  EXPECT_EQ(photoPpm, 5709);  // 145 dpi: Round(145000 / 25.3999996)

  Form2->LIghtenimage1->trigger();
  Form2->iletheimage1->trigger();
  ASSERT_EQ(Form2->Picture().width(), 800);
  EXPECT_TRUE(Tiled);
  EXPECT_EQ(SaveAndReadDpi("sheet.jpg"), 145);  // 800 over 140 mm
  EXPECT_EQ(CopyAndReadPixelsPerMetre(), photoPpm);

  Form2->UNDO1->trigger();
  ASSERT_EQ(Form2->Picture().width(), 200);
  EXPECT_FALSE(Tiled);
  EXPECT_EQ(Form2->windowTitle(), "45.0mm(1.8in)  35.0mm(1.4in) photo.jpg");
  EXPECT_EQ(SaveAndReadDpi("undone.jpg"), 145);
  EXPECT_EQ(CopyAndReadPixelsPerMetre(), photoPpm);
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  // Printed at 35 x 45 mm (413 x 531 dots at 300 dpi): 200 / 413 * 300 = 145 ppi; over the
  // sheet's 140 x 90 mm it would be 36.
  EXPECT_EQ(PrintedPpi(), std::make_pair(145, 145));
  Form2->iletheimage1->trigger();
  EXPECT_EQ(PrintedPpi(), std::make_pair(145, 145));  // 800 x 514 over 1653 x 1062 dots
}

// ------------------------------------------------------------------------- paper sheets

const QByteArray kPaperSettings =
    "[Data]\nSave_Country=UK\nPaper_Size=4x6in\nPaper_Gap=2\nCut_Lines=1\n"
    "[UK]\nFramWidth=35\nFramHeight=45\nCols=4\nRows=2\n"
    "[USA]\nFramWidth=51\nFramHeight=51\nCols=1\nRows=2\n";

struct PaperCase {
  const char* name;
  int framWidth, framHeight, cols, rows;
  QSize photo, sheet;
  QString caption;
  std::vector<QPoint> photoCorners;
  std::vector<int> linesX, linesY;
  std::pair<int, int> printedPpi;  // pixels over the paper's size at 300 dpi
};

TEST_F(TrueSize, UkAndUsaPhotosOn4x6InchPaper) {
  Start(kPaperSettings);
  const PaperCase cases[] = {
      // 4 x 2 UK photos only hold on the paper turned: 152.4 mm wide, 101.6 high.
      {"UK", 35, 45, 4, 2, QSize(413, 531), QSize(1798, 1199), "101.6mm(4.0in) 152.4mm(6.0in)",
       {{37, 56}, {474, 56}, {911, 56}, {1348, 56}, {37, 611}, {1348, 611}},
       {25, 462, 899, 1336, 1773}, {44, 599, 1154}, {300, 300}},
      // 1 x 2 USA photos on the paper upright; the odd spare pixels go right and down.
      {"USA", 51, 51, 1, 2, QSize(602, 602), QSize(1199, 1799), "152.4mm(6.0in) 101.6mm(4.0in)",
       {{298, 285}, {298, 911}}, {286, 912}, {273, 899, 1525}, {300, 300}},
  };
  for (const PaperCase& c : cases) {
    SCOPED_TRACE(c.name);
    Form1->LoadTemplate(QString::fromLatin1(c.name));
    ASSERT_EQ(Form1->W->Value(), c.framWidth);
    const QImage photo = Working(PatternPhoto(c.photo.width(), c.photo.height()));
    Capture(photo);
    Form2->iletheimage1->trigger();
    ASSERT_TRUE(dialogs->errors.isEmpty()) << dialogs->errors.join(" / ").toStdString();
    const QImage& sheet = Form2->Picture();
    ASSERT_EQ(sheet.size(), c.sheet);
    EXPECT_TRUE(Tiled);
    EXPECT_EQ(Form2->State.kind, PictureKind::PaperSheet);
    EXPECT_EQ(Form2->windowTitle(), c.caption);
    // Each photo, exact; white in the gaps beside it; grey on the cut lines.
    for (const QPoint& at : c.photoCorners) {
      EXPECT_EQ(sheet.copy(QRect(at, c.photo)), photo) << at.x() << "," << at.y();
      EXPECT_EQ(sheet.pixel(at.x() - 1, at.y() + 10), qRgb(255, 255, 255));
      EXPECT_EQ(sheet.pixel(at.x() + c.photo.width(), at.y() + 10), qRgb(255, 255, 255));
    }
    for (int x : c.linesX) EXPECT_EQ(sheet.pixel(x, 5), qRgb(128, 128, 128)) << "x " << x;
    for (int y : c.linesY) EXPECT_EQ(sheet.pixel(5, y), qRgb(128, 128, 128)) << "y " << y;
    EXPECT_EQ(sheet.pixel(5, 5), qRgb(255, 255, 255));
    // Saved so that the paper prints at its size: 1798 px over 6 in, 1199 over 4 in.
    EXPECT_EQ(SaveAndReadDpi(QStringLiteral("%1.jpg").arg(c.name)), 300);
    if (HavePoppler()) {
      EXPECT_EQ(PrintedPpi(), c.printedPpi);
    }
  }
}

TEST_F(TrueSize, PhotosThatDoNotFitSaySoAndChangeNothing) {
  Start(kPaperSettings);
  Form1->LoadTemplate(QStringLiteral("USA"));
  Form1->Rows->SetValue(3);  // 3 x 51 mm and two gaps: 157 mm, more than 152.4
  const QImage photo = Working(PatternPhoto(602, 602));
  Capture(photo);
  const QString caption = Form2->windowTitle();
  Form2->iletheimage1->trigger();
  ASSERT_EQ(dialogs->errors.size(), 1);
  EXPECT_EQ(dialogs->errors[0],
            "Kadrio|1 × 3 photos of 51.0 × 51.0 mm, 2 mm apart, do not fit on paper of 101.6 × 152.4 mm either way "
            "round: at most 2 fit (1 across and 2 down on the paper 101.6 mm wide)");
  EXPECT_EQ(Form2->Picture(), photo);
  EXPECT_FALSE(Tiled);
  EXPECT_EQ(Form2->windowTitle(), caption);
}

struct BadSettingsCase {
  const char* name;
  QByteArray data;        // the [Data] lines
  QString error;          // the message shown, or empty when the sheet is made
  int gap = 0;            // the gap in pixels, when made
};

TEST_F(TrueSize, BadPaperSettingsGiveTheDefaultOrAClearMessage) {
  const BadSettingsCase cases[] = {
      {"not a size", "Paper_Size=axb\n",
       "Kadrio|Paper_Size in the Settings file: " + PaperSizeRefusal(QStringLiteral("axb")) + "."},
      {"negative gap", "Paper_Size=4x6in\nPaper_Gap=-1\n", QString(), 24},  // the default 2 mm
      {"gap too large", "Paper_Size=4x6in\nPaper_Gap=21\n", QString(), 24},
      {"gap 0", "Paper_Size=4x6in\nPaper_Gap=0\n", QString(), 0},
      {"paper too large for the photo's density", "Paper_Size=1000x1000\n",
       "Kadrio|Paper of 1000.0 × 1000.0 mm at the photo's 2903 dots per inch would be 114286 × 114286 pixels, more "
       "than the program can hold (at most 65535 pixels a side and 256 megapixels)"},
  };
  for (const BadSettingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSettings("[Data]\n" + c.data + "[UK]\nFramWidth=35\nFramHeight=45\nCols=4\nRows=2\n");
    StartProgram();
    dialogs->errors.clear();
    // 4000 pixels for 35 mm: 2903 dpi, as a full-resolution cut of a large photo could be.
    const bool large = c.error.contains(QStringLiteral("1000.0"));
    const QImage photo = Working(PatternPhoto(large ? 4000 : 413, large ? 5143 : 531));
    Capture(photo);
    Form2->iletheimage1->trigger();
    if (c.error.isEmpty()) {
      EXPECT_TRUE(dialogs->errors.isEmpty()) << dialogs->errors.join(" / ").toStdString();
      EXPECT_TRUE(Tiled);
      // The second photo of the row starts a photo and a gap after the first.
      const QImage& sheet = Form2->Picture();
      const int left = (sheet.width() - (4 * 413 + 3 * c.gap)) / 2;
      const int top = (sheet.height() - (2 * 531 + c.gap)) / 2;
      EXPECT_EQ(sheet.copy(left + 413 + c.gap, top, 413, 531), photo);
    } else {
      ASSERT_EQ(dialogs->errors.size(), 1);
      EXPECT_EQ(dialogs->errors[0], c.error);
      EXPECT_FALSE(Tiled);
      EXPECT_EQ(Form2->Picture().size(), photo.size());
    }
    DestroyForms();
  }
}

// ------------------------------------------------------------------------- the Save dialog

class SaveDialog : public TrueSize {
 protected:
  QString photoPath;
  QImage photo = PatternPhoto(300, 200);
  void SetUp() override {
    TrueSize::SetUp();
    Start();
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("photos")));
    photoPath = dir.filePath(QStringLiteral("photos/anna.smith.png"));
    ASSERT_TRUE(photo.save(photoPath, "PNG"));
    // Loaded through the open dialog, as the user does.
    dialogs->openAnswers.push_back(photoPath);
    Form1->Loadafile1->trigger();
    ASSERT_EQ(Form1->ImageFilePath, photoPath);
    Capture(PatternPhoto(100, 129));
  }
  void Save(const QString& answer) {
    dialogs->saveAnswers.push_back(answer);
    Form2->Saveanimage1->trigger();
  }
};

TEST_F(SaveDialog, ProposesTheBaseNameAndTemplateBesideThePhoto) {
  Save(QString());  // cancelled
  EXPECT_EQ(dialogs->lastSaveProposal, dir.filePath(QStringLiteral("photos/anna.smith_UK.jpg")));
  EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("photos"))).entryList(QDir::Files) == QStringList{"anna.smith.png"});
  // A photo dropped on the window sets the path too.
  const QString dropped = dir.filePath(QStringLiteral("other.png"));
  ASSERT_TRUE(photo.save(dropped, "PNG"));
  Form1->WMDropFiles({dropped});
  Save(QString());
  EXPECT_EQ(dialogs->lastSaveProposal, dir.filePath(QStringLiteral("other_UK.jpg")));
}

TEST_F(SaveDialog, AsksBeforeReplacingAFile) {
  const QString target = dir.filePath(QStringLiteral("photos/old.jpg"));
  const QByteArray old = "not a picture yet";
  {
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(old);
  }
  dialogs->replaceAnswers.push_back(false);
  Save(target);
  EXPECT_EQ(dialogs->replaceQuestions, QStringList{target});
  EXPECT_EQ(ReadBytes(target), old);

  dialogs->replaceAnswers.push_back(true);
  Save(dir.filePath(QStringLiteral("photos/old")));  // the extension is added before asking
  EXPECT_EQ(dialogs->replaceQuestions, (QStringList{target, target}));
  EXPECT_EQ(QImage(target).size(), QSize(100, 129));
  EXPECT_EQ(JpegDpi(target), 73);  // 100 pixels for 35 mm

  Save(dir.filePath(QStringLiteral("photos/new.jpg")));  // a new file: no question
  EXPECT_EQ(dialogs->replaceQuestions.size(), 2);
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("photos/new.jpg"))));
  EXPECT_TRUE(dialogs->errors.isEmpty());
}

TEST_F(SaveDialog, RefusesToReplaceTheLoadedPhotoHoweverItIsSpelt) {
  const QByteArray original = ReadBytes(photoPath);
  ASSERT_TRUE(QFile::link(photoPath, dir.filePath(QStringLiteral("link.png"))));
  const QString spellings[] = {photoPath, dir.filePath(QStringLiteral("photos/../photos/./anna.smith.png")),
                               dir.filePath(QStringLiteral("link.png"))};
  for (const QString& spelling : spellings) {
    SCOPED_TRACE(spelling.toStdString());
    dialogs->errors.clear();
    Save(spelling);
    ASSERT_EQ(dialogs->errors.size(), 1);
    EXPECT_EQ(dialogs->errors[0], "Kadrio|\"" + spelling +
                                      "\" is the photo you loaded; it is not replaced. Save the result under another "
                                      "name.");
    EXPECT_TRUE(dialogs->replaceQuestions.isEmpty());
    EXPECT_EQ(ReadBytes(photoPath), original);
  }
}
