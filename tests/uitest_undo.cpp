// The result window's adjustments and UNDO, through its menu commands.
#include "FormsFixture.h"

#include "imaging/bitmapstuff.h"

using namespace kadrio;
using namespace kadrio::test;

namespace {

// Compares row by row, because a scan line may end in padding that memcmp must not see: a 2-pixel
// row holds 6 bytes of picture in an 8-byte line. The factor 3 fits 24-bit formats such as the
// BGR888 used here.
bool SamePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.format() != b.format()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 3) != 0) return false;
  return true;
}

}  // namespace

// Each test starts with the program running and the same 40 x 30 noise picture taken as the
// capture, so Pic() equals captured until a command changes it.
class Undo : public FormsTest {
 protected:
  QImage captured;
  void SetUp() override {
    FormsTest::SetUp();
    StartProgram();
    Form1->setWindowTitle("45.0mm(1.8in)  35.0mm(1.4in) photo.jpg");
    // Noise, so that every adjustment (sharpen included) changes something.
    captured = QImage(40, 30, QImage::Format_BGR888);
    uint32_t seed = 12345;
    for (int y = 0; y < captured.height(); ++y)
      for (int x = 0; x < captured.width() * 3; ++x) {
        // The fixed seed makes the same picture in every run. The top byte is taken because the
        // low bits of such a generator repeat after short cycles.
        seed = seed * 1103515245u + 12345u;
        captured.scanLine(y)[x] = static_cast<uchar>(seed >> 24);
      }
    Form2->TakeCapture(captured);
  }
  // This is a reference to the window's current picture, so a test that wants to compare with an
  // earlier state takes a copy() first.
  static const QImage& Pic() { return Form2->Picture(); }
};

TEST_F(Undo, LightenTwiceUndoTwice) {
  Form2->LIghtenimage1->trigger();
  const QImage once = Pic().copy();
  EXPECT_FALSE(SamePixels(once, captured));
  Form2->LIghtenimage1->trigger();
  EXPECT_EQ(Form2->BL->Count(), 2);
  Form2->UNDO1->trigger();
  EXPECT_TRUE(SamePixels(Pic(), once));
  Form2->UNDO1->trigger();
  EXPECT_TRUE(SamePixels(Pic(), captured));
  Form2->UNDO1->trigger();  // nothing left: nothing changes, nothing is reported
  EXPECT_TRUE(SamePixels(Pic(), captured));
  EXPECT_TRUE(dialogs->errors.isEmpty());
}

// Contrast clips: 250 goes up to 255 and then down to 243, seven below the start, so the opposite
// command cannot restore it and UNDO needs the stored picture. Byte 3 of row 1 belongs to the
// middle pixel.
TEST_F(Undo, ContrastUpThenDownIsNotTheOriginalButUndoIs) {
  QImage bright(3, 3, QImage::Format_BGR888);
  bright.fill(QColor(250, 250, 250));
  Form2->TakeCapture(bright);
  Form2->Contrast1->trigger();
  EXPECT_EQ(Pic().constScanLine(1)[3], 255);
  Form2->Contrast2->trigger();
  EXPECT_EQ(Pic().constScanLine(1)[3], 243);
  Form2->UNDO1->trigger();
  Form2->UNDO1->trigger();
  EXPECT_TRUE(SamePixels(Pic(), bright));
}

TEST_F(Undo, EachCommandRecordsOneSnapshotOfThePictureBefore) {
  QAction* commands[] = {Form2->LIghtenimage1, Form2->Darkenimage1, Form2->Contrast1, Form2->Contrast2,
                         Form2->Sharpenimage1};
  for (QAction* command : commands) {
    const QImage before = Pic().copy();
    command->trigger();
    EXPECT_FALSE(SamePixels(Pic(), before)) << command->text().toStdString();
    Form2->UNDO1->trigger();
    EXPECT_TRUE(SamePixels(Pic(), before)) << command->text().toStdString();
    // An empty history after one UNDO shows that the command recorded exactly one snapshot, and it
    // lets the next command start from the same state.
    EXPECT_EQ(Form2->BL->Count(), 0);
  }
}

TEST_F(Undo, DarkenOnASheetUndoesToTheSheet) {
  Form2->iletheimage1->trigger();
  const QImage sheet = Pic().copy();
  Form2->Darkenimage1->trigger();
  Form2->UNDO1->trigger();
  EXPECT_TRUE(SamePixels(Pic(), sheet));
}

