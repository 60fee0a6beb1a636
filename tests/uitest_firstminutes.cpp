// What a new user meets first, through the real windows: a template changed after marking,
// the result window's size and UNDO, a new photo and its marking, the template in use, the
// template list, Escape, the marking's labels, the reduced display and the sheet's file name.
#include "FormsFixture.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>

#include "DropFile.h"
#include "forms/HeadSuggestion.h"
#include "forms/Unit3.h"
#include "forms/Unit4.h"
#include "forms/WindowPlace.h"
#include "imaging/bitmapstuff.h"

using namespace kadrio;
using namespace kadrio::test;

namespace {

// Two templates of different shape, 35 x 45 and square, so that a change between them shows in the
// frame. The head ranges overlap: a 29 mm head fits both.
const QByteArray kTemplates =
    "[UK]\nFramWidth=35\nFramHeight=45\nMin=29\nMax=34\nCols=4\nRows=2\n"
    "[USA-DV]\nFramWidth=51\nFramHeight=51\nMin=25\nMax=35\nCols=2\nRows=1\n";

// Compares pixels whatever the formats are. The size check protects the row loop, and RGB32 makes
// each row exactly width * 4 bytes.
bool SamePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  for (int r = 0; r < x.height(); ++r)
    if (memcmp(x.constScanLine(r), y.constScanLine(r), size_t(x.width()) * 4) != 0) return false;
  return true;
}

}  // namespace

class FirstMinutes : public FormsTest {
 protected:
  void Start(const QByteArray& data = "") {
    WriteSettings("[Data]\nSave_Country=UK\n" + data + kTemplates);
    StartProgram();
  }
  static void Choose(const QString& name) {
    ASSERT_TRUE(Form1->Country->SelectByName(name));
    Form1->CountrySelect();
  }
  QString MakePng(const QString& name, QSize size) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(PatternPhoto(size.width(), size.height()).save(path, "PNG"));
    return path;
  }
  static QString Status() { return Form2->StatusText->text(); }
  static QString SizeText(QSize s) { return QStringLiteral("   Image Size: %1 × %2 pixels").arg(s.width()).arg(s.height()); }
};

TEST_F(FirstMinutes, ATemplateChangeLaysTheFrameAfreshAndTheCaptureKeepsItsAspect) {
  // The photo's own pixels at 300 dpi: USA-DV is 602 x 602, UK 413 x 531.
  Start("Capture_Source=1\nCapture_Dpi=300\n");
  ShowPhoto(PatternPhoto(1600, 1200));
  Drag(Form1->Image1, QPoint(200, 60), QPoint(200, 260));
  ASSERT_TRUE(Form1->Shape2->isVisible());
  const QRect bar = Form1->Shape1->geometry();
  const QRect ukFrame = Form1->Shape2->geometry();
  // Whole pixels cannot give 35 / 45 exactly, hence the tolerance.
  EXPECT_NEAR(double(ukFrame.width()) / ukFrame.height(), 35.0 / 45.0, 0.01);

  Choose("USA-DV");
  const QRect frame = Form1->Shape2->geometry();
  EXPECT_EQ(Form1->Shape1->geometry(), bar);  // the marking itself stays
  EXPECT_NE(frame, ukFrame);
  EXPECT_LE(std::abs(frame.width() - frame.height()), 1);
  // The head keeps its 29 mm (within 25..35): the frame is 51 mm of that scale, about the bar.
  EXPECT_EQ(Form1->SizeVal->Value(), 29);
  // The bar is 200 pixels for 29 mm, about 6.9 pixels per mm, so 51 mm comes to about 351.7
  // pixels.
  EXPECT_NEAR(frame.height(), 51.0 * 200 / 29, 1.0);
  EXPECT_NEAR(frame.center().x(), bar.center().x(), 1.0);
  // The caption gives the new frame's millimetres.
  const Box shownFrame{frame.x(), frame.y(), frame.width(), frame.height()};
  EXPECT_EQ(Form1->windowTitle(), MarkingCaption(shownFrame, Form1->PixelsPerMm, QStringLiteral("photo.jpg")));
  // The height is a whole number of pixels, so the caption may miss 51.0 slightly: 352 pixels give
  // 51.04 mm, 351 give 50.9.
  EXPECT_TRUE(Form1->windowTitle().startsWith(QStringLiteral("51.")) || Form1->windowTitle().startsWith(QStringLiteral("50.9")));

  CtrlKey(Form1, Qt::Key_R);
  ASSERT_TRUE(Form2->isVisible());
  // 51 mm at 300 dpi is 51 / 25.4 * 300 = 602.4 pixels, on both sides; the size comes from the
  // template, not from the frame on screen.
  EXPECT_EQ(Form2->Picture().size(), QSize(602, 602));

  // Back to UK: the 35 x 45 frame again, and the capture 413 x 531.
  Choose("UK");
  // The frame is worked out from the unchanged bar each time, so going there and back gives the
  // identical rectangle, with no drift from rounding.
  EXPECT_EQ(Form1->Shape2->geometry(), ukFrame);
  CtrlKey(Form1, Qt::Key_R);
  EXPECT_EQ(Form2->Picture().size(), QSize(413, 531));
}

