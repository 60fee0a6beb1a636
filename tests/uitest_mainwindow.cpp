// The main window: start-up, its menu and toggles, the key guard, and the marking
// driven with real mouse and key events.
#include "FormsFixture.h"

#include <QMenu>

using namespace kadrio;
using namespace kadrio::test;

// Drives the running program's windows through simulated mouse and key events and compares what
// they show with exact pixel positions. Each test gets a freshly started program, loads a pattern
// photo where it needs one, drags a vertical line along the head and then reads the bar, frame,
// labels and caption. The drag gives the scale: its length in pixels divided by the head size in
// millimetres, which starts at the template's Min, and the frame is the template's width and
// height at that scale. Later steps, nudges and window resizes are checked against the same
// arithmetic. Expected positions depend on the starting window of 540 x 341 and the 35 x 45 mm
// template with Min 29.
class MainWindow : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    StartProgram();
  }
  // Press and release share the same x, so a drag's length is simply releaseY minus press.y(). The
  // points are in Image1's coordinates, which match the window's because Image1 fills it.
  void MarkAt(QPoint press, int releaseY, Qt::MouseButton button = Qt::LeftButton) {
    Drag(Form1->Image1, press, QPoint(press.x(), releaseY), button);
  }
  // Relative to the main window, so it can be compared directly with the bar and label positions.
  // It also returns a rectangle while the frame is hidden, so visibility has to be checked
  // separately.
  static QRect FrameRect() { return Form1->Shape2->geometry(); }
};

TEST_F(MainWindow, StartsWithThreeWindowsInOrderAndOnlyTheMainOneShown) {
  ASSERT_NE(Form1, nullptr);
  ASSERT_NE(Form2, nullptr);
  ASSERT_NE(Form3, nullptr);
  EXPECT_TRUE(Form1->isVisible());
  EXPECT_FALSE(Form2->isVisible());
  EXPECT_FALSE(Form3->isVisible());
  EXPECT_EQ(Form1->windowTitle(), "Kadrio");
  EXPECT_EQ(QApplication::applicationName(), "Kadrio");
  EXPECT_EQ(Form2->windowTitle(), "Kadrio");
  EXPECT_EQ(Form3->windowTitle(), "Templates");
  // The template panel lives in the Templates window but stays the main window's.
  EXPECT_EQ(Form1->Panel1->parentWidget(), Form3);
  EXPECT_TRUE(Form1->Image2->isVisible());
  EXPECT_EQ(Form1->Image2->geometry(), QRect(50, 48, 450, 241));
  EXPECT_FALSE(Form1->Image2->pixmap().isNull());
  for (QWidget* marker : {static_cast<QWidget*>(Form1->Shape1), static_cast<QWidget*>(Form1->Shape2),
                          static_cast<QWidget*>(Form1->Label7), static_cast<QWidget*>(Form1->Label8)})
    EXPECT_FALSE(marker->isVisible());
  EXPECT_FALSE(Form1->PhotoLoaded());
  // Zero in these fields is the unmarked state; clearing a marking sets DownY back to 0 as well.
  EXPECT_EQ(Form1->DownX, 0);
  EXPECT_EQ(Form1->DownY, 0);
  EXPECT_EQ(Form1->UpY, 0);
  EXPECT_EQ(Form1->PixelsPerMm, 0);
  EXPECT_FALSE(Tiled);
}

TEST_F(MainWindow, ComponentsAreStackedPhotoFirstIntroLast) {
  // Qt paints siblings in the order of the parent's child list, later ones on top, so a lower
  // index here means further back.
  const QObjectList& children = Form1->children();
  auto at = [&](QObject* o) { return children.indexOf(o); };
  EXPECT_LT(at(Form1->Image1), at(Form1->Shape1));
  EXPECT_LT(at(Form1->Shape1), at(Form1->Shape2));
  EXPECT_LT(at(Form1->Shape2), at(Form1->Label7));
  EXPECT_LT(at(Form1->Label7), at(Form1->Label8));
  EXPECT_LT(at(Form1->Label8), at(Form1->Image2));
  EXPECT_EQ(Form1->Image1->geometry(), Form1->rect());
  EXPECT_EQ(Form1->palette().color(QPalette::Window), QColor(Qt::white));
}