TEST_F(Undo, UndoAcrossATilingBringsBackThePhotoWithItsStateAndCaption) {
  const QString photoCaption = Form2->windowTitle();
  Form2->LIghtenimage1->trigger();
  const QImage lightened = Pic().copy();
  Form2->iletheimage1->trigger();
  const QString sheetCaption = Form2->windowTitle();
  // If both captions were equal, the caption checks below would pass without proving that UNDO
  // restores anything.
  ASSERT_NE(sheetCaption, photoCaption);
  Form2->Darkenimage1->trigger();  // recorded on the sheet
  Form2->UNDO1->trigger();
  EXPECT_TRUE(Tiled);
  EXPECT_EQ(Form2->State.kind, PictureKind::Sheet);
  EXPECT_EQ(Form2->windowTitle(), sheetCaption);
  Form2->UNDO1->trigger();  // back past the tiling: the single photo again, as it was tiled
  EXPECT_TRUE(SamePixels(Pic(), lightened));
  EXPECT_FALSE(Tiled);
  EXPECT_EQ(Form2->State.kind, PictureKind::SinglePhoto);
  EXPECT_EQ(Form2->windowTitle(), photoCaption);
  Form2->UNDO1->trigger();  // and before the lightening
  EXPECT_TRUE(SamePixels(Pic(), captured));
  EXPECT_EQ(Form2->State.kind, PictureKind::SinglePhoto);
  EXPECT_EQ(Form2->windowTitle(), photoCaption);
}

TEST_F(Undo, AHistoryChangedFromOutsideKeepsTheState) {
  Form2->LIghtenimage1->trigger();
  Form2->iletheimage1->trigger();
  // Index 0 is the entry UNDO takes next. The history now holds three snapshots, so two remain
  // after it.
  Form2->BL->Insert(captured, 0);  // a snapshot without a record
  Form2->UNDO1->trigger();
  EXPECT_TRUE(SamePixels(Pic(), captured));
  EXPECT_TRUE(Tiled);  // nothing known about it: the state stays
  EXPECT_EQ(Form2->BL->Count(), 2);  // the photo before the tiling and before the lightening
}

TEST_F(Undo, ResizeToViewIsUndoneToTheFullPicture) {
  // A 20 x 15 view (so narrow a window has the status on two lines): the 40 x 30 picture is shown halved.
  Form2->resize(20, 15 + 2 * 23);
  // Lets pending resize and layout events run, so that the command works with the new view size.
  QCoreApplication::processEvents();
  Form2->Resize1->trigger();
  ASSERT_EQ(Pic().size(), QSize(20, 15));
  ASSERT_NE(Pic().size(), captured.size());
  EXPECT_EQ(Form2->BL->Count(), 1);
  Form2->UNDO1->trigger();
  EXPECT_TRUE(SamePixels(Pic(), captured));
  EXPECT_EQ(Form2->BL->Count(), 0);
}

// Two adjustments are needed: after only one, a leftover snapshot would be the captured picture
// itself and the check would pass with the history still full. Here the newest leftover would be
// the lightened picture.
TEST_F(Undo, ANewCaptureEmptiesTheHistory) {
  Form2->LIghtenimage1->trigger();
  Form2->Darkenimage1->trigger();
  Form2->TakeCapture(captured);
  Form2->UNDO1->trigger();
  EXPECT_TRUE(SamePixels(Pic(), captured));
}

// The snapshot is recorded even though sharpening is refused, so the UNDO that follows brings back
// an identical picture and merely empties the history.
TEST_F(Undo, SharpenOnTwoByTwoIsRefusedAndUsesUpOneUndo) {
  QImage tiny(2, 2, QImage::Format_BGR888);
  tiny.fill(QColor(10, 200, 30));
  Form2->TakeCapture(tiny);
  Form2->Sharpenimage1->trigger();
  // Stops the test when there is no message, since the next line reads element 0.
  ASSERT_EQ(dialogs->errors.size(), 1);
  EXPECT_EQ(dialogs->errors[0], "Kadrio|Bitmap must be at least 3x3.");
  EXPECT_TRUE(SamePixels(Pic(), tiny));
  EXPECT_EQ(Form2->BL->Count(), 1);
  Form2->UNDO1->trigger();
  EXPECT_TRUE(SamePixels(Pic(), tiny));
  EXPECT_EQ(Form2->BL->Count(), 0);
}
