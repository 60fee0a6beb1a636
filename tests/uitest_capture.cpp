// "Copy selected region": the framed pixels as painted, resampled when asked, handed over.
#include "FormsFixture.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QTimer>

#include "imaging/bitmapstuff.h"

using namespace kadrio;
using namespace kadrio::test;

class Capture : public FormsTest {
 protected:
  QImage photo;
  void SetUp() override {
    FormsTest::SetUp();
    StartProgram();
    Form1->resize(540, 341);
    photo = PatternPhoto(500, 330);  // fits the client area: painted 1:1 from the top left
    ShowPhoto(photo);
  }
  static void Mark(QPoint press, int releaseY) { Drag(Form1->Image1, press, QPoint(press.x(), releaseY)); }
  static void CtrlR() { QTest::keyClick(Form1, Qt::Key_R, Qt::ControlModifier); }
  static QRgb At(const QImage& img, int x, int y) { return img.pixel(x, y); }
  // What the window shows at client point p: the photo where it lies, white elsewhere.
  QRgb Painted(int x, int y) const {
    if (x >= 0 && y >= 0 && x < photo.width() && y < photo.height()) return photo.pixel(x, y);
    return qRgb(255, 255, 255);
  }
};

TEST_F(Capture, CopiesTheFrameAsPaintedWithItsOutline) {
  Mark(QPoint(200, 100), 400);
  const QRect frame = Form1->Shape2->geometry();
  ASSERT_EQ(frame, QRect(20, 17, 362, 466));
  CtrlR();
  ASSERT_TRUE(Form2->isVisible());
  const QImage& result = Form2->Picture();
  ASSERT_EQ(result.size(), QSize(362, 466));
  EXPECT_EQ(result.format(), QImage::Format_BGR888);
  const QRgb outline = Form1->Shape2->PenColor().rgb();
  for (int x : {0, 100, 361}) {
    EXPECT_EQ(At(result, x, 0), outline);
    EXPECT_EQ(At(result, x, 465), outline);
  }
  for (int y : {0, 200, 465}) {
    EXPECT_EQ(At(result, 0, y), outline);
    EXPECT_EQ(At(result, 361, y), outline);
  }
  // Inside: the photo as painted; below the window's lower edge, white. The bar and the
  // labels were hidden while copying.
  for (QPoint p : {QPoint(1, 1), QPoint(180, 83), QPoint(181, 84), QPoint(180, 200), QPoint(300, 312),
                   QPoint(180, 400)})
    EXPECT_EQ(At(result, p.x(), p.y()), Painted(frame.left() + p.x(), frame.top() + p.y())) << p.x() << "," << p.y();
  EXPECT_TRUE(Form1->Shape1->isVisible());
  EXPECT_TRUE(Form1->Label7->isVisible());
  EXPECT_TRUE(Form1->Label8->isVisible());
  EXPECT_EQ(Form2->windowTitle(), Form1->windowTitle());
  EXPECT_FALSE(Tiled);
}

TEST_F(Capture, NoFrameLeavesTheOutlineOutAndBringsItBack) {
  Form1->NoFrame = true;
  Mark(QPoint(200, 50), 150);
  const QRect frame = Form1->Shape2->geometry();
  Form1->Cut1->trigger();
  const QImage& result = Form2->Picture();
  ASSERT_EQ(result.size(), frame.size());
  EXPECT_EQ(At(result, 0, 0), Painted(frame.left(), frame.top()));
  EXPECT_EQ(At(result, 5, 0), Painted(frame.left() + 5, frame.top()));
  EXPECT_FALSE(Form1->Shape2->PenClear());
}

TEST_F(Capture, ImageSizeResamplesTheLongerSide) {
  struct Case {
    int32_t imageSize;
    int w, h, min;  // template
    QSize expected;
  };
  const Case cases[] = {
      {413, 35, 45, 29, QSize(321, 413)},  // 362 x 466: the height is the longer side
      {300, 50, 50, 25, QSize(300, 300)},  // a square counts as wide
  };
  for (const Case& c : cases) {
    Form1->ImageSize = c.imageSize;
    Form1->W->SetValue(c.w);
    Form1->H->SetValue(c.h);
    Form1->Min->SetValue(c.min);
    Mark(QPoint(200, 100), c.min == 29 ? 400 : 200);
    CtrlR();
    EXPECT_EQ(Form2->Picture().size(), c.expected);
    EXPECT_EQ(Form2->Picture().format(), QImage::Format_BGR888);
    QTest::mouseClick(Form1->Image1, Qt::LeftButton, {}, QPoint(520, 5));  // clear the marking
  }
}

