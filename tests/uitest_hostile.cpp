// Hostile files met through the windows: a photo that vanishes or becomes
// unreadable between the open dialog and the load, or before a drop, and a
// hostile Settings file at start-up, on Save and on close. In every case the
// previous photo stays loaded and shown, a clear message is shown, and the
// Settings file loses nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>

#include "DropFile.h"
#include "FormsFixture.h"
#include "settings/IniFile.h"

using namespace kadrio;
using namespace kadrio::test;

namespace {

enum class Sabotage { Deleted, Pipe, Emptied, CutShort, Folder, DanglingLink, LinkLoop };

struct SabotageCase {
  Sabotage how;
  const char* what;
  const char* message;  // exact message; nullptr: starts with "Cannot read '<name>': "
};

const SabotageCase kSabotages[] = {
    {Sabotage::Deleted, "deleted", "Cannot open 'photo.png': No such file or directory"},
    {Sabotage::Pipe, "replaced by a named pipe", "Cannot open 'photo.png': it is not a regular file"},
    {Sabotage::Emptied, "emptied", nullptr},
    {Sabotage::CutShort, "cut to its first 20 bytes", nullptr},
    {Sabotage::Folder, "replaced by a folder", "Unknown picture file extension (.)"},
    {Sabotage::DanglingLink, "replaced by a link to nothing", "Cannot open 'photo.png': No such file or directory"},
    {Sabotage::LinkLoop, "replaced by a link to itself", "Cannot open 'photo.png': Too many levels of symbolic links"},
};

void Apply(Sabotage how, const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  switch (how) {
    case Sabotage::Deleted: ASSERT_TRUE(QFile::remove(path)); break;
    case Sabotage::Pipe:
      ASSERT_TRUE(QFile::remove(path));
      ASSERT_EQ(mkfifo(native.constData(), 0600), 0);
      break;
    case Sabotage::Emptied: ASSERT_TRUE(QFile(path).resize(0)); break;
    case Sabotage::CutShort: ASSERT_TRUE(QFile(path).resize(20)); break;
    case Sabotage::Folder:
      ASSERT_TRUE(QFile::remove(path));
      ASSERT_TRUE(QDir().mkdir(path));
      break;
    case Sabotage::DanglingLink:
      ASSERT_TRUE(QFile::remove(path));
      ASSERT_EQ(symlink("nowhere.png", native.constData()), 0);
      break;
    case Sabotage::LinkLoop:
      ASSERT_TRUE(QFile::remove(path));
      ASSERT_EQ(symlink("photo.png", native.constData()), 0);
      break;
  }
}

void Undo(const QString& path) {
  const QFileInfo fi(path);
  if (fi.isDir() && !fi.isSymLink()) QDir().rmdir(path);
  else QFile::remove(path);
}

}  // namespace

class HostileLoading : public FormsTest {
 protected:
  QString keep, photo;
  void SetUp() override {
    FormsTest::SetUp();
    StartProgram();
    keep = dir.filePath(QStringLiteral("keep.png"));
    photo = dir.filePath(QStringLiteral("photo.png"));
    QImage green(30, 20, QImage::Format_RGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(keep, "PNG"));
    dialogs->openAnswers.push_back(keep);
    Form1->Loadafile1->trigger();
    ASSERT_EQ(Form1->ImageFileName, QStringLiteral("keep.png"));
  }
  void MakePhoto() {
    Undo(photo);
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(photo, "PNG"));
  }
  static void Drop(const QString& path) { DropFile(Form1, path); }
  // The first photo is still the one loaded and shown.
  void ExpectFirstPhotoKept(const char* what) {
    EXPECT_EQ(Form1->ImageFileName, QStringLiteral("keep.png")) << what;
    ASSERT_TRUE(Form1->PhotoLoaded()) << what;
    EXPECT_EQ(Form1->Image1->Picture().size(), QSize(30, 20)) << what;
    EXPECT_EQ(Form1->Image1->Picture().pixel(3, 3), qRgb(0, 255, 0)) << what;
    const QImage shown = Form1->grab().toImage();
    EXPECT_EQ(shown.pixel(3, 3), qRgb(0, 255, 0)) << what;
    EXPECT_EQ(shown.pixel(35, 25), qRgb(255, 255, 255)) << what;  // beside the small photo: the white ground
  }
  static void ExpectMessage(const QString& shown, const SabotageCase& c) {
    if (c.message) {
      EXPECT_EQ(shown, QString::fromLatin1(c.message)) << c.what;
    } else {
      EXPECT_TRUE(shown.startsWith(QStringLiteral("Cannot read 'photo.png': "))) << c.what << ": " << shown.toStdString();
      EXPECT_GT(shown.size(), 30) << c.what;
    }
  }
};

TEST_F(HostileLoading, AFileThatFailsBetweenTheDialogAndTheLoadKeepsThePhoto) {
  for (const SabotageCase& c : kSabotages) {
    MakePhoto();
    dialogs->errors.clear();
    // The dialog answers with the file, which changes before it is read.
    dialogs::hooks().openPicture = [&](QWidget*, const QString&, const QString&, const QString&) {
      Apply(c.how, photo);
      return photo;
    };
    Form1->Loadafile1->trigger();
    ASSERT_EQ(dialogs->errors.size(), 1) << c.what;
    // The application-wide handler: the title as caption, a full stop added.
    const QString error = dialogs->errors[0];
    ASSERT_TRUE(error.startsWith(QStringLiteral("Kadrio|"))) << error.toStdString();
    ASSERT_TRUE(error.endsWith(QLatin1Char('.')) || error.endsWith(QLatin1Char(')'))) << error.toStdString();
    QString message = error.mid(7);
    if (message.endsWith(QLatin1Char('.')) && !QString::fromLatin1(c.message ? c.message : "").endsWith('.'))
      message.chop(1);
    ExpectMessage(message, c);
    EXPECT_TRUE(dialogs->plainMessages.isEmpty()) << c.what;
    ExpectFirstPhotoKept(c.what);
    Undo(photo);
  }
}

