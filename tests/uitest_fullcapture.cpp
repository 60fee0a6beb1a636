// Ctrl+R with the newer capture settings: the photo's own pixels (Capture_Source=1), the print
// resolution (Capture_Dpi) with its enlargement notice, the refusals of sizes the program cannot
// hold, and a capture that cannot start inside another.
#include <QKeyEvent>
#include <QTimer>
#include <cmath>

#include "FormsFixture.h"
#include "imaging/bitmapstuff.h"

using namespace kadrio;
using namespace kadrio::test;

namespace {

// The frame's edge mapped onto the photo as an independent check: the nearest pixel, halves
// to even (the default rounding of nearbyint).
int MapEdgeByHand(int v, int displayed, int photo) {
  return static_cast<int>(std::nearbyint(static_cast<long double>(v) * photo / displayed));
}

}  // namespace

class FullCapture : public FormsTest {
 protected:
  QImage photo;
  void SetUp() override {
    FormsTest::SetUp();
    StartProgram();
    Form1->resize(540, 341);
    photo = PatternPhoto(1200, 900);  // shown reduced: 454 x 341
    ShowPhoto(photo);
    Form1->CaptureSource = 1;
  }
  static void Mark(QPoint press, int releaseY) { Drag(Form1->Image1, press, QPoint(press.x(), releaseY)); }
  static void CtrlR() { QTest::keyClick(Form1, Qt::Key_R, Qt::ControlModifier); }
  static void ClearMarking() { QTest::mouseClick(Form1->Image1, Qt::LeftButton, {}, QPoint(520, 5)); }
  // The photo's pixel, white beyond it.
  QRgb PhotoAt(int x, int y) const {
    if (x >= 0 && y >= 0 && x < photo.width() && y < photo.height()) return photo.pixel(x, y);
    return qRgb(255, 255, 255);
  }
};

TEST_F(FullCapture, CutsThePhotosOwnPixelsUnderTheMappedFrame) {
  const TRect shown = Form1->Image1->DisplayedRect();
  ASSERT_EQ(shown, Rect(0, 0, 454, 341));
  Mark(QPoint(200, 100), 300);
  const QRect frame = Form1->Shape2->geometry();
  ASSERT_EQ(frame, QRect(80, 45, 241, 310));
  ASSERT_GT(frame.bottom(), shown.Bottom);  // the frame leaves the photo at the bottom
  const int left = MapEdgeByHand(frame.left(), 454, 1200), right = MapEdgeByHand(frame.left() + 241, 454, 1200);
  const int top = MapEdgeByHand(frame.top(), 341, 900), bottom = MapEdgeByHand(frame.top() + 310, 341, 900);

  for (bool noFrame : {true, false}) {
    SCOPED_TRACE(noFrame ? "No_Frame 1" : "No_Frame 0");
    Form1->NoFrame = noFrame;
    CtrlR();
    const QImage& result = Form2->Picture();
    ASSERT_EQ(result.size(), QSize(right - left, bottom - top));
    EXPECT_EQ(result.format(), kWorkingFormat);
    const QRgb outline = Form1->Shape2->PenColor().rgb();
    int white = 0;
    for (int y = 0; y < result.height(); ++y)
      for (int x = 0; x < result.width(); ++x) {
        const bool edge = x == 0 || y == 0 || x == result.width() - 1 || y == result.height() - 1;
        const QRgb expected = (!noFrame && edge) ? outline : PhotoAt(left + x, top + y);
        if (!edge && expected == qRgb(255, 255, 255)) ++white;
        ASSERT_EQ(result.pixel(x, y), expected) << x << "," << y;
      }
    EXPECT_GT(white, 0);  // the part below the photo
    EXPECT_TRUE(Form1->Shape1->isVisible());
    EXPECT_FALSE(Form1->Shape2->PenClear());
  }
  EXPECT_EQ(Form2->NoticeText->text(), QString());
  EXPECT_TRUE(dialogs->errors.isEmpty());
}

TEST_F(FullCapture, APhotoShownOneToOneIsCutAsShown) {
  Form1->NoFrame = true;
  ShowPhoto(PatternPhoto(540, 341));  // 1:1, no reduction
  Mark(QPoint(270, 100), 200);
  const QRect frame = Form1->Shape2->geometry();
  CtrlR();
  const QImage& result = Form2->Picture();
  ASSERT_EQ(result.size(), frame.size());  // 1:1 display: the cut is the frame
  const QImage small = PatternPhoto(540, 341);
  for (QPoint p : {QPoint(1, 1), QPoint(50, 60), QPoint(frame.width() - 2, 30)}) {
    const QPoint at = frame.topLeft() + p;
    const QRgb expected = (at.x() < 540 && at.y() >= 0 && at.y() < 341) ? small.pixel(at) : qRgb(255, 255, 255);
    EXPECT_EQ(result.pixel(p), expected) << p.x() << "," << p.y();
  }
}

