// The windows for the keyboard, screen readers and scaled screens: the result window's menu
// from the Menu key and Shift+F10 with its shortcuts shown, a name for every field, and the
// views drawn in the screen's device pixels.
#include "FormsFixture.h"

#include <QAccessible>
#include <QFormLayout>
#include <QLabel>
#include <QPainter>
#include <cmath>

#include "forms/Unit4.h"
#include "imaging/bitmapstuff.h"

using namespace kadrio;
using namespace kadrio::test;

namespace {

QImage Working(const QImage& img) { return img.convertToFormat(kWorkingFormat); }

// What a screen reader is told a widget is called.
QString AccessibleName(QWidget* w) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
  return a ? a->text(QAccessible::Name) : QString();
}

}  // namespace

class Access : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    WriteSettings("[Data]\nSave_Country=UK\n[UK]\nFramWidth=35\nFramHeight=45\nMin=29\nMax=34\nCols=2\nRows=1\n");
    StartProgram();
  }
  static void ShowResult(const QImage& picture) {
    Form2->TakeCapture(Working(picture));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form2));
  }
};

TEST_F(Access, TheResultMenuOpensFromTheKeyboard) {
  ShowResult(PatternPhoto(413, 531));
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  for (const Case& c : {Case{"Menu key", Qt::Key_Menu, Qt::NoModifier}, Case{"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}}) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(Form2->PopupMenu1->isVisible());
    QTest::keyClick(Form2, c.key, c.modifiers);
    ASSERT_TRUE(QTest::qWaitFor([] { return Form2->PopupMenu1->isVisible(); }, 2000));
    EXPECT_EQ(Form2->PopupMenu1->activeAction(), Form2->Resize1);  // ready for the arrow keys
    EXPECT_TRUE(Form2->Image1->rect().contains(Form2->Image1->mapFromGlobal(Form2->PopupMenu1->pos())));
    Form2->PopupMenu1->close();
    ASSERT_TRUE(QTest::qWaitFor([] { return !Form2->PopupMenu1->isVisible(); }, 2000));
  }
  QTest::keyClick(Form2, Qt::Key_F10);  // F10 alone opens nothing
  QTest::qWait(20);
  EXPECT_FALSE(Form2->PopupMenu1->isVisible());
}

TEST_F(Access, TheResultMenusShortcutsAreShownAndWork) {
  const QImage photo = Working(PatternPhoto(600, 750));
  ShowResult(photo);
  // The window fits the photo; made smaller, as a user may, Resize to view changes the photo.
  const auto capture = [&] {
    Form2->TakeCapture(photo);
    Form2->resize(258, 263);
  };
  struct Case {
    QAction* action;
    QKeySequence keys;
  };
  const std::vector<Case> cases = {
      {Form2->LIghtenimage1, QKeySequence(Qt::CTRL | Qt::Key_L)},
      {Form2->Darkenimage1, QKeySequence(Qt::CTRL | Qt::Key_D)},
      {Form2->Contrast1, QKeySequence(Qt::CTRL | Qt::Key_Up)},
      {Form2->Contrast2, QKeySequence(Qt::CTRL | Qt::Key_Down)},
      {Form2->Sharpenimage1, QKeySequence(Qt::CTRL | Qt::Key_H)},
      {Form2->iletheimage1, QKeySequence(Qt::CTRL | Qt::Key_T)},
      {Form2->Resize1, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action->text().toStdString());
    EXPECT_EQ(c.action->shortcut(), c.keys);
    EXPECT_TRUE(c.action->isShortcutVisibleInContextMenu());
    // The key does what the menu item does.
    capture();
    QTest::keyClick(Form2, c.keys[0].key(), c.keys[0].keyboardModifiers());
    const QImage byKey = Form2->Picture();
    EXPECT_NE(byKey, photo);
    capture();
    c.action->trigger();
    EXPECT_EQ(Form2->Picture(), byKey);
  }
  // Ctrl+R alone, which captures in the main window, leaves the result as it is.
  Form2->TakeCapture(photo);
  QTest::keyClick(Form2, Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(Form2->Picture(), photo);
}

TEST_F(Access, EveryFieldOfTheSettingsWindowHasItsOwnName) {
  Form1->Settings1->trigger();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form4));
  const std::vector<std::pair<QWidget*, QString>> fields = {
      {Form4->Quality, "JPEG quality, 1 to 100"},
      {Form4->Outline, "Draw the frame's outline on the photo"},
      {Form4->Source, "Capture from"},
      {Form4->Dpi, "Print resolution in dpi, 0: use the image size"},
      {Form4->SizePx, "Image size in pixels, longer side, 0 or -1: as captured"},
      {Form4->Paper, "Paper size, empty: tile without paper"},
      {Form4->Paper->lineEdit(), "Paper size, empty: tile without paper"},
      {Form4->Gap, "Gap in mm between the photos"},
      {Form4->CutLines, "Cut lines along the gaps"},
      {Form4->SuggestHead, "Suggest the head's marking after loading a photo"},
      {Form4->Straighten, "Straighten a leaning head (capturing from the photo's own pixels)"},
      {Form4->FileName, "Settings file"},
  };
  for (const auto& [field, name] : fields) {
    EXPECT_EQ(field->accessibleName().isEmpty() ? AccessibleName(field) : field->accessibleName(), name)
        << name.toStdString();
    // A screen reader reads a drop-down by its value and its label; every other field by its name.
    if (!qobject_cast<QComboBox*>(field)) {
      EXPECT_EQ(AccessibleName(field), name) << name.toStdString();
    }
  }
  // Each label leads to its field (Alt+letter and screen readers follow the buddy).
  int linked = 0;
  for (QLabel* label : Form4->findChildren<QLabel*>())
    if (label->buddy()) {
      ++linked;
      EXPECT_TRUE(label->buddy()->focusPolicy() != Qt::NoFocus) << label->text().toStdString();
    }
  EXPECT_EQ(linked, 7);
}

TEST_F(Access, TheResultViewIsNamedAndDrawnInDevicePixels) {
  EXPECT_EQ(AccessibleName(Form2->Image1), "Result picture");
  // A sheet larger than the view: reduced on screen.
  const QImage sheet = Working(PatternPhoto(1200, 900));
  ShowResult(sheet);
  Form2->resize(258, 263);
  const TRect shown = Form2->Image1->DisplayedRect();
  ASSERT_LT(shown.Width(), sheet.width());
  for (const qreal ratio : {1.0, 2.0}) {
    SCOPED_TRACE(ratio);
    // Drawn as a screen of this ratio draws it: into a surface of as many device pixels.
    QImage surface(Form2->Image1->size() * ratio, QImage::Format_RGB32);
    surface.setDevicePixelRatio(ratio);
    surface.fill(Qt::black);
    Form2->Image1->render(&surface);
    const QSize device = TImageRect::DeviceSizeOf(shown, ratio);
    ASSERT_EQ(Form2->Image1->DrawnPicture().size(), device);
    // Every device pixel is the picture's own reduction, not a logical pixel doubled.
    const QImage expected = sheet.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_RGB32);
    const QPoint at(static_cast<int>(std::lround(shown.Left * ratio)), static_cast<int>(std::lround(shown.Top * ratio)));
    const QImage drawn = surface.copy(QRect(at, device));
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(Form2->Picture(), sheet);  // the picture itself is unchanged
  }
}

TEST_F(Access, EveryFieldOfTheTemplatesWindowAndThePhotoViewHasItsOwnName) {
  EXPECT_EQ(AccessibleName(Form1->Image1), "Photo");
  const std::vector<std::pair<QWidget*, QString>> fields = {
      {Form1->W, "Width, mm"},
      {Form1->H, "Height, mm"},
      {Form1->Min, "Min Size of the head, mm"},
      {Form1->Max, "Max Size of the head, mm"},
      {Form1->Cols, "Print Cols"},
      {Form1->Rows, "Print Rows"},
      {Form1->Online.pixels, "Pixels for online forms"},
      {Form1->Online.maxKb, "Max KB, the largest file in kB of 1000 bytes"},
      {Form1->Additional, "Note"},
  };
  for (const auto& [field, name] : fields) EXPECT_EQ(AccessibleName(field), name) << name.toStdString();
  // The name list is read by its value and its own name.
  EXPECT_EQ(Form1->Country->accessibleName(), "Template name");
  if (Form1->Country->lineEdit()) {
    EXPECT_EQ(AccessibleName(Form1->Country->lineEdit()), "Template name");
  }
}
