// The Templates window's Pixels and Max KB fields, Ctrl+R sized by Pixels before Capture_Dpi and
// Image_Size, and "Save as a JPEG" kept within Max KB (or refused, writing nothing).
#include <QFile>

#include "FormsFixture.h"
#include "ImagingTestSupport.h"
#include "output/JpegHeader.h"
#include "output/JpegOutput.h"

using namespace kadrio;
using namespace kadrio::test;

namespace {

const QByteArray kSettings =
    "[Data]\nJPEG_Quality=90\nCapture_Source=1\nSave_Country=DV\n"
    "[DV]\nFramWidth=51\nFramHeight=51\nMin=25\nMax=35\nCols=1\nRows=2\nPixels=600x600-1200x1200\nMax_KB=240\n"
    "[UK]\nFramWidth=35\nFramHeight=45\nMin=29\nMax=34\nCols=4\nRows=2\n";

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class Online : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    WriteSettings(kSettings);
    StartProgram();
    Form1->resize(540, 341);
  }
  void Select(const QString& name) {
    Form1->Country->SelectByName(name);
    Form1->CountrySelect();
  }
  // A noisy photo, marked and captured from its own pixels.
  static void CaptureNoise() {
    ShowPhoto(NoisePicture(1200, 900, 21));
    Drag(Form1->Image1, QPoint(200, 100), QPoint(200, 300));
    QTest::keyClick(Form1, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form2));
  }
  void SaveAs(const QString& path) {
    dialogs->saveAnswers.push_back(path);
    QTest::keyClick(Form2, Qt::Key_S, Qt::ControlModifier);
  }
};

TEST_F(Online, TheFieldsShowSaveAndReadBackTheKeys) {
  Form1->emplates1->trigger();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form3));
  EXPECT_EQ(Form1->Online.pixels->text(), "600x600-1200x1200");
  EXPECT_EQ(Form1->Online.maxKb->text(), "240");
  EXPECT_TRUE(Form1->Online.pixels->isVisible());
  Select("UK");
  EXPECT_EQ(Form1->Online.pixels->text(), "");
  EXPECT_EQ(Form1->Online.maxKb->text(), "");

  // Typed into the UK template and saved: written in the form they read back.
  Form1->Online.pixels->setFocus();
  QTest::keyClicks(Form1->Online.pixels, " >=715X951");
  QTest::keyClicks(Form1->Online.maxKb, "9216");
  Form1->Button4->click();
  EXPECT_TRUE(dialogs->errors.isEmpty()) << dialogs->errors.join('\n').toStdString();
  EXPECT_TRUE(ReadSettings().endsWith("Rows=2\nAdditional=\nPixels=>=715x951\nMax_KB=9216\n")) << ReadSettings().toStdString();

  // Garbage is refused with its reason and nothing is written.
  const QByteArray before = ReadSettings();
  Form1->Online.pixels->setText("about 600");
  Form1->H->SetValue(50);
  Form1->Button4->click();
  ASSERT_EQ(dialogs->errors.size(), 1);
  EXPECT_TRUE(dialogs->errors[0].contains("Template \"UK\": Pixels \"about 600\" is not a pixel size: write WxH"))
      << dialogs->errors[0].toStdString();
  EXPECT_EQ(ReadSettings(), before);

  // After a restart the saved keys come back with the template.
  DestroyForms();
  StartProgram();
  Select("UK");
  EXPECT_EQ(Form1->Online.pixels->text(), ">=715x951");
  EXPECT_EQ(Form1->Online.maxKb->text(), "9216");
}

TEST_F(Online, CtrlRSizesByPixelsThenCaptureDpiThenImageSize) {
  const struct {
    const char* pixels;
    int32_t captureDpi, imageSize;
    QSize size;
    bool enlarged;
  } cases[] = {
      {"400x400", 600, 1000, QSize(400, 400), false},            // Pixels first
      {"600x600-1200x1200", 300, 1000, QSize(602, 602), false},  // Capture_Dpi inside the range
      {"600x600-1200x1200", 0, 300, QSize(1200, 1200), true},    // the largest in the range
      {">=1000x1000", 300, -1, QSize(1000, 1000), false},        // raised to the minimum, within the cut
      {"", 300, 1000, QSize(602, 602), false},                   // Capture_Dpi before Image_Size
      {"", 0, 500, QSize(500, 499), false},                      // Image_Size last, at the cut's own shape
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pixels + std::string(" dpi ") + std::to_string(c.captureDpi));
    Form1->Online.pixels->setText(c.pixels);
    Form1->CaptureDpi = c.captureDpi;
    Form1->ImageSize = c.imageSize;
    Form1->Image1MouseDown(Qt::LeftButton, {}, 0, 0);  // clears an earlier marking
    CaptureNoise();
    EXPECT_EQ(Form2->Picture().size(), c.size);
    EXPECT_EQ(Form2->NoticeText->text().startsWith("Enlarged "), c.enlarged) << Form2->NoticeText->text().toStdString();
    EXPECT_TRUE(dialogs->errors.isEmpty()) << dialogs->errors.join('\n').toStdString();
  }
}