TEST_F(FullCapture, CaptureDpiSizesTheTemplatesAndSaysWhenItEnlarges) {
  struct Case {
    const char* name;
    int32_t source, w, h, min, max, dpi;
    int releaseY;
    QSize size;
    QString notice;
  };
  const Case cases[] = {
      // UK 35 x 45 at 300 dpi; the photo holds 637 pixels across the frame.
      {"UK from the photo", 1, 35, 45, 29, 34, 300, 300, QSize(413, 531), QString()},
      // USA 51 x 51 at 300 dpi.
      {"USA from the photo", 1, 51, 51, 25, 35, 300, 250, QSize(602, 602), QString()},
      // The window's 241 pixels across the frame are fewer than 413.
      {"UK from the window", 0, 35, 45, 29, 34, 300, 300, QSize(413, 531),
       QStringLiteral("Enlarged 1.7\u00D7: the photo holds 241 pixels across the frame")},
      // Capture_Dpi 0: Image_Size rules (here: none).
      {"no dpi", 1, 35, 45, 29, 34, 0, 300, QSize(637, 818), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Form1->CaptureSource = c.source;
    Form1->CaptureDpi = c.dpi;
    Form1->W->SetValue(c.w);
    Form1->H->SetValue(c.h);
    Form1->Min->SetValue(c.min);
    Form1->Max->SetValue(c.max);
    Mark(QPoint(200, 100), c.releaseY);
    CtrlR();
    EXPECT_EQ(Form2->Picture().size(), c.size);
    EXPECT_EQ(Form2->NoticeText->text(), c.notice);
    EXPECT_TRUE(Form2->StatusText->text().startsWith(QStringLiteral("   Image Size:")));
    // Both texts can be read whole, also in the window's first, small size.
    QCoreApplication::processEvents();
    EXPECT_GE(Form2->NoticeText->width(), Form2->NoticeText->sizeHint().width());
    EXPECT_GE(Form2->StatusText->width(), Form2->StatusText->sizeHint().width());
    ClearMarking();
  }
  EXPECT_TRUE(dialogs->plainMessages.isEmpty());  // said in the status bar, not in a box
  EXPECT_TRUE(dialogs->errors.isEmpty());
}

TEST_F(FullCapture, SizesThatCannotBeHeldAreRefusedAndNothingChanges) {
  struct Case {
    const char* name;
    int32_t source, imageSize, dpi, w, h;
    QString message;
  };
  const Case cases[] = {
      {"Image_Size 100000", 0, 100000, 0, 35, 45,  // the window's 241 x 310
       "Image_Size 100000 would make a picture of 77742 x 100000 pixels, more than the program can hold (at most "
       "65535 pixels a side and 256 megapixels)"},
      {"Image_Size 100000 from the photo", 1, 100000, 0, 35, 45,  // the photo's 637 x 818
       "Image_Size 100000 would make a picture of 77873 x 100000 pixels, more than the program can hold (at most "
       "65535 pixels a side and 256 megapixels)"},
      {"Capture_Dpi at its bound on a huge template", 1, -1, 2400, 35, 1000,
       "Capture_Dpi 2400 for a photo of 35 x 1000 mm would make a picture of 3307 x 94488 pixels, more than the "
       "program can hold (at most 65535 pixels a side and 256 megapixels)"},
  };
  Form1->NoFrame = true;
  Mark(QPoint(200, 100), 300);
  CtrlR();
  const QImage before = Form2->Picture().copy();
  const QString title = Form2->windowTitle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs->errors.clear();
    Form1->CaptureSource = c.source;
    Form1->ImageSize = c.imageSize;
    Form1->CaptureDpi = c.dpi;
    Form1->W->SetValue(c.w);
    Form1->H->SetValue(c.h);
    CtrlR();
    ASSERT_EQ(dialogs->errors.size(), 1);
    EXPECT_TRUE(dialogs->errors[0].endsWith("|" + c.message + ".") || dialogs->errors[0].endsWith("|" + c.message))
        << dialogs->errors[0].toStdString();
    EXPECT_EQ(Form2->Picture(), before);
    EXPECT_EQ(Form2->windowTitle(), title);
    EXPECT_TRUE(Form1->Shape1->isVisible());
    EXPECT_TRUE(Form1->Label7->isVisible());
  }
}

class CaptureReentry : public FormsTest {
 protected:
  QImage photo = PatternPhoto(500, 330);  // painted 1:1
  void SetUp() override {
    FormsTest::SetUp();
    StartProgram();
    Form1->resize(540, 341);
    ShowPhoto(photo);
    Drag(Form1->Image1, QPoint(200, 100), QPoint(200, 300));
  }
  // The bar and the labels show white over the photo: none of it may be in the capture.
  void ExpectNoMarkers(const QImage& result) const {
    const QPoint origin = Form1->Shape2->pos();
    ASSERT_EQ(result.size(), Form1->Shape2->size());
    for (QWidget* marker : {static_cast<QWidget*>(Form1->Shape1), static_cast<QWidget*>(Form1->Label7),
                            static_cast<QWidget*>(Form1->Label8)}) {
      const QRect r = marker->geometry().intersected(QRect(origin, result.size())).intersected(photo.rect());
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
          ASSERT_EQ(result.pixel(x - origin.x(), y - origin.y()), photo.pixel(x, y)) << x << "," << y;
    }
  }
};