TEST_F(FirstMinutes, TheResultWindowStatesThePicturesOwnSizeAndUndoWorksInEveryOrder) {
  Start();
  QImage photo = PatternPhoto(413, 531).convertToFormat(QImage::Format_BGR888);
  const QSize single(413, 531), sheet(1652, 1062), view(186, 240);
  struct Step {
    QAction* TForm2::*action;
    QSize size;  // the picture's size after the step
  };
  const struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"tile, undo", {{&TForm2::iletheimage1, sheet}, {&TForm2::UNDO1, single}}},
      {"lighten, tile, undo, undo",
       {{&TForm2::LIghtenimage1, single}, {&TForm2::iletheimage1, sheet}, {&TForm2::UNDO1, single},
        {&TForm2::UNDO1, single}}},
      {"resize to view, undo", {{&TForm2::Resize1, view}, {&TForm2::UNDO1, single}}},
      {"tile, resize to view, undo, undo",
       {{&TForm2::iletheimage1, sheet}, {&TForm2::Resize1, QSize(258, 165)}, {&TForm2::UNDO1, sheet},
        {&TForm2::UNDO1, single}}},
      {"resize to view, tile, undo, undo",
       {{&TForm2::Resize1, view}, {&TForm2::iletheimage1, QSize(744, 480)}, {&TForm2::UNDO1, view},
        {&TForm2::UNDO1, single}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Form2->TakeCapture(photo);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form2));
    // The window opens fitting the photo; at its designed width (the status then on two lines)
    // it shows the photo reduced into 258 x 240.
    Form2->resize(258, 240 + 2 * 23);
    EXPECT_EQ(Status(), SizeText(single));
    for (const Step& s : c.steps) {
      (Form2->*s.action)->trigger();
      EXPECT_EQ(Form2->Picture().size(), s.size) << (Form2->*s.action)->text().toStdString();
      EXPECT_EQ(Status(), SizeText(s.size)) << (Form2->*s.action)->text().toStdString();
      // A sheet, or the photo back from one, refits the window: back to the designed width.
      Form2->resize(258, 240 + 2 * 23);
    }
    // Every order ends with the single photo as captured, its state and caption.
    EXPECT_FALSE(Tiled);
    EXPECT_EQ(Form2->State.kind, PictureKind::SinglePhoto);
    EXPECT_TRUE(SamePixels(Form2->Picture(), photo));
  }
}

