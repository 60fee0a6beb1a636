// The template panel: the Settings file's load, selection by list and by typing,
// Save, Delete and the record of the current template at close.
#include "FormsFixture.h"

#include <QLineEdit>

using namespace kadrio;
using namespace kadrio::test;

namespace {

// The UK numbers equal the program's defaults, so only the USA numbers can show that a template
// was loaded. There is no [Data] section: with this file the program starts on UK.
const QByteArray kUkUsa =
    "[UK]\nFramWidth=35\nFramHeight=45\nMin=29\nMax=34\nCols=4\nRows=2\nAdditional=United Kingdom\n"
    "[USA]\nFramWidth=51\nFramHeight=51\nMin=25\nMax=35\nCols=1\nRows=2\nAdditional=United States\n";

struct Fields {
  // The order matters: brace lists such as {51, 51, 25, 35, 1, 2} fill the members in this
  // sequence.
  int w, h, min, max, cols, rows;
};

Fields Shown() {
  return {Form1->W->Value(), Form1->H->Value(), Form1->Min->Value(),
          Form1->Max->Value(), Form1->Cols->Value(), Form1->Rows->Value()};
}

// Compares one member at a time, so a failure names the field that differs.
void ExpectFields(const Fields& f) {
  const Fields s = Shown();
  EXPECT_EQ(s.w, f.w);
  EXPECT_EQ(s.h, f.h);
  EXPECT_EQ(s.min, f.min);
  EXPECT_EQ(s.max, f.max);
  EXPECT_EQ(s.cols, f.cols);
  EXPECT_EQ(s.rows, f.rows);
}

// Returns the entries of the list only; a name that is merely typed in the edit field is not among
// them.
QStringList ListedNames() {
  QStringList names;
  for (int i = 0; i < Form1->Country->count(); ++i) names << Form1->Country->itemText(i);
  return names;
}

}  // namespace