TEST_F(CaptureReentry, KeysPostedBeforeTheCaptureWaitUntilItIsDone) {
  Form1->NoFrame = true;
  // Ctrl+R four times, queued before the capture starts, as fast presses are.
  for (int i = 0; i < 4; ++i) {
    QCoreApplication::postEvent(Form1, new QKeyEvent(QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier));
    QCoreApplication::postEvent(Form1, new QKeyEvent(QEvent::KeyRelease, Qt::Key_R, Qt::ControlModifier));
  }
  // Counts the captures that begin: each hides the bar.
  int started = 0, startedInside = 0;
  bool inside = false;
  QObject::connect(Form1->Cut1, &QAction::triggered, Form1, [&] {
    if (Form1->Shape1->isVisible()) ++started;
    if (inside) ++startedInside;
  });
  inside = true;
  Form1->Cut1Click();
  inside = false;
  EXPECT_EQ(startedInside, 0);
  ExpectNoMarkers(Form2->Picture());
  EXPECT_TRUE(Form1->Shape1->isVisible());
  // Afterwards the queued presses run, one capture after another, each without the markers.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(started, 4);
  ExpectNoMarkers(Form2->Picture());
  EXPECT_TRUE(dialogs->errors.isEmpty());
}

TEST_F(CaptureReentry, ACaptureCannotStartInsideAnother) {
  // A timer is not user input: it fires during the capture's pause and asks for a second one.
  bool barShownInside = true;
  QTimer::singleShot(0, Form1, [&] {
    Form1->Cut1->trigger();
    barShownInside = Form1->Shape1->isVisible();  // a second capture would have shown it again
  });
  Form1->Cut1->trigger();
  EXPECT_FALSE(barShownInside);
  ExpectNoMarkers(Form2->Picture());
  EXPECT_TRUE(Form1->Shape1->isVisible());
}

class CaptureSettings : public FormsTest {};

TEST_F(CaptureSettings, BadValuesReadAsTheDefaultAndCaptureAsToday) {
  struct Case {
    const char* lines;
    int32_t source, dpi;
    QSize size;  // of the capture of the marking below
  };
  const Case cases[] = {
      {"", 0, 0, QSize(241, 310)},
      {"Capture_Source=1\nCapture_Dpi=300\n", 1, 300, QSize(413, 531)},
      {"Capture_Source=1\n", 1, 0, QSize(637, 818)},
      {"Capture_Source=2\nCapture_Dpi=-300\n", 0, 0, QSize(241, 310)},
      {"Capture_Source=-1\nCapture_Dpi=2401\n", 0, 0, QSize(241, 310)},
      {"Capture_Source=one\nCapture_Dpi=3e2\n", 0, 0, QSize(241, 310)},
      {"Capture_Source=99999999999\nCapture_Dpi=99999999999\n", 0, 0, QSize(241, 310)},
      {"Capture_Dpi=2400\n", 0, 2400, QSize(3307, 4252)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    WriteSettings(QByteArray("[Data]\nSave_Country=UK\nNo_Frame=1\n") + c.lines);
    StartProgram();
    Form1->resize(540, 341);
    EXPECT_EQ(Form1->CaptureSource, c.source);
    EXPECT_EQ(Form1->CaptureDpi, c.dpi);
    ShowPhoto(PatternPhoto(1200, 900));
    Drag(Form1->Image1, QPoint(200, 100), QPoint(200, 300));
    QTest::keyClick(Form1, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(Form2->Picture().size(), c.size);
    EXPECT_TRUE(dialogs->errors.isEmpty());
    DestroyForms();
  }
}

// A Settings value out of its range reads as its default, and the next capture says so once in
// the result window's status line.
class SettingsNotice : public FormsTest {};

TEST_F(SettingsNotice, AnUnusableValueIsNamedOnceInTheResultWindow) {
  WriteSettings("[Data]\nCapture_Source=1\nCapture_Dpi=2401\n[UK]\nFramWidth=35\nFramHeight=45\nMin=29\nMax=34\n");
  StartProgram();
  Form1->resize(540, 341);
  ShowPhoto(PatternPhoto(1200, 900));
  EXPECT_EQ(Form1->CaptureDpi, 0);  // the default
  const auto markAndCapture = [] {
    Drag(Form1->Image1, QPoint(200, 100), QPoint(200, 300));
    QTest::keyClick(Form1, Qt::Key_R, Qt::ControlModifier);
  };
  markAndCapture();
  EXPECT_EQ(Form2->NoticeText->text(),
            "The Settings file's Capture_Dpi=2401 lies outside 0 to 2400, so the default 0 is used.");
  EXPECT_TRUE(Form2->StatusText->text().startsWith(QStringLiteral("   Image Size:")));
  QTest::mouseClick(Form1->Image1, Qt::LeftButton, {}, QPoint(520, 5));
  markAndCapture();
  EXPECT_EQ(Form2->NoticeText->text(), QString());  // said once
}
