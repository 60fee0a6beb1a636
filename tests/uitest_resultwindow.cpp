// The result window: hand-over of a capture, tiling, the status text, "Resize to view",
// the shortcut keys and closing.
#include "FormsFixture.h"

#include <QLabel>

#include "imaging/bitmapstuff.h"

using namespace kadrio;
using namespace kadrio::test;

namespace {

// Three bytes per pixel, the layout CellEquals needs for its byte offsets.
QImage Working(const QImage& img) { return img.convertToFormat(QImage::Format_BGR888); }

// Compares row by row and only cell.width() * 3 bytes of each, because QImage pads its scan lines
// to four bytes: a row 413 pixels wide holds 1239 picture bytes and one byte of padding. Both
// images must have three bytes per pixel and the cell must lie inside the sheet, as no bounds are
// checked.
bool CellEquals(const QImage& sheet, const QImage& cell, int left, int top) {
  for (int y = 0; y < cell.height(); ++y)
    if (memcmp(sheet.constScanLine(top + y) + left * 3, cell.constScanLine(y), cell.width() * 3) != 0) return false;
  return true;
}

}  // namespace

class ResultWindow : public FormsTest {
 protected:
  // No settings are written before the start, so these tests run on the default template: photos
  // 35 mm wide and 45 mm high, 4 across and 2 down.
  void SetUp() override {
    FormsTest::SetUp();
    StartProgram();
  }
  // The caption goes on the main window first, because the result window takes it over during the
  // hand-over. A failed ASSERT here leaves only this helper; the calling test goes on.
  void Capture(const QImage& picture) {
    Form1->setWindowTitle("45.0mm(1.8in)  35.0mm(1.4in) photo.jpg");
    Form2->TakeCapture(Working(picture));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form2));
  }
  static QString Status() { return Form2->StatusText->text(); }
};

