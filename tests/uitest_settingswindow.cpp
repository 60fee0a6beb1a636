// The Settings window: opened from the main window's menu, it shows the [Data] values read,
// writes every key with the store's rules, refuses bad values before writing anything, and
// hands the saved values to the main window.
#include "FormsFixture.h"

#include "forms/HeadSuggestion.h"
#include "forms/Unit4.h"
#include "imaging/PaperSize.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

using namespace kadrio;
using namespace kadrio::test;

namespace {

// Has no Straighten key, and its [USA] section lets a test see that saving leaves the templates
// alone.
const QByteArray kFull =
    "[Data]\nJPEG_Quality=$5A\nNo_Frame=1\nImage_Size=600\nCapture_Source=1\nCapture_Dpi=300\n"
    "Paper_Size=A6\nPaper_Gap=3\nCut_Lines=1\nSuggest_Head=1\nSave_Country=USA\n"
    "[USA]\nFramWidth=51\nFramHeight=51\nMin=25\nMax=35\nCols=1\nRows=2\n";

// Types key by key instead of calling setText, so the field's own input filter applies: "x2y"
// leaves 2 in the gap field. An empty text just clears the field.
void Retype(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, text);
}

}  // namespace

class SettingsWindow : public FormsTest {
 protected:
  // Goes through the menu action as a user would, and waits until the window is exposed before the
  // test clicks or types in it.
  void Open() {
    Form1->Settings1->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form4));
  }
  // Reads the file afresh at each call, so it shows what was really written and not what the
  // window holds.
  DataSettings OnFile() const { return ReadDataSettings(TIniFile(SettingsFile())); }
};

TEST_F(SettingsWindow, TheLastMenuItemOpensItWithTheValuesRead) {
  // The file must be in place before StartProgram for the main window to start with these values.
  WriteSettings(kFull);
  StartProgram();
  EXPECT_FALSE(Form4->isVisible());
  Open();
  // The file has $5A, a hexadecimal value: 5 x 16 + 10 = 90.
  EXPECT_EQ(Form4->Quality->text(), "90");
  EXPECT_FALSE(Form4->Outline->isChecked());  // No_Frame=1: no outline on the photo
  EXPECT_EQ(Form4->Source->currentIndex(), 1);
  EXPECT_EQ(Form4->Dpi->text(), "300");
  EXPECT_EQ(Form4->SizePx->text(), "600");
  EXPECT_EQ(Form4->Paper->currentText(), "A6");
  EXPECT_EQ(Form4->Gap->text(), "3");
  EXPECT_TRUE(Form4->CutLines->isChecked());
  EXPECT_TRUE(Form4->SuggestHead->isChecked());
  EXPECT_EQ(Form4->FileName->text(), SettingsFile());
  EXPECT_TRUE(dialogs->errors.isEmpty());
  // Opened the first time centred on the main window (to the rounding of odd sizes).
  const QPoint offset = Form4->frameGeometry().center() - Form1->frameGeometry().center();
  EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
}

TEST_F(SettingsWindow, WithoutAFileItShowsTheDefaults) {
  StartProgram();
  Open();
  // A default-constructed DataSettings is the reference, so a changed default needs no change on
  // this line.
  EXPECT_EQ(Form4->Values(), DataSettings{});
  EXPECT_TRUE(Form4->Outline->isChecked());
  EXPECT_FALSE(Form4->SuggestHead->isChecked());
  EXPECT_EQ(Form4->Paper->currentText(), "");
}

