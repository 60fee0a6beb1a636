// Plain background and Auto light in the result window: the commands and their UNDO steps, the
// status "Background: ...", the command disabled with its reason where the document refuses an
// edited background or a sheet is shown, the fixes offered by the Photo check window, and Ctrl+R
// with Replace_Background=1.
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>

#include "FormsFixture.h"
#include "forms/PhotoCheckWindow.h"
#include "vision/HeadFinder.h"
#include "vision/PhotoCheck.h"

using namespace kadrio;
using namespace kadrio::test;

namespace {

QImage Face(const char* name) {
  return QImage(QString::fromUtf8(KADRIO_TEST_DATA) + "/faces/" + name).convertToFormat(QImage::Format_RGB32);
}

const vision::CheckResult& Result(const vision::PhotoReport& report, const std::string& id) {
  for (const auto& c : report.checks)
    if (c.id == id) return c;
  throw std::runtime_error("no check " + id);
}

}  // namespace

class PlainBackgroundUi : public FormsTest {
 protected:
  void Start(const QByteArray& data = {}) {
    WriteSettings("[Data]\nCapture_Source=1\nCapture_Dpi=300\nSave_Country=Plain\n" + data +
                  "[Plain]\nFramWidth=35\nFramHeight=45\nMin=28\nMax=34\nBackground=light blue,white\n"
                  "[NoEdit]\nFramWidth=35\nFramHeight=45\nMin=28\nMax=34\nBackground=white\nBackground_Edit=refused\n");
    StartProgram();
    Form1->resize(700, 700);
  }
  static void Capture(const QImage& photo) { CaptureFoundHead(photo); }
  static bool Checked() {
    const QString t = Form2->Check->Summary->text();
    return t.startsWith("Photo check: ") && !t.contains("checking");
  }
  static QRgb TopLeft() { return Form2->Picture().pixel(2, 2); }
};