TEST_F(MainWindow, ContextMenuHasFiveItemsAndOpensAtThePointer) {
  const QList<QAction*> items = Form1->PopupMenu1->actions();
  ASSERT_EQ(items.size(), 5);
  EXPECT_EQ(items[0]->text(), "Load an image file");
  EXPECT_EQ(items[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
  EXPECT_EQ(items[1]->text(), "Copy selected region");
  EXPECT_EQ(items[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
  EXPECT_EQ(items[2]->text(), "View Templates");
  EXPECT_EQ(items[3]->text(), "About");
  EXPECT_EQ(items[3]->shortcut(), QKeySequence(Qt::Key_F1));
  EXPECT_EQ(items[4]->text(), QString::fromUtf8("Settings\u2026"));

  // The intro picture covers (300, 60), since it spans x 50 to 499 and y 48 to 288. It has to be
  // out of the way for the click to reach the photo area beneath it.
  Form1->Image2->hide();
  // Through the window, as the system delivers it, so the context-menu request is made.
  QTest::mouseClick(Form1->windowHandle(), Qt::RightButton, Qt::NoModifier, QPoint(300, 60));
  ASSERT_TRUE(QTest::qWaitFor([] { return Form1->PopupMenu1->isVisible(); }, 2000));
  EXPECT_EQ(Form1->PopupMenu1->pos(), Form1->Image1->mapToGlobal(QPoint(300, 60)));
  Form1->PopupMenu1->close();
}

TEST_F(MainWindow, RightPressInsideTheFrameOpensTheMenuAtThePressPoint) {
  ShowPhoto(PatternPhoto(400, 300));
  MarkAt(QPoint(200, 100), 200);
  ASSERT_TRUE(Form1->Shape2->isVisible());
  // Only the press is sent at first, because the menu must open on the press and not wait for the
  // release. The matching release follows at the end, so that no button is left held down.
  QTest::mousePress(Form1->Shape2, Qt::RightButton, Qt::NoModifier, QPoint(7, 9));
  ASSERT_TRUE(QTest::qWaitFor([] { return Form1->PopupMenu1->isVisible(); }, 2000));
  EXPECT_EQ(Form1->PopupMenu1->pos(), Form1->Shape2->mapToGlobal(QPoint(7, 9)));
  Form1->PopupMenu1->close();
  QTest::mouseRelease(Form1->Shape2, Qt::RightButton, Qt::NoModifier, QPoint(7, 9));
}

TEST_F(MainWindow, AboutAndViewTemplatesToggle) {
  Form1->About1->trigger();
  EXPECT_FALSE(Form1->Image2->isVisible());
  Form1->About1->trigger();
  EXPECT_TRUE(Form1->Image2->isVisible());

  // Shown over a loaded photo and its markers too.
  ShowPhoto(PatternPhoto(400, 300));
  // One trigger is enough to show the intro here, which also proves that loading the photo had
  // hidden it.
  Form1->About1->trigger();
  EXPECT_TRUE(Form1->Image2->isVisible());
  EXPECT_TRUE(Form1->PhotoLoaded());

  Form1->emplates1->trigger();
  EXPECT_TRUE(Form3->isVisible());
  EXPECT_EQ(Form1->W->Value(), 35);
  // Without this attribute the Templates window does not count when Qt decides whether the last
  // window has closed, so it cannot keep the program running by itself.
  EXPECT_TRUE(Form3->testAttribute(Qt::WA_QuitOnClose) == false);
  EXPECT_TRUE(Form3->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(Form3->windowFlags().testFlag(Qt::Tool));
  // The panel inside a border of 5 pixels; the panel is 223 x 219 or larger where the fonts need it.
  EXPECT_EQ(Form3->size(), Form1->Panel1->size() + QSize(10, 10));
  EXPECT_GE(Form1->Panel1->width(), 223);
  EXPECT_GE(Form1->Panel1->height(), 219);
  Form1->emplates1->trigger();
  EXPECT_FALSE(Form3->isVisible());
}

TEST_F(MainWindow, TemplatesCloseBoxOnlyHidesIt) {
  Form1->emplates1->trigger();
  ASSERT_TRUE(Form3->isVisible());
  Form3->close();
  EXPECT_FALSE(Form3->isVisible());
  EXPECT_TRUE(Form1->isVisible());
  ASSERT_NE(Form3, nullptr);
}

TEST_F(MainWindow, KeysDoNothingWithoutAPhotoOrWithoutCtrl) {
  // The frame is still hidden in this test, but its position changes with each accepted key, so
  // the position tells whether a key was acted on.
  const QPoint before = Form1->Shape2->pos();
  CtrlKey(Form1, Qt::Key_Left);
  EXPECT_EQ(Form1->Shape2->pos(), before);
  ShowPhoto(PatternPhoto(400, 300));
  QTest::keyClick(Form1, Qt::Key_Left);
  EXPECT_EQ(Form1->Shape2->pos(), before);
  CtrlKey(Form1, Qt::Key_Left);
  EXPECT_EQ(Form1->Shape2->pos(), before - QPoint(3, 0));
  // Shift is not looked at.
  CtrlKey(Form1, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(Form1->Shape2->pos(), before - QPoint(6, 0));
}

TEST_F(MainWindow, MarkingLaysBarFrameLabelsAndCaption) {
  ShowPhoto(PatternPhoto(400, 300));
  MarkAt(QPoint(200, 100), 400);  // the release may lie below the window
  EXPECT_EQ(Form1->Shape1->geometry(), QRect(200, 100, 1, 300));
  // The scale is 300 px / 29 mm = 10.345 px per mm, so 35 x 45 mm becomes 362 x 466. Vertically
  // the 166 spare pixels are split evenly: 100 - 83 = 17. Horizontally the frame is centred on the
  // middle of the one-pixel bar: 200.5 - 181 = 19.5, rounded up to 20.
  EXPECT_EQ(FrameRect(), QRect(20, 17, 362, 466));
  // The caption gives the height first, then the width: 45 / 25.4 = 1.77 and 35 / 25.4 = 1.38
  // inches, each rounded to one decimal.
  EXPECT_EQ(Form1->windowTitle(), "45.0mm(1.8in)  35.0mm(1.4in) photo.jpg");
  EXPECT_EQ(Form1->Label7->text(), "29 mm");
  // Label7 sits at the bar's lower end, 5 pixels to its left; Label8 sits 12 pixels above the
  // upper end and 4 to the left.
  EXPECT_EQ(Form1->Label7->pos(), QPoint(195, 400));
  EXPECT_EQ(Form1->Label8->text(), "crown 8 mm");
  EXPECT_EQ(Form1->Label8->pos(), QPoint(196, 88));
  EXPECT_EQ(Form1->SizeVal->Value(), 29);
  for (QWidget* marker : {static_cast<QWidget*>(Form1->Shape1), static_cast<QWidget*>(Form1->Shape2),
                          static_cast<QWidget*>(Form1->Label7), static_cast<QWidget*>(Form1->Label8)})
    EXPECT_TRUE(marker->isVisible());
  EXPECT_EQ(Form1->DownX, 200);
  EXPECT_EQ(Form1->DownY, 100);
  EXPECT_EQ(Form1->UpY, 400);
}

TEST_F(MainWindow, HeadSizeStepAndNudges) {
  ShowPhoto(PatternPhoto(400, 300));
  MarkAt(QPoint(200, 100), 400);
  const QString caption = Form1->windowTitle();
  CtrlKey(Form1, Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(Form1->SizeVal->Value(), 30);
  // The same 300-pixel bar now stands for 30 mm, so a larger head size makes the frame smaller:
  // 350 x 450 instead of 362 x 466.
  EXPECT_EQ(static_cast<double>(Form1->PixelsPerMm), 10.0);
  EXPECT_EQ(FrameRect(), QRect(26, 25, 350, 450));
  // The gap above the bar is 100 - 25 = 75 px, or 7.5 mm, which rounds up to 8.
  EXPECT_EQ(Form1->Label8->text(), "crown 8 mm");
  EXPECT_EQ(Form1->Label7->text(), "30 mm");
  // The caption holds the template's size in millimetres, which a head size step does not alter.
  EXPECT_EQ(Form1->windowTitle(), caption);
  // The main keyboard's plus and minus step as well.
  CtrlKey(Form1, Qt::Key_Plus);
  EXPECT_EQ(Form1->SizeVal->Value(), 31);
  CtrlKey(Form1, Qt::Key_Minus);
  EXPECT_EQ(Form1->SizeVal->Value(), 30);
  EXPECT_EQ(FrameRect(), QRect(26, 25, 350, 450));

  CtrlKey(Form1, Qt::Key_Left);
  CtrlKey(Form1, Qt::Key_Down);
  EXPECT_EQ(FrameRect(), QRect(23, 28, 350, 450));
  EXPECT_EQ(Form1->Shape1->geometry(), QRect(200, 100, 1, 300));  // the bar stays
  EXPECT_EQ(Form1->Label7->pos(), QPoint(195, 400));
  CtrlKey(Form1, Qt::Key_Right);
  CtrlKey(Form1, Qt::Key_Up);
  EXPECT_EQ(FrameRect(), QRect(26, 25, 350, 450));

  CtrlKey(Form1, Qt::Key_Minus, Qt::KeypadModifier);
  EXPECT_EQ(Form1->SizeVal->Value(), 29);
  // Stepping back gives exactly the first frame, because it is laid out again from the bar and not
  // scaled from the previous frame.
  EXPECT_EQ(FrameRect(), QRect(20, 17, 362, 466));
}

TEST_F(MainWindow, ThreeStepsThenCtrlUp) {
  ShowPhoto(PatternPhoto(400, 300));
  MarkAt(QPoint(200, 100), 300);
  for (int i = 0; i < 3; ++i) CtrlKey(Form1, Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(Form1->SizeVal->Value(), 32);
  // 200 px / 32 mm. The height is 45 x 6.25 = 281.25, shown as 281.
  EXPECT_EQ(static_cast<double>(Form1->PixelsPerMm), 6.25);
  EXPECT_EQ(FrameRect().height(), 281);
  EXPECT_EQ(FrameRect().top(), 60);
  EXPECT_EQ(Form1->Label8->text(), "crown 6 mm");
  CtrlKey(Form1, Qt::Key_Up);
  EXPECT_EQ(FrameRect().top(), 57);
  // The label follows the frame's actual position: the gap grows from 40 px (6.4 mm) to 43 px
  // (6.88 mm), so the rounded value changes from 6 to 7.
  EXPECT_EQ(Form1->Label8->text(), "crown 7 mm");
}

TEST_F(MainWindow, StepAtMaxUndoesNudges) {
  ShowPhoto(PatternPhoto(400, 300));
  // With Max equal to the starting size of 29, the plus key has no room to step.
  Form1->Max->SetValue(29);
  MarkAt(QPoint(200, 100), 400);
  CtrlKey(Form1, Qt::Key_Right);
  CtrlKey(Form1, Qt::Key_Right);
  // The size stays at 29, but the key still lays the frame afresh on the bar, so the 6 pixels of
  // nudging are lost and the left edge returns to 20.
  CtrlKey(Form1, Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(Form1->SizeVal->Value(), 29);
  EXPECT_EQ(FrameRect(), QRect(20, 17, 362, 466));
}

TEST_F(MainWindow, ShortDragsUpwardDragsAndRowZeroMarkNothing) {
  ShowPhoto(PatternPhoto(400, 300));
  struct Case {
    QPoint press;
    int releaseY;
    bool marks;
  };
  const Case cases[] = {
      {{200, 100}, 110, true},   // exactly 10 pixels
      {{200, 100}, 109, false},  // 9 pixels
      {{200, 100}, 50, false},   // upward
      {{200, 0}, 250, false},    // a press on row 0 starts nothing
  };
  for (const Case& c : cases) {
    MarkAt(c.press, c.releaseY);
    EXPECT_EQ(Form1->Shape2->isVisible(), c.marks) << c.releaseY;
    // A press while a marking is shown only clears it, so a leftover marking would swallow the
    // next case's drag. The click at (390, 290) is well outside the small frame of the 10-pixel
    // case, about 12 x 16 pixels.
    if (Form1->Shape1->isVisible()) QTest::mouseClick(Form1->Image1, Qt::LeftButton, {}, QPoint(390, 290));
    ASSERT_FALSE(Form1->Shape1->isVisible());
  }
}

TEST_F(MainWindow, MiddleButtonMarksRightButtonDoesNot) {
  ShowPhoto(PatternPhoto(400, 300));
  MarkAt(QPoint(200, 100), 200, Qt::RightButton);
  EXPECT_FALSE(Form1->Shape2->isVisible());
  // An open context menu must not stay in the way of the next drag.
  Form1->PopupMenu1->close();
  MarkAt(QPoint(200, 100), 200, Qt::MiddleButton);
  EXPECT_TRUE(Form1->Shape2->isVisible());
}

TEST_F(MainWindow, PressOutsideTheFrameClearsInsideDoesNothing) {
  ShowPhoto(PatternPhoto(500, 330));
  MarkAt(QPoint(200, 100), 200);
  const QRect frame = FrameRect();
  // Inside the frame the press goes to the frame, which ignores the left button.
  QTest::mouseClick(Form1->Shape2, Qt::LeftButton, {}, QPoint(frame.width() / 3, frame.height() / 3));
  EXPECT_TRUE(Form1->Shape1->isVisible());
  // Outside it the first press only clears the marking.
  QTest::mouseClick(Form1->Image1, Qt::LeftButton, {}, QPoint(480, 300));
  EXPECT_FALSE(Form1->Shape1->isVisible());
  EXPECT_FALSE(Form1->Shape2->isVisible());
  EXPECT_FALSE(Form1->Label7->isVisible());
  EXPECT_FALSE(Form1->Label8->isVisible());
  EXPECT_EQ(Form1->DownY, 0);
  // A second drag marks again.
  MarkAt(QPoint(250, 60), 160);
  EXPECT_TRUE(Form1->Shape2->isVisible());
  EXPECT_EQ(Form1->Shape1->geometry(), QRect(250, 60, 1, 100));
}

TEST_F(MainWindow, UnsavedTemplateEditsApplyToTheNextMarking) {
  ShowPhoto(PatternPhoto(400, 300));
  Form1->W->SetValue(50);
  Form1->H->SetValue(50);
  Form1->Min->SetValue(25);
  MarkAt(QPoint(200, 100), 200);
  // 100 px / 25 mm = 4 px per mm, and 50 mm at that scale is 200 pixels. The edited values are
  // used straight from the fields, without a save.
  EXPECT_EQ(FrameRect().size(), QSize(200, 200));
}

TEST_F(MainWindow, MinBelowOneIsRefusedWithAMessage) {
  ShowPhoto(PatternPhoto(400, 300));
  // Min is the divisor that turns the bar's length into a scale, so zero has to be rejected before
  // a frame is laid.
  Form1->Min->SetValue(0);
  MarkAt(QPoint(200, 100), 200);
  EXPECT_FALSE(Form1->Shape2->isVisible());
  ASSERT_EQ(dialogs->errors.size(), 1);
  EXPECT_TRUE(dialogs->errors[0].startsWith("Kadrio|")) << dialogs->errors[0].toStdString();
  EXPECT_TRUE(dialogs->errors[0].contains("Min Size")) << dialogs->errors[0].toStdString();
}

TEST_F(MainWindow, NudgesBeforeTheFirstMarkingMoveTheHiddenFrameOnly) {
  ShowPhoto(PatternPhoto(400, 300));
  const QString margin = Form1->Label8->text();
  const QPoint before = Form1->Shape2->pos();
  CtrlKey(Form1, Qt::Key_Up);
  CtrlKey(Form1, Qt::Key_Up);
  // Two nudges of 3 pixels each add up even though the frame is hidden.
  EXPECT_EQ(Form1->Shape2->pos(), before - QPoint(0, 6));
  EXPECT_EQ(Form1->Label8->text(), margin);
  EXPECT_FALSE(Form1->Shape2->isVisible());
}

TEST_F(MainWindow, ResizingTheWindowMovesTheMarkersWithThePhoto) {
  ShowPhoto(PatternPhoto(800, 600));
  MarkAt(QPoint(200, 100), 200);
  const QRect frame = FrameRect();
  ASSERT_EQ(frame, QRect(140, 72, 121, 155));
  const QString caption = Form1->windowTitle();
  const TRect shownBefore = Form1->Image1->DisplayedRect();
  // 800 x 600 is limited by the window height: 800 x 341 / 600 = 454.67, cut to 454.
  ASSERT_EQ(shownBefore, Rect(0, 0, 454, 341));
  Form1->resize(300, 200);
  QCoreApplication::processEvents();
  EXPECT_EQ(Form1->Image1->size(), QSize(300, 200));
  ASSERT_EQ(Form1->Image1->DisplayedRect(), Rect(0, 0, 266, 200));
  // Every edge scaled by 266/454 across and 200/341 down, to the nearest pixel.
  EXPECT_EQ(FrameRect(), QRect(82, 42, 71, 91));
  EXPECT_EQ(Form1->Shape1->geometry(), QRect(117, 59, 1, 58));
  EXPECT_EQ(Form1->DownX, 117);
  EXPECT_EQ(Form1->DownY, 59);
  EXPECT_EQ(Form1->UpY, 117);
  EXPECT_EQ(Form1->Label7->pos(), QPoint(112, 117));
  EXPECT_EQ(Form1->Label8->pos(), QPoint(113, 47));
  // The scale is carried over unrounded. Taking it from the rounded 58-pixel bar would give 2.0
  // instead of about 2.022 and make later frames drift.
  EXPECT_NEAR(static_cast<double>(Form1->PixelsPerMm), 100.0 / 29 * 200 / 341, 1e-12);
  EXPECT_EQ(Form1->windowTitle(), caption);  // the millimetres do not change
  // Back to the first size: exactly where the marking was, not a rounding of a rounding.
  Form1->resize(540, 341);
  QCoreApplication::processEvents();
  EXPECT_EQ(FrameRect(), frame);
  EXPECT_EQ(Form1->Shape1->geometry(), QRect(200, 100, 1, 100));
  EXPECT_NEAR(static_cast<double>(Form1->PixelsPerMm), 100.0 / 29, 1e-12);
}

TEST_F(MainWindow, AfterAResizeStepsAndNudgesWorkOnTheMovedMarking) {
  ShowPhoto(PatternPhoto(800, 600));
  MarkAt(QPoint(200, 100), 200);
  Form1->resize(1080, 682);  // larger than the photo
  QCoreApplication::processEvents();
  ASSERT_EQ(Form1->Image1->DisplayedRect(), Rect(0, 0, 800, 600));  // the photo now fits: 1:1
  // The bar's ends scale by 600/341, from 100 to 176 and from 200 to 352, and its x by 800/454,
  // from 200 to 352.
  ASSERT_EQ(Form1->Shape1->geometry(), QRect(352, 176, 1, 176));
  // The step lays the frame afresh on the moved bar: 176 pixels are now 30 mm.
  CtrlKey(Form1, Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(Form1->SizeVal->Value(), 30);
  // The expected frame is computed from the moved bar and the old head size of 29, with an empty
  // frame box. At 176 / 30 px per mm it is 205 x 264.
  const Marking m = StepHead(Marking{Box{352, 176, 1, 176}, Box{}, 29, 0, 0}, true, FrameTemplate{35, 45, 29, 34});
  EXPECT_EQ(FrameRect(), QRect(m.frame.left, m.frame.top, m.frame.width, m.frame.height));
  CtrlKey(Form1, Qt::Key_Down);
  EXPECT_EQ(FrameRect().topLeft(), QPoint(m.frame.left, m.frame.top + 3));
  // Smaller again: the frame follows from where the step and the nudge left it.
  const QRect stepped = FrameRect();
  Form1->resize(540, 341);
  QCoreApplication::processEvents();
  ASSERT_EQ(stepped, QRect(250, 135, 205, 264));
  // Scaled from the stepped and nudged frame: left 250 to 142, right 455 to 258, top 135 to 77 and
  // bottom 399 to 227.
  EXPECT_EQ(FrameRect(), QRect(142, 77, 116, 150));
  EXPECT_EQ(Form1->Shape1->geometry(), QRect(200, 100, 1, 100));
}

TEST_F(MainWindow, ClosingRecordsTheCurrentTemplate) {
  // Closing the main window is what writes the settings; no template was edited or saved
  // beforehand.
  Form1->close();
  EXPECT_TRUE(ReadSettings().contains("[Data]"));
  EXPECT_TRUE(ReadSettings().contains("Save_Country=UK"));
}
