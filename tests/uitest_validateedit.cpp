// The whole-number edit, driven with key events and a real clipboard paste.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTest>
#include <climits>

#include "platform/widgets/ValidateEdit.h"

namespace kadrio {
namespace {

class ValidateEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    edit_.show();
    edit_.activateWindow();
    edit_.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit_));
  }
  // Sets the text and then the caret, or a selection when length > 0.
  void Prepare(const QString& text, int start, int length) {
    edit_.setText(text);
    if (length > 0)
      edit_.setSelection(start, length);
    else
      edit_.setCursorPosition(start);
  }
  // One key press carrying text, as a keyboard sends it.
  void Type(const QString& text) {
    const QChar c = text.at(0);
    Qt::Key key = Qt::Key_unknown;
    if (c >= u'0' && c <= u'9') key = static_cast<Qt::Key>(Qt::Key_0 + (c.unicode() - u'0'));
    if (c >= u'a' && c <= u'z') key = static_cast<Qt::Key>(Qt::Key_A + (c.unicode() - u'a'));
    if (c == u'-') key = Qt::Key_Minus;
    if (c == u'+') key = Qt::Key_Plus;
    if (c == u' ') key = Qt::Key_Space;
    if (c == u'.') key = Qt::Key_Period;
    QTest::sendKeyEvent(QTest::Click, &edit_, key, text, Qt::NoModifier);
  }
  TValidateEdit edit_;
};

TEST_F(ValidateEditTest, TypingRules) {
  const struct {
    const char* text;
    int start, length;  // caret, or selection when length > 0
    const char* typed;
    const char* expected;
  } cases[] = {
      {"", 0, 0, "5", "5"},
      {"12", 1, 0, "3", "132"},       // digits go anywhere
      {"-5", 0, 0, "3", "3-5"},       // even in front of a sign
      {"", 0, 0, "-", "-"},
      {"", 0, 0, "+", "+"},
      {"12", 0, 0, "-", "-12"},
      {"12", 1, 0, "-", "12"},        // a sign only at the first position
      {"12", 2, 0, "+", "12"},
      {"-12", 0, 0, "-", "-12"},      // the text already holds a sign
      {"-12", 0, 0, "+", "-12"},
      {"1-2", 0, 0, "+", "1-2"},      // any sign in the text counts
      {"-12", 0, 1, "+", "+12"},      // unless some text is selected
      {"-12", 0, 3, "-", "-"},
      {"-12", 0, 3, "7", "7"},
      {"12", 1, 1, "-", "12"},        // selected, but not at the first position
      {"12", 2, 0, "a", "12"},        // every other printable character is refused
      {"12", 2, 0, " ", "12"},
      {"12", 2, 0, ".", "12"},
      {"12", 2, 0, "e", "12"},
      {"12", 0, 2, "x", "12"},        // and leaves the selection alone
  };
  for (const auto& c : cases) {
    Prepare(c.text, c.start, c.length);
    Type(QString::fromUtf8(c.typed));
    EXPECT_EQ(edit_.text(), c.expected) << '"' << c.text << "\" + '" << c.typed << "' at " << c.start;
  }
  // Digits of other scripts are not the digits 0 to 9.
  Prepare("1", 1, 0);
  QTest::sendKeyEvent(QTest::Click, &edit_, Qt::Key_unknown, QString(QChar(0x0663)), Qt::NoModifier);
  EXPECT_EQ(edit_.text(), "1");
}

TEST_F(ValidateEditTest, ControlKeysPass) {
  Prepare("123", 3, 0);
  QTest::keyClick(&edit_, Qt::Key_Backspace);
  EXPECT_EQ(edit_.text(), "12");
  QTest::keyClick(&edit_, Qt::Key_Home);
  QTest::keyClick(&edit_, Qt::Key_Delete);
  EXPECT_EQ(edit_.text(), "2");
  QTest::keyClick(&edit_, Qt::Key_Minus);
  EXPECT_EQ(edit_.text(), "-2");
  QTest::keyClick(&edit_, Qt::Key_End);
  QTest::keyClick(&edit_, Qt::Key_Left);
  QTest::keyClick(&edit_, Qt::Key_9);
  EXPECT_EQ(edit_.text(), "-92");
  QTest::keyClick(&edit_, Qt::Key_A, Qt::ControlModifier);  // select all
  QTest::keyClick(&edit_, Qt::Key_4);
  EXPECT_EQ(edit_.text(), "4");
  QTest::keyClick(&edit_, Qt::Key_Z, Qt::ControlModifier);  // undo
  EXPECT_EQ(edit_.text(), "-92");
}