TEST_F(FirstMinutes, AfterTileAndUndoASaveWritesTheSinglePhotoAndASheetGetsItsOwnName) {
  Start();
  // The proposal takes its folder and "anna" from this path, adds the template's name, and adds
  // "_sheet" only while the picture is tiled.
  Form1->ImageFilePath = dir.filePath(QStringLiteral("anna.png"));
  Form2->TakeCapture(PatternPhoto(413, 531).convertToFormat(QImage::Format_BGR888));
  Form2->iletheimage1->trigger();
  Form2->Saveanimage1->trigger();
  EXPECT_EQ(dialogs->lastSaveProposal, dir.filePath(QStringLiteral("anna_UK_sheet.jpg")));
  Form2->UNDO1->trigger();
  const QString path = dir.filePath(QStringLiteral("anna_UK.jpg"));
  dialogs->saveAnswers.push_back(path);
  Form2->Saveanimage1->trigger();
  EXPECT_EQ(dialogs->lastSaveProposal, path);
  // JPEG is lossy, so the saved file is checked by its size: 413 x 531 is the single photo, while
  // the sheet would be 1652 x 1062.
  EXPECT_EQ(QImage(path).size(), QSize(413, 531));
}

TEST_F(FirstMinutes, ANewPhotoDropsTheMarkingAndWithoutAFaceTheWindowSaysSo) {
  Start("Suggest_Head=1\n");
  ResetHeadFinder();  // finds nothing
  // The spy must exist before the photo is dropped, or an early answer would be missed and the
  // wait below would time out.
  QSignalSpy answers(Form1->Suggester, &HeadSuggester::Answered);
  DropFile(Form1, MakePng("one.png", QSize(500, 330)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return answers.count() >= 1; }));
  const QString noFace = QStringLiteral("No face found: drag from the top of the head down to the chin.");
  EXPECT_TRUE(Form1->Notice->isVisible());
  EXPECT_EQ(Form1->Notice->text(), noFace);
  // Over the top of the photo, where the eye is.
  const TRect shown = Form1->Image1->DisplayedRect();
  EXPECT_LT(Form1->Notice->y(), shown.Top + 40);
  EXPECT_GE(Form1->Notice->x(), shown.Left);

  // A marking by hand takes the notice away.
  Drag(Form1->Image1, QPoint(200, 100), QPoint(200, 200));
  ASSERT_TRUE(Form1->Shape2->isVisible());
  EXPECT_FALSE(Form1->Notice->isVisible());
  EXPECT_TRUE(Form1->windowTitle().endsWith(QStringLiteral(" one.png")));

  DropFile(Form1, MakePng("two.png", QSize(500, 330)));
  EXPECT_EQ(Form1->ImageFileName, "two.png");
  // The casts give the braced list one element type, which the loop needs because shapes and
  // labels are different classes.
  for (QWidget* marker : {static_cast<QWidget*>(Form1->Shape1), static_cast<QWidget*>(Form1->Shape2),
                          static_cast<QWidget*>(Form1->Label7), static_cast<QWidget*>(Form1->Label8)})
    EXPECT_FALSE(marker->isVisible());
  EXPECT_EQ(Form1->windowTitle(), "Kadrio - two.png");
  // The count goes on from the first photo, so 2 means that the second one has been answered too.
  ASSERT_TRUE(QTest::qWaitFor([&] { return answers.count() >= 2; }));
  EXPECT_TRUE(Form1->Notice->isVisible());
  EXPECT_EQ(Form1->Notice->text(), noFace);
  // Nothing is cut from under an old frame.
  CtrlKey(Form1, Qt::Key_R);
  EXPECT_FALSE(Form2->isVisible());
}

