// The millimetres and inches in the captions of both windows: one decimal of the extended
// value, the user's decimal separator, no digit grouping.
#include "FormsFixture.h"

using namespace kadrio;
using namespace kadrio::test;

class Captions : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    saved_ = QLocale();
    StartProgram();
  }
  void TearDown() override {
    QLocale::setDefault(saved_);
    FormsTest::TearDown();
  }
  QLocale saved_;
};

TEST_F(Captions, TheMarkingCaptionRoundsTheExtendedQuotient) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  ShowPhoto(PatternPhoto(400, 300));
  // A 220-pixel span at Min 29 lays a 341-pixel-high frame: 341 / (220 / 29) is
  // 44.94999999999999963640 in extended precision, 45.0 once made a double.
  Drag(Form1->Image1, QPoint(200, 40), QPoint(200, 260));
  ASSERT_TRUE(Form1->Shape2->isVisible());
  ASSERT_EQ(Form1->Shape2->height(), 341);
  ASSERT_LT(Form1->Shape2->height() / Form1->PixelsPerMm, 44.95L);
  EXPECT_EQ(Form1->windowTitle(), "44.9mm(1.8in)  35.1mm(1.4in) photo.jpg");
}

TEST_F(Captions, TheSheetCaptionHasNoThousandsSeparator) {
  Form1->setWindowTitle("45.0mm(1.8in)  35.0mm(1.4in) photo.jpg");
  Form2->TakeCapture(PatternPhoto(4, 5).convertToFormat(QImage::Format_BGR888));
  Form1->W->SetValue(350);
  Form1->H->SetValue(700);
  Form1->Cols->SetValue(4);
  Form1->Rows->SetValue(2);
  const struct {
    QLocale locale;
    const char* caption;
  } cases[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates), "1400.0mm(55.1in) 1400.0mm(55.1in)"},
      {QLocale(QLocale::German, QLocale::Germany), "1400,0mm(55,1in) 1400,0mm(55,1in)"},
  };
  for (const auto& c : cases) {
    QLocale::setDefault(c.locale);
    Form2->iletheimage1->trigger();
    EXPECT_EQ(Form2->windowTitle(), QString::fromLatin1(c.caption)) << c.locale.name().toStdString();
  }
}