TEST_F(ResultWindow, LayoutAndMenu) {
  EXPECT_EQ(Form2->size(), QSize(258, 263));
  EXPECT_EQ(Form2->Image1->geometry(), QRect(0, 0, 258, 240));
  EXPECT_EQ(Form2->StatusBar1->geometry(), QRect(0, 240, 258, 23));
  QStringList captions;
  // Separators become "-" so that the comparison also fixes where the menu's groups begin and end.
  for (QAction* a : Form2->PopupMenu1->actions()) captions << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(captions, (QStringList{"Resize to view", "Tile images", "Lighten image", "Darken image", "Contrast+",
                                   "Contrast-", "Sharpen image", "Plain background", "Auto light", "UNDO", "-", "Copy to clipboard", "Save as a JPEG",
                                   "Print", "-", "Photo check..."}));
  EXPECT_EQ(Form2->Copy1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
  EXPECT_EQ(Form2->Saveanimage1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_EQ(Form2->Print1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
}

TEST_F(ResultWindow, HandOverShowsThePictureWithTheMainCaption) {
  // An undo entry and a set Tiled flag are left behind on purpose, so that the checks below prove
  // the hand-over clears both. The picture's content does not matter.
  Form2->BL->Insert(QImage(2, 2, QImage::Format_BGR888), 0);
  Tiled = true;
  Capture(PatternPhoto(413, 531));
  EXPECT_TRUE(Form2->isVisible());
  EXPECT_EQ(Form2->Picture().size(), QSize(413, 531));
  EXPECT_EQ(Form2->BL->Count(), 0);
  EXPECT_FALSE(Tiled);
  EXPECT_EQ(Form2->windowTitle(), "45.0mm(1.8in)  35.0mm(1.4in) photo.jpg");
  // Shown reduced in the initial 258 x 240 view: the status gives the picture's own size.
  EXPECT_EQ(Status(), "   Image Size: 413 × 531 pixels");
}

TEST_F(ResultWindow, TilingMakesTheSheetAndItsCaption) {
  const QImage photo = Working(PatternPhoto(413, 531));
  Capture(photo);
  const QString status = Status();
  Form2->iletheimage1->trigger();
  const QImage& sheet = Form2->Picture();
  ASSERT_EQ(sheet.size(), QSize(1652, 1062));
  // Left edges are multiples of 413 and the second row starts at 531, so 4 x 413 = 1652 and 2 x
  // 531 = 1062 leave no gap between the photos.
  for (int x : {0, 413, 826, 1239})
    for (int y : {0, 531}) EXPECT_TRUE(CellEquals(sheet, photo, x, y)) << x << "," << y;
  EXPECT_TRUE(Tiled);
  // Height comes first: 2 x 45 = 90 mm, then 4 x 35 = 140 mm.
  EXPECT_EQ(Form2->windowTitle(), "90.0mm(3.5in) 140.0mm(5.5in)");
  EXPECT_EQ(static_cast<double>(Form2->SheetWidthMm), 140.0);
  EXPECT_EQ(Form2->BL->Count(), 1);  // the single photo, for UNDO
  EXPECT_NE(Status(), status);
  EXPECT_EQ(Status(), "   Image Size: 1652 × 1062 pixels");

  // Tiling a sheet repeats the whole sheet, 4 x 1652 by 2 x 1062, while the caption stays the same
  // because it comes from the template and not from the pixels.
  Form2->iletheimage1->trigger();
  EXPECT_EQ(Form2->Picture().size(), QSize(6608, 2124));
  EXPECT_EQ(Form2->windowTitle(), "90.0mm(3.5in) 140.0mm(5.5in)");
}

TEST_F(ResultWindow, TilingUsesTheTemplateAsItIsNow) {
  Capture(PatternPhoto(10, 20));
  Form1->Cols->SetValue(3);
  Form1->Rows->SetValue(1);
  Form2->iletheimage1->trigger();
  EXPECT_EQ(Form2->Picture().size(), QSize(30, 20));
  EXPECT_EQ(Form2->windowTitle(), "45.0mm(1.8in) 105.0mm(4.1in)");

  // Zero columns are not refused as negative ones are: the picture becomes null, yet the sheet
  // counts as tiled and its caption gives a width of 0.
  Form1->Cols->SetValue(0);
  Form2->iletheimage1->trigger();
  EXPECT_TRUE(Form2->Picture().isNull());
  EXPECT_TRUE(Tiled);
  EXPECT_EQ(Form2->windowTitle(), "45.0mm(1.8in) 0.0mm(0.0in)");
}

TEST_F(ResultWindow, OversizedOrNegativeSheetsAreRefusedAndNothingChanges) {
  Capture(PatternPhoto(413, 531));
  const QString caption = Form2->windowTitle();
  // One negative value in each direction, and a sheet that would be 200 x 413 = 82600 pixels wide.
  for (auto [cols, rows] : {std::pair{-1, 2}, std::pair{2, -3}, std::pair{200, 2}}) {
    // Emptied in each round, so that the count of one belongs to this round alone.
    dialogs->errors.clear();
    Form1->Cols->SetValue(cols);
    Form1->Rows->SetValue(rows);
    Form2->iletheimage1->trigger();
    EXPECT_EQ(dialogs->errors.size(), 1) << cols << "x" << rows;
    EXPECT_EQ(Form2->Picture().size(), QSize(413, 531));
    EXPECT_FALSE(Tiled);
    EXPECT_EQ(Form2->windowTitle(), caption);
  }
}

TEST_F(ResultWindow, StatusTextFollowsThePictureNotTheView) {
  Capture(PatternPhoto(150, 200));
  EXPECT_EQ(Status(), "   Image Size: 150 × 200 pixels");
  // A second capture into the shown window states its own size at once.
  Capture(PatternPhoto(413, 531));
  EXPECT_EQ(Status(), "   Image Size: 413 × 531 pixels");
  Form2->resize(300, 323);
  // Lets pending resize and layout events run before the status is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(Status(), "   Image Size: 413 × 531 pixels");
}

TEST_F(ResultWindow, ResizeToViewShrinksToTheDisplayedSize) {
  Capture(PatternPhoto(413, 531));
  // Made smaller than the photo it opened for: a 258 x 240 view, the status on two lines.
  Form2->resize(258, 240 + 2 * 23);
  Form2->Resize1->trigger();
  // The height decides: 240 / 531 of 413 is 186.7, cut down to 186.
  EXPECT_EQ(Form2->Picture().size(), QSize(186, 240));
  EXPECT_EQ(Form2->Picture().format(), QImage::Format_BGR888);
  EXPECT_EQ(Form2->BL->Count(), 1);  // the full picture, for UNDO
  EXPECT_EQ(Status(), "   Image Size: 186 × 240 pixels");

  Capture(PatternPhoto(150, 200));
  const QImage before = Form2->Picture().copy();
  Form2->Resize1->trigger();
  EXPECT_EQ(Form2->Picture().size(), QSize(150, 200));
}

TEST_F(ResultWindow, ShortcutKeysNeedCtrl) {
  Capture(PatternPhoto(20, 20));
  // A bare S must not reach the save dialog, which would have recorded its filter. Shift held with
  // Ctrl does not stop the shortcut.
  QTest::keyClick(Form2, Qt::Key_S);
  EXPECT_TRUE(dialogs->lastSaveFilter.isEmpty());
  QTest::keyClick(Form2, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(dialogs->lastSaveFilter, "JPEG Image (*.jpg *.jpeg)");
  EXPECT_EQ(dialogs->lastSaveSuffix, "jpg");
}

TEST_F(ResultWindow, ClosingEmptiesTheHistoryAndKeepsThePicture) {
  Capture(PatternPhoto(20, 20));
  // Leaves one undo step, so that the count of 0 after closing shows that closing emptied it.
  Form2->LIghtenimage1->trigger();
  ASSERT_EQ(Form2->BL->Count(), 1);
  Form2->close();
  EXPECT_FALSE(Form2->isVisible());
  EXPECT_EQ(Form2->BL->Count(), 0);
  EXPECT_EQ(Form2->Picture().size(), QSize(20, 20));
}
