// The keys of both windows: the main keyboard's + and - and Ctrl + wheel for the head size,
// Ctrl+O, F1, the result window's Ctrl+Z, and the letters pressed with a non-Latin layout.
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWheelEvent>

#include "FormsFixture.h"
#include "imaging/bitmapstuff.h"
#include "platform/widgets/KeyCodes.h"

using namespace kadrio;
using namespace kadrio::test;

namespace {

// A key as a Russian layout delivers it: the Cyrillic letter, the native scan code of the
// physical key (the X11 keycode), Ctrl held.
QKeyEvent CyrillicKey(int unicode, quint32 scanCode, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
  return QKeyEvent(QEvent::KeyPress, unicode, mods, scanCode, /*nativeVirtualKey*/ 0x6c0 + (unicode & 0x3f), 0,
                   QString(QChar(unicode).toLower()));
}

void Send(QWidget* w, QKeyEvent event) { QCoreApplication::sendEvent(w, &event); }

void Wheel(QWidget* w, int delta, Qt::KeyboardModifiers mods) {
  const QPointF at(100, 100);
  QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase,
                    false);
  QCoreApplication::sendEvent(w, &event);
}

}  // namespace

TEST(VirtualKeyOf, MatchesThePhysicalKeyWhateverTheLayout) {
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    quint32 scanCode;
    uint16_t expected;
  };
  const Case cases[] = {
      {"Latin R", Qt::Key_R, Qt::ControlModifier, 27, VK_R},
      {"Latin O", Qt::Key_O, Qt::ControlModifier, 32, VK_O},
      {"Latin Z", Qt::Key_Z, Qt::ControlModifier, 52, VK_Z},
      {"Cyrillic KA on R", 0x41A, Qt::ControlModifier, 27, VK_R},
      {"Cyrillic ES on C", 0x421, Qt::ControlModifier, 54, VK_C},
      {"Cyrillic YERU on S", 0x42B, Qt::ControlModifier, 39, VK_S},
      {"Cyrillic ZE on P", 0x417, Qt::ControlModifier, 33, VK_P},
      {"Cyrillic SHCHA on O", 0x429, Qt::ControlModifier, 32, VK_O},
      {"Cyrillic YA on Z", 0x42F, Qt::ControlModifier, 52, VK_Z},
      {"Cyrillic on another key", 0x424, Qt::ControlModifier, 38, 0},
      // A Latin layout that puts another letter on R's place (Dvorak's P): the letter counts.
      {"Dvorak P on R's place", Qt::Key_P, Qt::ControlModifier, 27, VK_P},
      {"main =", Qt::Key_Equal, Qt::ControlModifier, 21, VK_OEM_PLUS},
      {"main + (Shift =)", Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 21, VK_OEM_PLUS},
      {"main -", Qt::Key_Minus, Qt::ControlModifier, 20, VK_OEM_MINUS},
      {"keypad +", Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 86, VK_ADD},
      {"keypad -", Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, 82, VK_SUBTRACT},
      {"F1", Qt::Key_F1, Qt::NoModifier, 67, VK_F1},
      {"a letter the program ignores", Qt::Key_Q, Qt::ControlModifier, 24, 0},
      {"no scan code", 0x41A, Qt::ControlModifier, 0, 0},
  };
  for (const Case& c : cases) {
    const QKeyEvent e(QEvent::KeyPress, c.key, c.mods, c.scanCode, 0, 0);
    EXPECT_EQ(VirtualKeyOf(e), c.expected) << c.name;
  }
}

class Keys : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    StartProgram();
    Form1->resize(540, 341);
  }
  static void MarkExample() {
    ShowPhoto(PatternPhoto(500, 330));
    Drag(Form1->Image1, QPoint(200, 100), QPoint(200, 400));
  }
};