class Templates : public FormsTest {
 protected:
  // Starts the program again on the same Settings file. The main window is not closed first, so
  // anything written at close is missing unless the test closed it itself.
  void Restart() {
    DestroyForms();
    StartProgram();
  }
  // With the old text selected, the first key replaces it. Completion runs after every key, so a
  // text that begins like a listed name loads that template; tests that must avoid this use
  // setEditText.
  void TypeName(const QString& text) {
    QLineEdit* edit = Form1->Country->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
};

TEST_F(Templates, WithoutASettingsFileTheDefaultsShow) {
  StartProgram();
  EXPECT_EQ(Form1->Country->count(), 0);
  EXPECT_EQ(Form1->Country->currentText(), "UK");
  ExpectFields({35, 45, 29, 34, 4, 2});
  EXPECT_TRUE(Form1->Additional->toPlainText().isEmpty());
  EXPECT_EQ(Form1->JpegQuality, 80);
  EXPECT_FALSE(Form1->NoFrame);
  EXPECT_EQ(Form1->ImageSize, -1);
  EXPECT_EQ(CurrentTemplate, "UK");
  // Closing records just the current template's name; the other settings, still at their defaults,
  // are not written.
  Form1->close();
  EXPECT_EQ(ReadSettings().trimmed(), QByteArray("[Data]\nSave_Country=UK"));
}

TEST_F(Templates, GlobalSettingsAreReadAtStart) {
  // $50 is hexadecimal for 80, and any number other than 0 turns No_Frame on, here 2.
  WriteSettings("[Data]\nJPEG_Quality=$50\nNo_Frame=2\nImage_Size=413\n");
  StartProgram();
  EXPECT_EQ(Form1->JpegQuality, 80);
  EXPECT_TRUE(Form1->NoFrame);
  EXPECT_EQ(Form1->ImageSize, 413);
}

TEST_F(Templates, SavedTemplateIsSelectedIgnoringLetterCase) {
  // The settings section spelt in small letters, between two templates.
  WriteSettings("[UK]\nFramWidth=35\n[data]\nSave_Country=usa\n[USA]\nFramWidth=51\nFramHeight=51\nMin=25\n"
                "Max=35\nCols=1\nRows=2\nAdditional=United States\n");
  StartProgram();
  // "Data" in any letter case is never offered.
  EXPECT_EQ(ListedNames(), (QStringList{"UK", "USA"}));
  // "usa" finds the second entry, which is then shown in the spelling of its section.
  EXPECT_EQ(Form1->Country->currentIndex(), 1);
  EXPECT_EQ(Form1->Country->currentText(), "USA");
  ExpectFields({51, 51, 25, 35, 1, 2});
  EXPECT_EQ(Form1->Additional->toPlainText(), "United States");
}

TEST_F(Templates, AMissingSavedTemplateGivesTheDefaults) {
  WriteSettings("[Data]\nSave_Country=Gone\n" + kUkUsa);
  StartProgram();
  EXPECT_EQ(Form1->Country->currentIndex(), -1);
  EXPECT_EQ(Form1->Country->currentText(), "UK");
  ExpectFields({35, 45, 29, 34, 4, 2});
  // The name from the file stays current although the panel shows UK with the default numbers.
  EXPECT_EQ(CurrentTemplate, "Gone");
}

TEST_F(Templates, TypingCompletesAndLoads) {
  WriteSettings(kUkUsa);
  StartProgram();
  // UK was loaded at the start, so the selection and the text are cleared and the width is set to
  // 1. Only a real load can bring back 35.
  Form1->Country->setCurrentIndex(-1);
  Form1->Country->setEditText(QString());
  Form1->W->SetValue(1);
  QLineEdit* edit = Form1->Country->lineEdit();
  // "U" matches UK first, and the added "K" is left selected. The next key therefore replaces it:
  // "US" now matches USA, with the "A" selected.
  QTest::keyClicks(edit, "U");
  EXPECT_EQ(Form1->Country->currentIndex(), 0);
  EXPECT_EQ(edit->text(), "UK");
  EXPECT_EQ(edit->selectedText(), "K");
  EXPECT_EQ(Form1->W->Value(), 35);
  EXPECT_EQ(CurrentTemplate, "UK");
  QTest::keyClicks(edit, "S");
  EXPECT_EQ(Form1->Country->currentIndex(), 1);
  EXPECT_EQ(edit->text(), "USA");
  EXPECT_EQ(edit->selectedText(), "A");
  ExpectFields({51, 51, 25, 35, 1, 2});
  EXPECT_EQ(CurrentTemplate, "USA");
}

TEST_F(Templates, SelectingFromTheListLoadsTheTemplate) {
  WriteSettings(kUkUsa);
  StartProgram();
  Form1->Country->setCurrentIndex(0);
  Form1->Country->setFocus();
  // A step with the arrow key must load the template just as typing its name does.
  QTest::keyClick(Form1->Country, Qt::Key_Down);
  EXPECT_EQ(Form1->Country->currentIndex(), 1);
  ExpectFields({51, 51, 25, 35, 1, 2});
  EXPECT_EQ(CurrentTemplate, "USA");
}

TEST_F(Templates, SaveUnderANewNameAppendsTheSection) {
  WriteSettings(kUkUsa);
  StartProgram();
  TypeName("Canada");  // no entry begins with it: nothing is loaded
  EXPECT_EQ(Form1->Country->currentText(), "Canada");
  Form1->W->SetValue(50);
  Form1->H->SetValue(70);
  Form1->Rows->setText("-");  // a lone sign counts as 0
  Form1->Additional->setPlainText("line one\nline two");
  Form1->Button4->click();
  EXPECT_EQ(CurrentTemplate, "Canada");
  EXPECT_EQ(ListedNames(), (QStringList{"Canada", "UK", "USA"}));  // the list is sorted by name
  // Canada is now entry 0 of the list, but saving does not select it: the name remains as edit
  // text.
  EXPECT_EQ(Form1->Country->currentIndex(), -1);
  EXPECT_EQ(Form1->Country->currentText(), "Canada");
  const QByteArray file = ReadSettings();
  EXPECT_TRUE(file.endsWith("[Canada]\nFramWidth=50\nFramHeight=70\nMin=29\nMax=34\nCols=4\nRows=0\n"
                            "Additional=line one\\nline two\n"))
      << file.toStdString();
  // The note reads back as typed after a restart, and the saved name is current.
  Restart();
  EXPECT_EQ(Form1->Country->currentText(), "UK");  // Save_Country was not written: no close yet
  Form1->Country->setCurrentIndex(-1);
  // "C" is completed to Canada, which loads the saved section into the fields.
  TypeName("C");
  EXPECT_EQ(Form1->Additional->toPlainText(), "line one\nline two");
}

TEST_F(Templates, ANoteReadsBackExactlyAsTyped) {
  WriteSettings(kUkUsa);
  StartProgram();
  // The limit of 2047 counts characters as typed, not as stored. The last note has 2000 + 47 =
  // 2047, but each break takes two characters in the file, which makes 2094 there. Backslashes
  // need care because they also introduce the stored form of a break.
  const QString notes[] = {
      QStringLiteral("  blanks around \\ and a break\n  "),
      QString(2047, QChar('\\')),
      QString(2000, QChar('a')) + QString(47, QChar('\n')),
  };
  for (const QString& note : notes) {
    // From the second note on, Canada is already listed. Setting the text this way does not load
    // it, and the save overwrites its section.
    Form1->Country->setCurrentIndex(-1);
    Form1->Country->setEditText("Canada");
    Form1->Additional->setPlainText(note);
    Form1->Button4->click();
    Restart();
    Form1->Country->setCurrentIndex(-1);
    TypeName("C");
    EXPECT_EQ(Form1->Additional->toPlainText(), note) << note.left(30).toStdString();
  }
  // A longer note comes back as its first 2047 characters.
  Form1->Additional->setPlainText(QString(3000, QChar('\\')));
  // The name field still holds Canada, completed by the last TypeName, so the long note goes to
  // the same section.
  Form1->Button4->click();
  Restart();
  Form1->Country->setCurrentIndex(-1);
  TypeName("C");
  EXPECT_EQ(Form1->Additional->toPlainText(), QString(2047, QChar('\\')));
  EXPECT_EQ(dialogs->errors, QStringList());
}

TEST_F(Templates, SaveUnderAnotherLetterCaseOverwritesTheExistingSection) {
  WriteSettings(kUkUsa);
  StartProgram();
  Form1->Country->setCurrentIndex(-1);
  Form1->Country->setEditText("uk");
  // 3 differs from the stored 4, so the file shows that the existing section was really rewritten.
  // Its header keeps the old spelling.
  Form1->Cols->SetValue(3);
  Form1->Button4->click();
  const QByteArray file = ReadSettings();
  EXPECT_TRUE(file.contains("[UK]\nFramWidth=35\nFramHeight=45\nMin=29\nMax=34\nCols=3\n")) << file.toStdString();
  EXPECT_FALSE(file.contains("[uk]"));
  EXPECT_EQ(ListedNames(), (QStringList{"UK", "USA"}));
}

TEST_F(Templates, DeleteKeepsTheFieldsAndTheName) {
  WriteSettings("[Data]\nSave_Country=USA\n" + kUkUsa);
  StartProgram();
  Form1->Button1->click();
  EXPECT_EQ(ListedNames(), (QStringList{"UK"}));
  EXPECT_EQ(Form1->Country->currentText(), "USA");
  EXPECT_EQ(Form1->Country->currentIndex(), -1);
  ExpectFields({51, 51, 25, 35, 1, 2});
  EXPECT_EQ(CurrentTemplate, "USA");
  // Closing records USA although its section is gone. The restart then finds no such template and
  // shows the defaults, while the name stays current.
  Form1->close();
  Restart();
  EXPECT_EQ(CurrentTemplate, "USA");
  ExpectFields({35, 45, 29, 34, 4, 2});
}

TEST_F(Templates, DeleteOfAnUnknownNameChangesNothing) {
  WriteSettings(kUkUsa);
  StartProgram();
  Form1->Country->setEditText("Nowhere");
  Form1->Button1->click();
  EXPECT_EQ(ReadSettings(), kUkUsa);
  EXPECT_EQ(ListedNames(), (QStringList{"UK", "USA"}));
}

TEST_F(Templates, TheSettingsSectionAndTheEmptyNameAreRefused) {
  WriteSettings(kUkUsa);
  StartProgram();
  for (const char* name : {"Data", "DATA", ""}) {
    dialogs->errors.clear();
    Form1->Country->setEditText(QString::fromLatin1(name));
    Form1->Button4->click();
    Form1->Button1->click();
    // One message from Save and one from Delete.
    EXPECT_EQ(dialogs->errors.size(), 2) << name;
    EXPECT_EQ(ReadSettings(), kUkUsa) << name;
  }
  // A refused save must not change the current name, which is still the one from the start.
  EXPECT_EQ(CurrentTemplate, "UK");
}

TEST_F(Templates, TheSettingsSectionIsRefusedWithBlanksAroundItsName) {
  // Here [Data] really exists with keys in it, so a Save or Delete that got through to it would
  // alter the file.
  const QByteArray settings = "[Data]\nJPEG_Quality=90\nSave_Country=UK\n" + kUkUsa;
  WriteSettings(settings);
  StartProgram();
  // The store trims these blanks, so each name addresses [Data] or an unlisted [] section.
  for (const char* name : {"Data ", " data  ", "\tDATA\t", "   ", "\t"}) {
    dialogs->errors.clear();
    Form1->Country->setEditText(QString::fromLatin1(name));
    Form1->Button4->click();
    Form1->Button1->click();
    EXPECT_EQ(dialogs->errors.size(), 2) << name;
    EXPECT_EQ(ReadSettings(), settings) << name;
  }
  EXPECT_EQ(CurrentTemplate, "UK");
}

TEST_F(Templates, TabInTheNoteMovesAlongThePanelsTabOrder) {
  StartProgram();
  Form1->emplates1->trigger();
  Form3->activateWindow();
  // A widget gets the keyboard focus only in the active window, so the panel has to be active
  // before focus can be checked.
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form3));
  Form1->Additional->setPlainText("note");
  Form1->Additional->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([] { return Form1->Additional->hasFocus(); }, 2000));
  // Tab must move the focus on and not be inserted into the note, which is why the text is checked
  // again.
  QTest::keyClick(Form1->Additional, Qt::Key_Tab);
  EXPECT_TRUE(Form1->Button1->hasFocus());
  EXPECT_EQ(Form1->Additional->toPlainText(), "note");
  Form1->Additional->setFocus();
  QTest::keyClick(Form1->Additional, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(Form1->Online.maxKb->hasFocus());
  QTest::keyClick(Form1->Online.maxKb, Qt::Key_Backtab, Qt::ShiftModifier);
  // Each key is sent to the field expected to have the focus by then. Going backwards, the order
  // is the note, maxKb, pixels, Cols.
  QTest::keyClick(Form1->Online.pixels, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(Form1->Cols->hasFocus());
  EXPECT_EQ(Form1->Additional->toPlainText(), "note");
}

TEST_F(Templates, AnUnwritableSettingsFileGivesUnableToWrite) {
  StartProgram();
  // A folder that does not exist cannot be written to, whoever runs the test.
  const QString unwritable = dir.filePath("missing/kadrio.ini");
  // The path changes only after the start, so loading is normal and just the writes fail.
  SetSettingsPathOverride(unwritable);
  Form1->Country->setEditText("France");
  Form1->Button4->click();
  ASSERT_EQ(dialogs->errors.size(), 1);
  EXPECT_EQ(dialogs->errors[0], "Kadrio|Unable to write to " + unwritable + ".");
  // The new name becomes current even though its section could not be written.
  EXPECT_EQ(CurrentTemplate, "France");
  EXPECT_FALSE(QFileInfo::exists(unwritable));
  // Closing is never prevented by it; the failure is reported.
  Form1->close();
  EXPECT_FALSE(Form1->isVisible());
  // The second message comes from the close, which tries to record the current name in the same
  // place.
  EXPECT_EQ(dialogs->errors.size(), 2);
}

TEST_F(Templates, AReadOnlySettingsFileIsLeftAsItWas) {
  WriteSettings(kUkUsa);
  StartProgram();
  // Made read-only after loading, and writable again before the assertion that may end the test
  // early.
  QFile::setPermissions(SettingsFile(), QFile::ReadOwner);
  Form1->Country->setEditText("France");
  Form1->Button4->click();
  QFile::setPermissions(SettingsFile(), QFile::ReadOwner | QFile::WriteOwner);
  ASSERT_EQ(dialogs->errors.size(), 1);
  EXPECT_EQ(dialogs->errors[0], "Kadrio|Unable to write to " + SettingsFile() + ".");
  EXPECT_EQ(ReadSettings(), kUkUsa);
}