TEST_F(FirstMinutes, TheMainWindowNamesTheTemplateInUseAndFollowsAChange) {
  Start();
  EXPECT_TRUE(Form1->TemplateInUse->isVisible());
  EXPECT_EQ(Form1->TemplateInUse->text(), QString::fromUtf8("UK: 35 × 45 mm"));
  EXPECT_TRUE(Form1->rect().contains(Form1->TemplateInUse->geometry()));
  Choose("USA-DV");
  EXPECT_EQ(Form1->TemplateInUse->text(), QString::fromUtf8("USA-DV: 51 × 51 mm"));
  // Saved under a new name, the new name is in use.
  Form1->Country->setEditText(QStringLiteral("Mine"));
  Form1->W->SetValue(40);
  Form1->Button4->click();
  EXPECT_EQ(Form1->TemplateInUse->text(), QString::fromUtf8("Mine: 40 × 51 mm"));
  Form1->resize(700, 500);
  QCoreApplication::processEvents();
  // QRect's bottom is the last row inside, so a window 500 high ends at row 499; with a margin of
  // 6 the label ends at 493.
  EXPECT_EQ(Form1->TemplateInUse->geometry().bottom(), 500 - 1 - 6);
}

TEST_F(FirstMinutes, TheTemplateListIsSortedIgnoringCaseAndItsDropDownShowsWholeNames) {
  // The headings are written out of order and in mixed case. A case-sensitive sort would put
  // "Beta" before "alpha". [Data] holds settings and must not appear as a template.
  WriteSettings("[zeta]\n[USA-DV]\n[Data]\nSave_Country=UK\n[alpha]\n"
                "[Japan (ID card, long name number)]\n[Beta]\n[UK]\n");
  StartProgram();
  QStringList names;
  for (int i = 0; i < Form1->Country->count(); ++i) names << Form1->Country->itemText(i);
  EXPECT_EQ(names, (QStringList{"alpha", "Beta", "Japan (ID card, long name number)", "UK", "USA-DV", "zeta"}));
  const QFontMetrics fm(Form1->Country->view()->font());
  EXPECT_GT(Form1->Country->view()->minimumWidth(),
            fm.horizontalAdvance(QStringLiteral("Japan (ID card, long name number)")));
}

TEST_F(FirstMinutes, EscapeClosesTheTemplatesAndSettingsWindows) {
  Start();
  Form1->emplates1->trigger();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form3));
  // The key is sent only once the window is active, and the main window is checked afterwards
  // because Escape must close just the window in front.
  Form3->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form3));
  QTest::keyClick(Form3, Qt::Key_Escape);
  EXPECT_FALSE(Form3->isVisible());
  EXPECT_TRUE(Form1->isVisible());

  Form1->Settings1->trigger();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form4));
  Form4->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form4));
  QTest::keyClick(Form4, Qt::Key_Escape);
  EXPECT_FALSE(Form4->isVisible());
  EXPECT_TRUE(Form1->isVisible());
}

TEST_F(FirstMinutes, TheMarkingsLabelsCarryTheirUnitsAndACaptureOfTheWindowIsFreeOfMarkers) {
  Start();
  QImage light(800, 600, QImage::Format_RGB32);
  light.fill(qRgb(250, 250, 250));
  ShowPhoto(light);
  Drag(Form1->Image1, QPoint(200, 60), QPoint(200, 260));
  EXPECT_EQ(Form1->Label7->text(), "29 mm");
  // The frame is 45 mm high and the head 29, which leaves 16 mm, half of it above the head.
  EXPECT_EQ(Form1->Label8->text(), "crown 8 mm");
  // On a nearly white photo the white bar has a dark halo beside it.
  const QImage shot = Form1->grab().toImage();
  int darkest = 255;
  // The columns on both sides of the bar at x 200 are read halfway down its span from 60 to 260.
  // Photo and bar are both 250 or brighter, so a value under 200 can only come from the halo.
  for (int x = 196; x <= 204; ++x) darkest = std::min(darkest, qGray(shot.pixel(x, 160)));
  EXPECT_LT(darkest, 200);

  // The window's own surface captured: only the photo inside the outline, no halo, no labels.
  Form1->NoFrame = true;
  CtrlKey(Form1, Qt::Key_R);
  ASSERT_TRUE(Form2->isVisible());
  const QImage cut = Form2->Picture().convertToFormat(QImage::Format_RGB32);
  // The photo has one colour, so reducing it cannot change a pixel; with the outline left out, the
  // edge must match as well.
  for (int y = 0; y < cut.height(); ++y)
    for (int x = 0; x < cut.width(); ++x) ASSERT_EQ(cut.pixel(x, y), qRgb(250, 250, 250)) << x << "," << y;
}

