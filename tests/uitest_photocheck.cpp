// The photo check in the result window: its summary after Ctrl+R, the Photo check window's
// list, a re-run after an adjustment, a sheet left unchecked, and Straighten levelling a
// leaning eye line in the capture.
#include <QPainter>
#include <QSignalSpy>
#include <QTableWidget>
#include <cmath>

#include "FormsFixture.h"
#include "ImagingTestSupport.h"
#include "forms/PhotoCheckWindow.h"
#include "vision/EyeLine.h"
#include "vision/HeadFinder.h"

using namespace kadrio;
using namespace kadrio::test;

namespace {

QImage Hopper() {
  return QImage(QString::fromUtf8(KADRIO_TEST_DATA) + "/faces/hopper.jpg").convertToFormat(QImage::Format_RGB32);
}

QImage Monalisa(double turnDegrees = 0) {
  const QImage photo = QImage(QString::fromUtf8(KADRIO_TEST_DATA) + "/faces/monalisa.jpg").convertToFormat(QImage::Format_RGB32);
  if (turnDegrees == 0) return photo;
  return TurnedPicture(photo, turnDegrees);
}

}  // namespace

class PhotoCheckUi : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    WriteSettings("[Data]\nCapture_Source=1\nCapture_Dpi=300\nSave_Country=" + Template() + "\n"
                  "[ICAO]\nFramWidth=35\nFramHeight=45\nMin=32\nMax=36\nBackground=any\n"
                  "[USA]\nFramWidth=51\nFramHeight=51\nMin=25\nMax=35\nGlasses=forbidden\nExpression=smile\n"
                  "Rules_Source=travel.state.gov\n");
    StartProgram();
    Form1->resize(700, 700);
  }
  static void Capture(const QImage& photo) { CaptureFoundHead(photo); }
  virtual QByteArray Template() const { return "ICAO"; }
  static bool Done() {
    const QString t = Form2->Check->Summary->text();
    return t.startsWith("Photo check: ") && !t.contains("checking");
  }
};

TEST_F(PhotoCheckUi, SummaryAfterCtrlRAndTheWindowListsEveryCheck) {
  Capture(Monalisa());
  QTRY_VERIFY_WITH_TIMEOUT(Done(), 20000);
  const QString summary = Form2->Check->Summary->text();
  EXPECT_EQ(summary, vision::SummaryLine(Form2->Check->Report()));
  EXPECT_FALSE(summary.contains("accepted"));
  EXPECT_EQ(Form2->Check->Report().checks.size(), vision::CheckIds().size());

  // A click on the summary opens the list: mark and word, check, value, requirement, advice.
  QTest::mouseClick(Form2->Check->Summary, Qt::LeftButton);
  ASSERT_TRUE(Form2->Check->Window && Form2->Check->Window->isVisible());
  QTableWidget* table = Form2->Check->Window->Table;
  ASSERT_EQ(table->rowCount(), int(vision::CheckIds().size()));
  for (int row = 0; row < table->rowCount(); ++row) {
    const auto& r = Form2->Check->Report().checks[size_t(row)];
    EXPECT_EQ(table->item(row, 0)->text(), VerdictMark(r.verdict));
    EXPECT_EQ(table->item(row, 1)->text().toStdString(), vision::CheckName(r.id));  // read by a person
    EXPECT_EQ(table->item(row, 1)->toolTip().toStdString(), r.id);                  // the JSON's id
    EXPECT_EQ(table->item(row, 4)->text().toStdString(), r.advice);
  }
  EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("✔ pass"));  // one face
  EXPECT_TRUE(Form2->Check->Window->Heading->text().contains("does not say whether an authority accepts it"));

  // An adjustment and UNDO check the picture shown again.
  QSignalSpy checked(Form2->Check, &PhotoCheckPanel::Checked);
  Form2->Darkenimage1Click();
  QTRY_COMPARE_WITH_TIMEOUT(checked.count(), 1, 20000);
  Form2->UNDO1Click();
  QTRY_COMPARE_WITH_TIMEOUT(checked.count(), 2, 20000);
  EXPECT_EQ(Form2->Check->Summary->text(), summary);

  // A sheet is not checked, and the summary says so.
  Form2->iletheimage1Click();
  EXPECT_EQ(Form2->Check->Summary->text(), QStringLiteral("Photo check: a sheet is not checked"));
}

TEST_F(PhotoCheckUi, StraightenLevelsAFiveDegreeLean) {
  Form1->Straighten = true;
  const QImage photo = Monalisa(-5);
  const auto before = vision::FindEyeLine(photo);
  ASSERT_TRUE(before);
  ASSERT_GT(std::abs(before->rollDegrees), 4);
  Capture(photo);
  const QRect marked = Form1->Shape2->geometry();
  EXPECT_TRUE(Form2->NoticeText->text().startsWith("Straightened ")) << Form2->NoticeText->text().toStdString();
  const auto after = vision::FindEyeLine(Form2->Picture());
  ASSERT_TRUE(after);
  EXPECT_LT(std::abs(after->rollDegrees), 0.5) << "from " << before->rollDegrees;
  // The marking on screen stays as it was laid.
  EXPECT_EQ(Form1->Shape2->geometry(), marked);
}

// A template with its own rules: the window names where they come from and what they ask,
// and the glasses the document forbids fail.
class PhotoCheckRulesUi : public PhotoCheckUi {
 protected:
  QByteArray Template() const override { return "USA"; }
};

TEST_F(PhotoCheckRulesUi, TheWindowNamesTheRulesSourceAndAppliesThem) {
  ASSERT_EQ(Form1->Country->currentText(), QStringLiteral("USA"));
  Capture(Hopper());
  QTRY_VERIFY_WITH_TIMEOUT(Done(), 20000);
  QTest::mouseClick(Form2->Check->Summary, Qt::LeftButton);
  ASSERT_TRUE(Form2->Check->Window && Form2->Check->Window->isVisible());
  const QString heading = Form2->Check->Window->Heading->text();
  EXPECT_TRUE(heading.contains("its rules from travel.state.gov")) << heading.toStdString();
  EXPECT_TRUE(heading.contains("no glasses")) << heading.toStdString();
  EXPECT_TRUE(heading.contains("a natural smile allowed")) << heading.toStdString();
  QTableWidget* table = Form2->Check->Window->Table;
  int glasses = -1;
  for (int row = 0; row < table->rowCount(); ++row)
    if (table->item(row, 1)->toolTip() == QStringLiteral("glasses")) glasses = row;
  ASSERT_GE(glasses, 0);
  EXPECT_EQ(table->item(glasses, 1)->text(), QStringLiteral("Glasses"));
  EXPECT_EQ(table->item(glasses, 0)->text(), QStringLiteral("✘ fail"));
  EXPECT_TRUE(table->item(glasses, 4)->text().contains("does not allow them"));
}