TEST_F(SettingsWindow, SaveWritesEveryKeyAndTheMainWindowTakesThem) {
  WriteSettings(kFull);
  StartProgram();
  Open();
  Retype(Form4->Quality, "75");
  // The click lands near the left edge, on the check box itself; the default is the widget's
  // centre, which may lie beyond the label. The box is ticked by it, so No_Frame goes from 1 to 0.
  QTest::mouseClick(Form4->Outline, Qt::LeftButton, Qt::NoModifier, QPoint(4, Form4->Outline->height() / 2));
  Form4->Source->setFocus();
  // Moves the selection from index 1 to 0, the value then stored as Capture_Source.
  QTest::keyClick(Form4->Source, Qt::Key_Up);
  Retype(Form4->Dpi, "600");
  Retype(Form4->SizePx, "-1");
  Retype(Form4->Paper->lineEdit(), "100x150");
  Retype(Form4->Gap, "x2y");  // the field takes the digits only
  QTest::mouseClick(Form4->CutLines, Qt::LeftButton, Qt::NoModifier, QPoint(4, Form4->CutLines->height() / 2));
  // Checked before the click, so that the disabled state seen after saving is known to come from
  // the save.
  ASSERT_TRUE(Form1->Suggester->Enabled());
  QTest::mouseClick(Form4->SuggestHead, Qt::LeftButton, Qt::NoModifier, QPoint(4, Form4->SuggestHead->height() / 2));
  QTest::mouseClick(Form4->SaveButton, Qt::LeftButton);
  ASSERT_TRUE(dialogs->errors.isEmpty()) << dialogs->errors.join("\n").toStdString();

  // Starts from the defaults, so a field not set below, such as straighten, is expected to keep
  // its default.
  DataSettings expected;
  expected.jpegQuality = 75;
  expected.noFrame = false;
  expected.captureSource = 0;
  expected.captureDpi = 600;
  expected.imageSize = -1;
  expected.paperSize = QStringLiteral("100x150");
  expected.paperGap = 2;
  expected.cutLines = false;
  expected.suggestHead = 0;
  expected.saveCountry = QStringLiteral("USA");  // not this window's to change
  EXPECT_EQ(OnFile(), expected);
  // The raw text is checked as well, because reading it back would not show the order of the keys
  // or that the hexadecimal $5A gave way to a plain decimal.
  const QByteArray file = ReadSettings();
  EXPECT_TRUE(file.contains("JPEG_Quality=75\nNo_Frame=0\nImage_Size=-1\nCapture_Source=0\nCapture_Dpi=600\n"
                            "Paper_Size=100x150\nPaper_Gap=2\nCut_Lines=0\nSuggest_Head=0\nSave_Country=USA\n"))
      << file.toStdString();
  // The template section must come through the save byte for byte.
  EXPECT_TRUE(file.endsWith("[USA]\nFramWidth=51\nFramHeight=51\nMin=25\nMax=35\nCols=1\nRows=2\n"));

  // The main window has the new values as soon as Save is done, while the Settings window is still
  // open.
  EXPECT_EQ(Form1->JpegQuality, 75);
  EXPECT_FALSE(Form1->NoFrame);
  EXPECT_EQ(Form1->CaptureSource, 0);
  EXPECT_EQ(Form1->CaptureDpi, 600);
  EXPECT_EQ(Form1->ImageSize, -1);
  EXPECT_EQ(Form1->PaperSize, "100x150");
  EXPECT_EQ(Form1->PaperGap, 2);
  EXPECT_FALSE(Form1->CutLines);
  EXPECT_FALSE(Form1->Suggester->Enabled());

  // Opened again, it shows what was written.
  Form4->CloseButton->click();
  EXPECT_FALSE(Form4->isVisible());
  Open();
  EXPECT_EQ(Form4->Values(), expected);
}

// Straighten, which the photo check advises, is set here: the box shows the file's value, and
// Save writes it and hands it to the main window's next capture.
TEST_F(SettingsWindow, StraightenIsSetHere) {
  WriteSettings(kFull);  // no Straighten key: off
  StartProgram();
  Open();
  ASSERT_TRUE(Form4->Straighten->isVisible());
  EXPECT_FALSE(Form4->Straighten->isChecked());
  EXPECT_FALSE(Form1->Straighten);
  const QPoint box(4, Form4->Straighten->height() / 2);
  // The order matters: each click toggles the box, which starts unticked, so the first round must
  // expect it on and the second off.
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    QTest::mouseClick(Form4->Straighten, Qt::LeftButton, Qt::NoModifier, box);
    EXPECT_EQ(Form4->Straighten->isChecked(), on);
    QTest::mouseClick(Form4->SaveButton, Qt::LeftButton);
    ASSERT_TRUE(dialogs->errors.isEmpty()) << dialogs->errors.join("\n").toStdString();
    // Read with an empty default, so a missing key matches neither "1" nor "0" and fails the
    // check.
    EXPECT_EQ(TIniFile(SettingsFile()).ReadString(QStringLiteral("Data"), QStringLiteral("Straighten"), QString()),
              on ? QStringLiteral("1") : QStringLiteral("0"));
    EXPECT_EQ(OnFile().straighten, on);
    EXPECT_EQ(Form1->Straighten, on);
    // Opened again, the box shows what was written.
    Form4->CloseButton->click();
    Open();
    EXPECT_EQ(Form4->Straighten->isChecked(), on);
  }
}