TEST_F(ValidateEditTest, PasteKeepsOnlyWhatCouldHaveBeenTyped) {
  const struct {
    const char* text;
    int start, length;
    const char* clipboard;
    const char* expected;
    int caret;
  } cases[] = {
      {"", 0, 0, "a-1b2 3", "-123", 4},   // the sign ends up first, so it stays
      {"", 0, 0, "12-34", "1234", 4},
      {"", 0, 0, "--5", "-5", 2},
      {"", 0, 0, "+-5", "+5", 2},
      {"", 0, 0, "1,234.56", "123456", 6},
      {"", 0, 0, "abc", "", 0},
      {"99", 1, 0, "-1x", "919", 2},      // caret stays after the pasted part
      {"-5", 0, 2, " 42 ", "42", 2},
      {"7", 0, 0, "-", "-7", 1},
      {"-7", 2, 0, "-8", "-78", 3},
  };
  QClipboard* clipboard = QGuiApplication::clipboard();
  for (const auto& c : cases) {
    Prepare(c.text, c.start, c.length);
    clipboard->setText(QString::fromUtf8(c.clipboard));
    ASSERT_EQ(clipboard->text(), QString::fromUtf8(c.clipboard));
    QTest::keyClick(&edit_, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit_.text(), c.expected) << "paste \"" << c.clipboard << "\" into \"" << c.text << '"';
    EXPECT_EQ(edit_.cursorPosition(), c.caret) << "paste \"" << c.clipboard << "\" into \"" << c.text << '"';
  }
  // The context menu's Paste calls the same slot from the menu's event; the
  // text is filtered when the event loop next runs.
  Prepare("", 0, 0);
  clipboard->setText(QStringLiteral("x1-2"));
  edit_.paste();
  QCoreApplication::processEvents();
  EXPECT_EQ(edit_.text(), "12");
  // Whoever listens to textChanged hears the filtered text last.
  QString lastHeard;
  QObject::connect(&edit_, &QLineEdit::textChanged, [&lastHeard](const QString& t) { lastHeard = t; });
  Prepare("", 0, 0);
  clipboard->setText(QStringLiteral("5a5"));
  QTest::keyClick(&edit_, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit_.text(), "55");
  EXPECT_EQ(lastHeard, "55");
}

// QApplication delivers a drop only from the platform's drag manager; this
// edit takes the event straight into its event handler instead.
struct DropTarget : TValidateEdit {
  using TValidateEdit::event;
};

TEST_F(ValidateEditTest, DropsAndInputMethodTextAreFilteredToo) {
  DropTarget target;
  target.show();
  QMimeData mime;
  mime.setText(QStringLiteral("a-1b2"));
  QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  target.event(&drop);
  EXPECT_EQ(target.text(), "-12");

  Prepare("7", 1, 0);
  QInputMethodEvent compose(QString(), {});
  compose.setCommitString(QStringLiteral("x8-9"));
  QApplication::sendEvent(&edit_, &compose);
  EXPECT_EQ(edit_.text(), "789");
}

TEST_F(ValidateEditTest, ValueRules) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"", 0},           {"-", 0},         {"+", 0},          {"0", 0},
      {"45", 45},        {"+7", 7},        {"-7", -7},        {"007", 7},
      {"2147483647", INT32_MAX},           {"2147483648", 0}, {"-2147483648", INT32_MIN},
      {"-2147483649", 0}, {"99999999999999999999", 0},        {"3-5", 0},
      {"12a", 0},
  };
  for (const auto& c : cases) {
    edit_.setText(c.text);
    EXPECT_EQ(edit_.Value(), c.value) << '"' << c.text << '"';
  }
  // Typed by hand too.
  edit_.clear();
  QTest::keyClicks(&edit_, "-");
  EXPECT_EQ(edit_.Value(), 0);
  QTest::keyClicks(&edit_, "35");
  EXPECT_EQ(edit_.Value(), -35);
}

TEST_F(ValidateEditTest, SetValueShowsDecimalRightAlignedInOneColour) {
  const QColor textColour = edit_.palette().color(QPalette::Text);
  const struct {
    int32_t value;
    const char* shown;
  } cases[] = {{35, "35"}, {0, "0"}, {-1, "-1"}, {INT32_MIN, "-2147483648"}, {INT32_MAX, "2147483647"}};
  for (const auto& c : cases) {
    edit_.SetValue(c.value);
    EXPECT_EQ(edit_.text(), c.shown);
    EXPECT_EQ(edit_.Value(), c.value);
    EXPECT_EQ(edit_.palette().color(QPalette::Text), textColour);
  }
  EXPECT_TRUE(edit_.alignment() & Qt::AlignRight);
}

TEST(ValidateEditRules, FilterTable) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"", ""}, {"-", "-"}, {"1-", "1"}, {"-1-", "-1"}, {"+1", "+1"}, {"a+b1", "+1"}, {"1 000", "1000"}};
  for (const auto& c : cases) EXPECT_EQ(TValidateEdit::Filter(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace kadrio