TEST_F(FirstMinutes, AReducedPictureIsDrawnSmoothlyAndStaysAsItIs) {
  Start();
  // A white sheet with 1-pixel black cut lines every 100 pixels, shown at about a quarter size.
  QImage sheet(1000, 1000, QImage::Format_BGR888);
  sheet.fill(Qt::white);
  for (int y = 0; y < 1000; ++y)
    for (int x = 50; x < 1000; x += 100) sheet.setPixel(x, y, qRgb(0, 0, 0));
  Form2->TakeCapture(sheet);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form2));
  Form2->resize(258, 263);  // the window at its smallest
  const QImage shown = Form2->Image1->grab().toImage();
  const TRect r = Form2->Image1->DisplayedRect();
  ASSERT_LT(r.Width(), 300);
  // Every cut line leaves a trace on the row through the middle.
  int traces = 0;
  bool inLine = false;
  for (int x = r.Left; x < r.Right; ++x) {
    const bool dark = qGray(shown.pixel(x, (r.Top + r.Bottom) / 2)) < 235;
    if (dark && !inLine) ++traces;
    inLine = dark;
  }
  EXPECT_EQ(traces, 10);
  EXPECT_TRUE(SamePixels(Form2->Picture(), sheet));
}

// For 1050 rows the height is 700 and the width 560, with (1920 - 560) / 2 = 680 to the left and
// 175 above. Fractions are cut: 492 * 4 / 5 = 393.6 gives 393. The area's own offset is added, so
// the second case starts at 30 + 123 = 153.
TEST(PortraitOpening, TwoThirdsOfTheHeightFourFifthsAsWideCentred) {
  EXPECT_EQ(PortraitOpening(QRect(0, 0, 1920, 1050)), QRect(680, 175, 560, 700));
  EXPECT_EQ(PortraitOpening(QRect(0, 30, 1366, 738)), QRect(486, 153, 393, 492));
  // A screen narrower than the photo needs: as wide as the screen.
  EXPECT_EQ(PortraitOpening(QRect(0, 0, 300, 900)).width(), 300);
}

TEST_F(FirstMinutes, WithMainWindowTheWindowOpensForAPortraitAndComesBackWhereItWasLeft) {
  Start("Main_Window=auto\n");
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(Form1->geometry(), PortraitOpening(area));
  EXPECT_GT(Form1->height(), 341);

  Form1->setGeometry(QRect(40, 50, 500, 420));
  QCoreApplication::processEvents();
  // The place is read back rather than assumed, since a window system may move a window; only the
  // size is insisted on.
  const QRect left = Form1->geometry();
  ASSERT_EQ(left.size(), QSize(500, 420));
  // The place is recorded during the close query, replacing "auto", so this must run before the
  // forms are destroyed and created again from the settings.
  ASSERT_TRUE(Form1->FormCloseQuery());
  EXPECT_TRUE(ReadSettings().contains("Main_Window="));
  EXPECT_FALSE(ReadSettings().contains("Main_Window=auto"));
  DestroyForms();
  CreateForms();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
  EXPECT_EQ(Form1->geometry(), left);
}

// The counterpart of the test before: without the key, the resized window's place must not be
// written either, so the next start again uses the designed 540 x 341.
TEST_F(FirstMinutes, WithoutMainWindowTheWindowOpensAsDesignedAndRecordsNothing) {
  Start();
  EXPECT_EQ(Form1->size(), QSize(540, 341));
  Form1->resize(600, 400);
  ASSERT_TRUE(Form1->FormCloseQuery());
  EXPECT_FALSE(ReadSettings().contains("Main_Window"));
}