TEST_F(SettingsWindow, TheShippedStraightenShowsChecked) {
  WriteSettings("[Data]\nStraighten=1\n");
  StartProgram();
  Open();
  EXPECT_TRUE(Form4->Straighten->isChecked());
  EXPECT_TRUE(Form1->Straighten);
}

// A refused value stops the save before anything is written; the message goes to the handler.
TEST_F(SettingsWindow, RefusedValuesWriteNothing) {
  WriteSettings(kFull);
  StartProgram();
  Open();
  // The field pointers belong to the open Settings window, so the table can only be built once the
  // program has started. The message is kept without the "Kadrio|" prefix that the recorded error
  // carries.
  struct Case {
    QLineEdit* field;
    const char* text;
    QString message;
  };
  // The numbers lie just outside their ranges, such as 21 for a gap of at most 20. A lone "-" can
  // be typed, since -1 is a valid image size, but it is not yet a number.
  const Case cases[] = {
      {Form4->Paper->lineEdit(), "axb", "Paper size (Paper_Size): " + PaperSizeRefusal(QStringLiteral("axb")) + "."},
      {Form4->Paper->lineEdit(), "5x5", "Paper size (Paper_Size): " + PaperSizeRefusal(QStringLiteral("5x5")) + "."},
      {Form4->Gap, "21", "Gap (Paper_Gap) must be from 0 to 20, not 21."},
      {Form4->Dpi, "2401", "Print resolution (Capture_Dpi) must be from 0 to 2400, not 2401."},
      {Form4->Quality, "", "Type a number for JPEG quality."},
      {Form4->Quality, "101", "JPEG quality (JPEG_Quality) must be from 1 to 100, not 101."},
      {Form4->Quality, "0", "JPEG quality (JPEG_Quality) must be from 1 to 100, not 0."},
      {Form4->SizePx, "-", "Type a number for Image size."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const QString before = c.field->text();
    Retype(c.field, QString::fromLatin1(c.text));
    dialogs->errors.clear();
    QTest::mouseClick(Form4->SaveButton, Qt::LeftButton);
    ASSERT_EQ(dialogs->errors.size(), 1);
    EXPECT_EQ(dialogs->errors[0], "Kadrio|" + c.message);
    // An exact comparison also catches a rewrite with equal values, since a save would turn $5A
    // into 90.
    EXPECT_EQ(ReadSettings(), kFull);
    EXPECT_EQ(Form1->CaptureDpi, 300);
    // The window stays open between cases, so a bad value left in one field could be refused again
    // in place of the next case's value.
    c.field->setText(before);
  }
}

TEST_F(SettingsWindow, AnUnwritableFileGivesUnableToWrite) {
  WriteSettings(kFull);
  StartProgram();
  Open();
  // Takes away the owner's right to write, which makes the save fail. This does not stop a process
  // running as root, so the test needs an ordinary user.
  QFile::setPermissions(SettingsFile(), QFile::ReadOwner);
  Retype(Form4->Quality, "50");
  QTest::mouseClick(Form4->SaveButton, Qt::LeftButton);
  // Given back before the checks, because a failing ASSERT would return at once and leave the file
  // read-only.
  QFile::setPermissions(SettingsFile(), QFile::ReadOwner | QFile::WriteOwner);
  ASSERT_EQ(dialogs->errors.size(), 1);
  EXPECT_EQ(dialogs->errors[0], "Kadrio|Unable to write to " + SettingsFile() + ".");
  EXPECT_EQ(ReadSettings(), kFull);
  // Still 90 and not the 50 typed: the main window takes new values only after the file has been
  // written.
  EXPECT_EQ(Form1->JpegQuality, 90);
}