TEST_F(Online, SaveKeepsTheFileWithinMaxKbAndSaysSoInTheStatusText) {
  Form1->CaptureDpi = 300;
  CaptureNoise();
  ASSERT_EQ(Form2->Picture().size(), QSize(602, 602));
  Form1->Online.maxKb->setText("150");
  const QString path = dir.filePath("dv.jpg");
  SaveAs(path);
  const int64_t size = QFileInfo(path).size();
  ASSERT_GT(size, 0);
  EXPECT_LE(size, 150 * 1000);  // kB of 1000 bytes: within the limit under either reading of "KB"
  QByteArray at90;
  EncodeJpeg(Form2->Picture(), 90, at90);
  EXPECT_GT(at90.size(), 150 * 1000);  // JPEG_Quality's own file would not have been taken
  // The window widens so that the text can be read whole.
  EXPECT_TRUE(QTest::qWaitFor([] { return Form2->StatusText->width() >= Form2->StatusText->sizeHint().width(); }, 2000))
      << Form2->StatusText->width() << " < " << Form2->StatusText->sizeHint().width();
  QTest::qWait(50);  // a late resize would have put the picture's size back by now
  // Where it went, the pixels and density, the size, the quality chosen and the limit.
  const QRegularExpression said("^ *Saved (.+): 602 \u00d7 602, 300 dpi, (\\d+)\\.(\\d) kB at JPEG quality (\\d+), "
                                "of the 150 kB allowed$");
  const QRegularExpressionMatch m = said.match(Form2->StatusText->text());
  ASSERT_TRUE(m.hasMatch()) << Form2->StatusText->text().toStdString();
  EXPECT_EQ(m.captured(1), path);
  EXPECT_LT(m.captured(4).toInt(), 90);
  EXPECT_EQ(m.captured(2).toLongLong() * 10 + m.captured(3).toLongLong(), size / 100);  // tenths, rounded down
  EXPECT_TRUE(dialogs->plainMessages.isEmpty());  // no box for a save that worked
  EXPECT_TRUE(dialogs->errors.isEmpty());
  EXPECT_EQ(ReadJpegHeader(path).dpi, 300);
}

TEST_F(Online, WhenNothingFitsTheOldFileStaysAndTheUserIsTold) {
  Form1->CaptureDpi = 300;
  CaptureNoise();
  Form1->Online.maxKb->setText("4");
  const QString path = dir.filePath("dv.jpg");
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the photo saved yesterday");
  }
  SaveAs(path);
  EXPECT_EQ(ReadFile(path), "the photo saved yesterday");
  ASSERT_EQ(dialogs->errors.size(), 1);
  EXPECT_TRUE(dialogs->errors[0].contains("Not saved: even at JPEG quality 10 the file would be "))
      << dialogs->errors[0].toStdString();
  EXPECT_TRUE(dialogs->errors[0].contains("more than the 4 kB allowed")) << dialogs->errors[0].toStdString();
  EXPECT_TRUE(Form2->StatusText->text().contains("Not saved")) << Form2->StatusText->text().toStdString();
  EXPECT_EQ(QDir(dir.path()).entryList({"*.jpg", ".kadrio*"}, QDir::Files | QDir::Hidden), QStringList{"dv.jpg"});
}

TEST_F(Online, ASheetKeepsTheQualitySetting) {
  Form1->CaptureDpi = 300;
  CaptureNoise();
  Form1->Online.maxKb->setText("4");
  Form2->iletheimage1Click();
  ASSERT_EQ(Form2->State.kind, PictureKind::Sheet);
  const QString path = dir.filePath("sheet.jpg");
  SaveAs(path);
  EXPECT_TRUE(dialogs->errors.isEmpty()) << dialogs->errors.join('\n').toStdString();
  QByteArray at90;
  EncodeJpeg(Form2->Picture(), 90, at90);
  EXPECT_EQ(QFileInfo(path).size(), at90.size());
}