TEST_F(HostileLoading, ADroppedFileThatFailsKeepsThePhotoWithTheBareMessage) {
  Form1->About1->trigger();  // the intro picture is shown again: a failed drop leaves it
  ASSERT_TRUE(Form1->Image2->isVisible());
  for (const SabotageCase& c : kSabotages) {
    MakePhoto();
    Apply(c.how, photo);
    dialogs->plainMessages.clear();
    Drop(photo);
    ASSERT_EQ(dialogs->plainMessages.size(), 1) << c.what;
    ExpectMessage(dialogs->plainMessages[0], c);
    EXPECT_TRUE(dialogs->errors.isEmpty()) << c.what;
    EXPECT_TRUE(Form1->Image2->isVisible()) << c.what;
    Form1->Image2->hide();
    ExpectFirstPhotoKept(c.what);
    Form1->Image2->show();
    Undo(photo);
  }
}

// ---------------------------------------------------------------- Settings

class HostileSettings : public FormsTest {
 protected:
  QList<int32_t> Fields() const {
    return {Form1->W->Value(), Form1->H->Value(), Form1->Min->Value(), Form1->Max->Value(), Form1->Cols->Value(),
            Form1->Rows->Value()};
  }
};

TEST_F(HostileSettings, EachKeyFallsBackToItsDefaultOnItsOwn) {
  // Junk around, and keys of every kind of badness among good ones.
  QByteArray junk;
  uint32_t seed = 99;
  for (int i = 0; i < 5000; ++i) {
    seed = seed * 1103515245u + 12345u;
    const char c = char(seed >> 24);
    junk += c == '[' ? '(' : c;
  }
  WriteSettings(junk + "\n[Data]\nJPEG_Quality=eighty\nNo_Frame=$1\nImage_Size=99999999999\nSave_Country=Fr\xE7" "ance\n" +
                QByteArray(1024 * 1024, 'z') + "\n[Fr\xE7" "ance]\nFramWidth=50\nFramHeight=\nMin=0x1F\nMax=3 4\nCols=+3\n"
                "Rows=2147483648\nAdditional=caf\xE9\\nnoir\n" + junk);
  StartProgram();
  EXPECT_EQ(Form1->JpegQuality, 80);
  EXPECT_TRUE(Form1->NoFrame);
  EXPECT_EQ(Form1->ImageSize, -1);
  EXPECT_EQ(CurrentTemplate, QString::fromUtf8("Fr\xEF\xBF\xBD" "ance"));
  EXPECT_EQ(Fields(), (QList<int32_t>{50, 45, 31, 34, 3, 2}));
  EXPECT_EQ(Form1->Additional->toPlainText(), QString::fromUtf8("caf\xEF\xBF\xBD\nnoir"));
  EXPECT_EQ(Form1->Country->currentText(), QString::fromUtf8("Fr\xEF\xBF\xBD" "ance"));
  EXPECT_TRUE(dialogs->errors.isEmpty());
}

TEST_F(HostileSettings, ARefusedSaveOrCloseSaysSoAndChangesNothing) {
  const QByteArray original = "[Data]\nSave_Country=UK\n[UK]\nFramWidth=40\n";
  WriteSettings(original);
  StartProgram();
  ASSERT_EQ(Form1->W->Value(), 40);
  const QString expected = QStringLiteral("Kadrio|Unable to write to ") + SettingsFile() + QStringLiteral(".");
  ASSERT_TRUE(QFile::setPermissions(SettingsFile(), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
  Form1->W->SetValue(41);
  Form1->Country->setEditText(QStringLiteral("Spain"));
  QTest::mouseClick(Form1->Button4, Qt::LeftButton);
  EXPECT_EQ(dialogs->errors, QStringList{expected});
  EXPECT_EQ(CurrentTemplate, QStringLiteral("Spain"));  // set before the first write was tried
  // Deleting a template that is there is refused the same way.
  Form1->Country->setEditText(QStringLiteral("UK"));
  QTest::mouseClick(Form1->Button1, Qt::LeftButton);
  EXPECT_EQ(dialogs->errors, (QStringList{expected, expected}));
  // Nothing was written, the panel keeps what the user typed.
  EXPECT_EQ(ReadSettings(), original);
  EXPECT_EQ(Form1->W->Value(), 41);
  // Closing is not prevented; the user is told the choice was not kept.
  EXPECT_TRUE(Form1->FormCloseQuery());
  EXPECT_EQ(dialogs->errors.size(), 3);
  EXPECT_EQ(dialogs->errors.last(), expected);
  EXPECT_EQ(ReadSettings(), original);
  QFile::setPermissions(SettingsFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(HostileSettings, AMissingFolderStartsWithDefaultsAndRefusesSaves) {
  const QString missing = dir.filePath(QStringLiteral("gone/kadrio.ini"));
  SetSettingsPathOverride(missing);
  StartProgram();
  EXPECT_EQ(Fields(), (QList<int32_t>{35, 45, 29, 34, 4, 2}));
  EXPECT_EQ(Form1->Country->count(), 0);
  QTest::mouseClick(Form1->Button4, Qt::LeftButton);
  EXPECT_EQ(dialogs->errors, QStringList{QStringLiteral("Kadrio|Unable to write to ") + missing + QStringLiteral(".")});
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
}