TEST_F(PlainBackgroundUi, CtrlBPaintsTheTemplatesColourAndUndoBringsThePhotoBack) {
  Start();
  Capture(Face("hopper.jpg"));  // a flag behind the head
  const QImage captured = Form2->Picture().copy();
  EXPECT_TRUE(Form2->BackgroundText->text().isEmpty());
  EXPECT_TRUE(Form2->PlainBackground1->isEnabled());
  EXPECT_EQ(Form2->PlainBackground1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
  // The capture's own check ends first: Ctrl+B while it still runs has shown an unexplained
  // report of OpenCV buffers under the leak checker (README, "Plain background").
  QTRY_VERIFY_WITH_TIMEOUT(Checked(), 60000);

  QTest::keyClick(Form2, Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(Form2->BackgroundText->text(), QStringLiteral("Background: light blue"));
  EXPECT_EQ(TopLeft(), qRgb(200, 225, 240));  // the template's first colour, above the head
  EXPECT_NE(Form2->Picture(), captured);
  QTRY_VERIFY_WITH_TIMEOUT(Checked(), 60000);
  EXPECT_EQ(Result(Form2->Check->Report(), "background_plain").verdict, vision::Verdict::Pass);
  EXPECT_EQ(Result(Form2->Check->Report(), "background_colour").verdict, vision::Verdict::Pass);

  QTest::keyClick(Form2, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Form2->Picture().convertToFormat(QImage::Format_RGB32), captured.convertToFormat(QImage::Format_RGB32));
  EXPECT_TRUE(Form2->BackgroundText->text().isEmpty());
  QTRY_VERIFY_WITH_TIMEOUT(Checked(), 60000);  // the check of the photo back ends before the windows close
}

TEST_F(PlainBackgroundUi, AutoLightIsOneUndoStepThatBringsADarkFaceIntoRange) {
  Start();
  QImage dark = Face("astronaut.jpg");
  for (int y = 0; y < dark.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(dark.scanLine(y));
    for (int x = 0; x < dark.width(); ++x)
      row[x] = qRgb(qRed(row[x]) * 3 / 10, qGreen(row[x]) * 3 / 10, qBlue(row[x]) * 3 / 10);
  }
  Capture(dark);
  QTRY_VERIFY_WITH_TIMEOUT(Checked(), 60000);
  ASSERT_EQ(Result(Form2->Check->Report(), "exposure").verdict, vision::Verdict::Fail);
  const QImage captured = Form2->Picture().copy();

  QSignalSpy checked(Form2->Check, &PhotoCheckPanel::Checked);
  Form2->AutoLight1->trigger();
  EXPECT_TRUE(Form2->StatusText->text().contains("Auto light: ")) << Form2->StatusText->text().toStdString();
  EXPECT_TRUE(Form2->StatusText->text().contains("exposure raised"));
  QTRY_COMPARE_WITH_TIMEOUT(checked.count(), 1, 60000);
  EXPECT_EQ(Result(Form2->Check->Report(), "exposure").verdict, vision::Verdict::Pass);

  Form2->UNDO1->trigger();
  EXPECT_EQ(Form2->Picture().convertToFormat(QImage::Format_RGB32), captured.convertToFormat(QImage::Format_RGB32));
  EXPECT_EQ(Form2->BL->Count(), 0);
}

TEST_F(PlainBackgroundUi, DisabledWithTheReasonWhereTheDocumentRefusesAndOnASheet) {
  Start();
  Form1->Country->SelectByName(QStringLiteral("NoEdit"));
  Capture(Face("hopper.jpg"));
  const QImage captured = Form2->Picture().copy();
  Form2->RefreshBackgroundCommand();
  EXPECT_FALSE(Form2->PlainBackground1->isEnabled());
  EXPECT_TRUE(Form2->PlainBackground1->toolTip().contains("Background_Edit=refused")) << Form2->PlainBackground1->toolTip().toStdString();
  EXPECT_TRUE(Form2->PlainBackground1->toolTip().contains("NoEdit"));
  QTest::keyClick(Form2, Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(Form2->Picture(), captured);
  EXPECT_EQ(Form2->BL->Count(), 0);
  EXPECT_TRUE(Form2->BackgroundText->text().isEmpty());

  // Back on a template that allows it, a sheet still has no background of its own.
  Form1->Country->SelectByName(QStringLiteral("Plain"));
  Form2->RefreshBackgroundCommand();
  EXPECT_TRUE(Form2->PlainBackground1->isEnabled());
  Form2->iletheimage1Click();
  EXPECT_FALSE(Form2->PlainBackground1->isEnabled());
  EXPECT_TRUE(Form2->PlainBackground1->toolTip().contains("sheet"));
  Form2->UNDO1Click();
  EXPECT_TRUE(Form2->PlainBackground1->isEnabled());
}

TEST_F(PlainBackgroundUi, ThePhotoCheckWindowOffersTheFixBesideAFailingBackgroundRow) {
  Start();
  Capture(Face("hopper.jpg"));
  QTRY_VERIFY_WITH_TIMEOUT(Checked(), 60000);
  ASSERT_NE(Result(Form2->Check->Report(), "background_plain").verdict, vision::Verdict::Pass);
  Form2->Check->OpenWindow();
  QTableWidget* table = Form2->Check->Window->Table;
  const auto ids = vision::CheckIds();
  const int plainRow = int(std::find(ids.begin(), ids.end(), "background_plain") - ids.begin());
  auto* fix = qobject_cast<QPushButton*>(table->cellWidget(plainRow, 5));
  ASSERT_NE(fix, nullptr);
  EXPECT_EQ(fix->text(), QStringLiteral("Plain background"));
  EXPECT_EQ(table->cellWidget(0, 5), nullptr);  // "faces" passes: nothing offered
  QSignalSpy checked(Form2->Check, &PhotoCheckPanel::Checked);
  QTest::mouseClick(fix, Qt::LeftButton);
  EXPECT_EQ(Form2->BackgroundText->text(), QStringLiteral("Background: light blue"));
  QTRY_COMPARE_WITH_TIMEOUT(checked.count(), 1, 60000);
  EXPECT_EQ(Result(Form2->Check->Report(), "background_plain").verdict, vision::Verdict::Pass);
  EXPECT_EQ(table->cellWidget(plainRow, 5), nullptr);  // passing now: no fix offered
}

TEST_F(PlainBackgroundUi, ReplaceBackgroundMakesCtrlRPaintAtOnceUnlessTheDocumentRefuses) {
  Start("Replace_Background=1\n");
  ASSERT_TRUE(Form1->ReplaceBackground);
  Capture(Face("hopper.jpg"));
  EXPECT_EQ(Form2->BackgroundText->text(), QStringLiteral("Background: light blue"));
  EXPECT_EQ(TopLeft(), qRgb(200, 225, 240));
  EXPECT_EQ(Form2->BL->Count(), 0);  // part of the capture, not a step

  // The same marking, captured again for a template whose document refuses it.
  Form1->Country->SelectByName(QStringLiteral("NoEdit"));
  QTest::keyClick(Form1, Qt::Key_R, Qt::ControlModifier);
  EXPECT_TRUE(Form2->BackgroundText->text().isEmpty());
  EXPECT_TRUE(Form2->NoticeText->text().contains("Background_Edit=refused")) << Form2->NoticeText->text().toStdString();
  EXPECT_NE(TopLeft(), qRgb(254, 254, 254));
}
