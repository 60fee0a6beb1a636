// The marking's edges: a head-size step before any marking, and the bar's right-button menu.
#include "FormsFixture.h"

#include <QMenu>

using namespace kadrio;
using namespace kadrio::test;

class MarkingEdges : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    StartProgram();
    ShowPhoto(PatternPhoto(400, 300));
  }
};

TEST_F(MarkingEdges, AStepBeforeTheFirstMarkingOnlyMovesTheSizeWithinMinAndMax) {
  // A press whose drag was too short to mark: DownY is set, no bar, no scale.
  Drag(Form1->Image1, QPoint(200, 100), QPoint(200, 105));
  ASSERT_EQ(Form1->DownY, 100);
  ASSERT_FALSE(Form1->Shape1->isVisible());
  ASSERT_EQ(Form1->SizeVal->Value(), 0);
  const QRect frame = Form1->Shape2->geometry();
  const QRect bar = Form1->Shape1->geometry();

  CtrlKey(Form1, Qt::Key_Minus, Qt::KeypadModifier);
  EXPECT_EQ(dialogs->errors, QStringList());
  EXPECT_EQ(Form1->SizeVal->Value(), 29);
  CtrlKey(Form1, Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(Form1->SizeVal->Value(), 30);
  for (int i = 0; i < 8; ++i) CtrlKey(Form1, Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(Form1->SizeVal->Value(), 34);

  EXPECT_EQ(dialogs->errors, QStringList());
  EXPECT_EQ(Form1->Shape2->geometry(), frame);
  EXPECT_EQ(Form1->Shape1->geometry(), bar);
  EXPECT_EQ(Form1->PixelsPerMm, 0);
  for (QWidget* marker : {static_cast<QWidget*>(Form1->Shape1), static_cast<QWidget*>(Form1->Shape2),
                          static_cast<QWidget*>(Form1->Label7), static_cast<QWidget*>(Form1->Label8)})
    EXPECT_FALSE(marker->isVisible());

  // The marking that follows starts from Min as always.
  Drag(Form1->Image1, QPoint(200, 100), QPoint(200, 400));
  EXPECT_EQ(Form1->SizeVal->Value(), 29);
  EXPECT_EQ(Form1->Shape2->geometry(), QRect(20, 17, 362, 466));
}

TEST_F(MarkingEdges, AStepToZeroQuotesTheTemplatesMin) {
  Drag(Form1->Image1, QPoint(200, 100), QPoint(200, 400));
  ASSERT_EQ(Form1->SizeVal->Value(), 29);
  Form1->Min->SetValue(-3);  // edited after the marking, not saved
  for (int i = 0; i < 29; ++i) CtrlKey(Form1, Qt::Key_Minus, Qt::KeypadModifier);
  EXPECT_EQ(Form1->SizeVal->Value(), 1);
  ASSERT_EQ(dialogs->errors.size(), 1);
  EXPECT_TRUE(dialogs->errors[0].contains("Min Size is -3 mm")) << dialogs->errors[0].toStdString();
}

TEST_F(MarkingEdges, RightPressOnTheBarOpensTheMenuAtThePressPoint) {
  Drag(Form1->Image1, QPoint(200, 100), QPoint(200, 200));
  ASSERT_TRUE(Form1->Shape1->isVisible());
  // Nudge the frame off the bar, so nothing lies above it.
  while (Form1->Shape2->x() <= 200) CtrlKey(Form1, Qt::Key_Right);
  // Through the window, as the system delivers a press on the bar.
  QTest::mousePress(Form1->windowHandle(), Qt::RightButton, Qt::NoModifier, QPoint(200, 150));
  ASSERT_TRUE(QTest::qWaitFor([] { return Form1->PopupMenu1->isVisible(); }, 2000));
  EXPECT_EQ(Form1->PopupMenu1->pos(), Form1->Shape1->mapToGlobal(QPoint(0, 50)));
  Form1->PopupMenu1->close();
  QTest::mouseRelease(Form1->windowHandle(), Qt::RightButton, Qt::NoModifier, QPoint(200, 150));
  // A left press on the bar does nothing.
  QTest::mouseClick(Form1->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
  EXPECT_FALSE(Form1->PopupMenu1->isVisible());
  EXPECT_TRUE(Form1->Shape1->isVisible());
}