TEST_F(Keys, MainKeyboardPlusMinusAndCtrlWheelStepTheHeadSize) {
  MarkExample();
  ASSERT_EQ(Form1->SizeVal->Value(), 29);
  CtrlKey(Form1, Qt::Key_Equal);
  EXPECT_EQ(Form1->SizeVal->Value(), 30);
  CtrlKey(Form1, Qt::Key_Plus, Qt::ShiftModifier);
  EXPECT_EQ(Form1->SizeVal->Value(), 31);
  CtrlKey(Form1, Qt::Key_Minus);
  EXPECT_EQ(Form1->SizeVal->Value(), 30);
  const QRect atThirty = Form1->Shape2->geometry();
  // Without Ctrl the keys do nothing.
  QTest::keyClick(Form1, Qt::Key_Equal);
  EXPECT_EQ(Form1->SizeVal->Value(), 30);

  // The wheel over the photo: one step a notch, finer wheels add up to a notch.
  Wheel(Form1->Image1, 120, Qt::ControlModifier);
  EXPECT_EQ(Form1->SizeVal->Value(), 31);
  Wheel(Form1->Image1, -240, Qt::ControlModifier);
  EXPECT_EQ(Form1->SizeVal->Value(), 29);
  Wheel(Form1->Image1, 60, Qt::ControlModifier);
  EXPECT_EQ(Form1->SizeVal->Value(), 29);
  Wheel(Form1->Image1, 60, Qt::ControlModifier);
  EXPECT_EQ(Form1->SizeVal->Value(), 30);
  EXPECT_EQ(Form1->Shape2->geometry(), atThirty);  // the same frame as the keys lay
  Wheel(Form1->Image1, 120, Qt::NoModifier);
  EXPECT_EQ(Form1->SizeVal->Value(), 30);
  // Cyrillic layout: the key left of Backspace's neighbour still steps (scan codes 21 and 20).
  Send(Form1, QKeyEvent(QEvent::KeyPress, 0, Qt::ControlModifier, 21, 0, 0));
  EXPECT_EQ(Form1->SizeVal->Value(), 31);
}

TEST_F(Keys, CtrlOLoadsAndF1TogglesAbout) {
  dialogs->openAnswers.push_back(DataPath(QStringLiteral("basn3p04.png")));
  ASSERT_FALSE(Form1->PhotoLoaded());
  CtrlKey(Form1, Qt::Key_O);
  EXPECT_TRUE(Form1->PhotoLoaded());
  EXPECT_EQ(Form1->ImageFileName, QStringLiteral("basn3p04.png"));
  EXPECT_FALSE(dialogs->lastOpenFilter.isEmpty());

  EXPECT_FALSE(Form1->Image2->isVisible());  // hidden by the load
  QTest::keyClick(Form1, Qt::Key_F1);
  EXPECT_TRUE(Form1->Image2->isVisible());
  QTest::keyClick(Form1, Qt::Key_F1);
  EXPECT_FALSE(Form1->Image2->isVisible());
}

TEST_F(Keys, CtrlZUndoesInTheResultWindow) {
  MarkExample();
  QTest::keyClick(Form1, Qt::Key_R, Qt::ControlModifier);
  const QImage captured = Form2->Picture().copy();
  Form2->LIghtenimage1->trigger();
  ASSERT_NE(Form2->Picture(), captured);
  CtrlKey(Form2, Qt::Key_Z);
  EXPECT_EQ(Form2->Picture(), captured);
  EXPECT_EQ(Form2->UNDO1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
}

TEST_F(Keys, LettersWorkWithACyrillicLayout) {
  MarkExample();
  Form1->NoFrame = true;
  ASSERT_FALSE(Form2->isVisible());
  Send(Form1, CyrillicKey(0x41A, 27));  // К on R's key
  ASSERT_TRUE(Form2->isVisible());
  EXPECT_EQ(Form2->Picture().size(), Form1->Shape2->size());

  // Ctrl+С (C's key) copies, Ctrl+Я (Z's key) undoes, Ctrl+Ы (S's key) opens the Save dialog.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  Send(Form2, CyrillicKey(0x421, 54));
  EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(kWorkingFormat), Form2->Picture());
  const QImage captured = Form2->Picture().copy();
  Form2->Darkenimage1->trigger();
  Send(Form2, CyrillicKey(0x42F, 52));
  EXPECT_EQ(Form2->Picture(), captured);
  dialogs->lastSaveSuffix.clear();
  Send(Form2, CyrillicKey(0x42B, 39));
  EXPECT_EQ(dialogs->lastSaveSuffix, QStringLiteral("jpg"));  // asked, cancelled

  // Ctrl+Щ (O's key) in the main window opens the load dialog.
  dialogs->lastOpenFilter.clear();
  Send(Form1, CyrillicKey(0x429, 32));
  EXPECT_FALSE(dialogs->lastOpenFilter.isEmpty());
  // Without Ctrl a Cyrillic letter does nothing.
  Send(Form1, CyrillicKey(0x41A, 27, Qt::NoModifier));
  EXPECT_TRUE(dialogs->errors.isEmpty());
}