TEST_F(Capture, ImageSizeZeroKeepsTheCapturedSizeAsMinusOneDoes) {
  Form1->ImageSize = 0;
  Mark(QPoint(200, 100), 200);
  const QRect frame = Form1->Shape2->geometry();
  CtrlR();
  EXPECT_TRUE(Form2->isVisible());
  EXPECT_EQ(Form2->Picture().size(), frame.size());
  EXPECT_EQ(At(Form2->Picture(), 5, 5), Painted(frame.left() + 5, frame.top() + 5));
}

TEST_F(Capture, TheIntroPictureOverTheFrameIsCapturedToo) {
  Mark(QPoint(200, 100), 200);
  Form1->About1->trigger();
  ASSERT_TRUE(Form1->Image2->isVisible());
  const QRect frame = Form1->Shape2->geometry();
  CtrlR();
  const QImage intro = Form1->Image2->pixmap().toImage();
  // A point inside both the frame and the intro picture.
  const QPoint client(frame.left() + frame.width() / 2, frame.top() + frame.height() / 2);
  ASSERT_TRUE(Form1->Image2->geometry().contains(client));
  EXPECT_EQ(At(Form2->Picture(), client.x() - frame.left(), client.y() - frame.top()),
            intro.pixel(client - Form1->Image2->pos()));
}

TEST_F(Capture, ASecondCaptureReplacesThePictureAndEmptiesTheHistory) {
  Mark(QPoint(200, 100), 200);
  CtrlR();
  Form2->LIghtenimage1->trigger();
  Form2->iletheimage1->trigger();
  ASSERT_EQ(Form2->BL->Count(), 2);  // before the lightening and before the tiling
  ASSERT_TRUE(Tiled);
  // Nudged: the frame is taken at its new place.
  CtrlKey(Form1, Qt::Key_Right);
  CtrlKey(Form1, Qt::Key_Down);
  const QRect frame = Form1->Shape2->geometry();
  CtrlR();
  EXPECT_EQ(Form2->BL->Count(), 0);
  EXPECT_FALSE(Tiled);
  ASSERT_EQ(Form2->Picture().size(), frame.size());
  EXPECT_EQ(At(Form2->Picture(), 10, 10), Painted(frame.left() + 10, frame.top() + 10));
  Form2->UNDO1->trigger();
  EXPECT_EQ(Form2->Picture().size(), frame.size());
}

TEST_F(Capture, NothingHappensWithoutAPhotoOrAFrame) {
  Form1->Cut1->trigger();  // photo, but no frame
  EXPECT_FALSE(Form2->isVisible());
  Mark(QPoint(200, 100), 200);
  QTest::mouseClick(Form1->Image1, Qt::LeftButton, {}, QPoint(520, 5));  // clears the frame
  CtrlR();
  EXPECT_FALSE(Form2->isVisible());
}

TEST_F(Capture, NoPhotoNoCapture) {
  DestroyForms();
  StartProgram();
  Form1->Shape2->show();
  Form1->Cut1->trigger();
  CtrlKey(Form1, Qt::Key_R);
  EXPECT_FALSE(Form2->isVisible());
}

// The busy cursor shows while a capture runs and while the result is saved, and is gone
// afterwards, also when the save fails.
TEST_F(Capture, TheBusyCursorShowsWhileCapturingAndIsGoneAfterSaving) {
  auto overrideShape = [] {
    const QCursor* c = QApplication::overrideCursor();
    return c ? static_cast<int>(c->shape()) : -1;
  };
  Mark(QPoint(200, 100), 400);
  int during = -2;
  // A timer runs inside the capture's pause, which lets everything but user input through.
  QTimer::singleShot(0, [&] { during = overrideShape(); });
  CtrlR();
  EXPECT_EQ(during, static_cast<int>(Qt::WaitCursor));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  dialogs->saveAnswers.push_back(dir.filePath(QStringLiteral("result.jpg")));
  Form2->Saveanimage1->trigger();
  EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("result.jpg"))));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  dialogs->saveAnswers.push_back(dir.filePath(QStringLiteral("no/such/folder/result.jpg")));
  Form2->Saveanimage1->trigger();
  EXPECT_EQ(dialogs->errors.size(), 1);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
