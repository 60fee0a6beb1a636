// Every input kept under tests/data/regressions/ must now give a picture or a
// clear message (kadrio::Error), never a crash, a leak or a hang. Pictures go
// through the registry by their extension; ".ini" files are used as a
// Settings file; ".jfifpatch" files are given to the JFIF density patch.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <string>

#include "settings/IniFile.h"
#include "output/JpegOutput.h"
#include "formats/PictureRegistry.h"
#include "platform/errors.h"

namespace kadrio {
namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void CopyTo(const QString& from, const QString& to) {
  QFile::remove(to);
  ASSERT_TRUE(QFile::copy(from, to));
  QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void CheckPicture(const QFileInfo& file) {
  try {
    const QImage image = PictureRegistry::Instance().LoadFromFile(file.filePath());
    EXPECT_FALSE(image.isNull());
    EXPECT_FALSE(image.hasAlphaChannel());
    EXPECT_GT(image.width(), 0);
    EXPECT_GT(image.height(), 0);
  } catch (const Error& e) {
    // The registry names the file first; the reason follows.
    const std::string message = e.what();
    const std::string prefix = "Cannot read '" + file.fileName().toStdString() + "': ";
    EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
    EXPECT_GT(message.size(), prefix.size() + 5) << message;
  }
}

void CheckSettings(const QFileInfo& file, const QString& scratch) {
  const QString path = scratch + QStringLiteral("/kadrio.ini");
  CopyTo(file.filePath(), path);
  TIniFile ini(path);
  const QStringList sections = ini.ReadSections();
  const QString current = ini.ReadString(QStringLiteral("Data"), QStringLiteral("Save_Country"), QStringLiteral("UK"));
  EXPECT_LE(current.size(), TIniFile::MaxValueLength);
  (void)ini.ReadInteger(current, QStringLiteral("FramWidth"), 35);
  const QString name = sections.isEmpty() ? QStringLiteral("UK") : sections.first();
  try {
    ini.WriteInteger(name, QStringLiteral("Rows"), 7);
    ini.WriteString(name, QStringLiteral("Additional"), EscapeNote(QStringLiteral("a\nb")));
    EXPECT_EQ(ini.ReadInteger(name, QStringLiteral("Rows"), 0), 7);
    EXPECT_EQ(UnescapeNote(ini.ReadString(name, QStringLiteral("Additional"), QString())), QStringLiteral("a\nb"));
  } catch (const IniWriteError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + path.toStdString());
  }
}

void CheckPatch(const QFileInfo& file, const QString& scratch) {
  const QString path = scratch + QStringLiteral("/patched.jpg");
  CopyTo(file.filePath(), path);
  QByteArray expected = ReadAll(path);
  PatchJfifDensityBytes(expected, 300, 300);
  PatchJfifDensity(path, 300, 300);
  EXPECT_EQ(ReadAll(path), expected);
}

TEST(Regressions, EveryKeptInputGivesAPictureOrAClearMessage) {
  RegisterStandardReaders();
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  const QDir dir(QStringLiteral(KADRIO_TEST_DATA "/regressions"));
  ASSERT_TRUE(dir.exists());
  int checked = 0;
  for (const QFileInfo& file : dir.entryInfoList(QDir::Files, QDir::Name)) {
    const QString suffix = file.suffix().toLower();
    if (suffix == QStringLiteral("md")) continue;
    SCOPED_TRACE(file.fileName().toStdString());
    if (suffix == QStringLiteral("ini"))
      CheckSettings(file, scratch.path());
    else if (suffix == QStringLiteral("jfifpatch"))
      CheckPatch(file, scratch.path());
    else
      CheckPicture(file);
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no regression input is kept yet";
}

}  // namespace
}  // namespace kadrio

// A few bytes declaring a huge picture are refused before the picture is allocated: for what
// their data cannot fill, or above the pixel budget.
TEST(Regressions, SmallFilesDeclaringHugePicturesAreRefused) {
  using namespace kadrio;
  RegisterStandardReaders();
  const char* names[] = {"targa-22-bytes-declaring-23000x23000.tga", "targa-rle-157-bytes-declaring-32770x2302.tga",
                         "autodesk-animator1-small-file-large-picture.cel",
                         "jpeg-305-bytes-declaring-16136x13089-turned.jpg"};
  for (const char* name : names) {
    const QString path = QStringLiteral(KADRIO_TEST_DATA "/regressions/") + QString::fromLatin1(name);
    try {
      PictureRegistry::Instance().LoadFromFile(path);
      ADD_FAILURE() << name << " was loaded";
    } catch (const Error& e) {
      const std::string message = e.what();
      EXPECT_TRUE(message.find("far too little data") != std::string::npos ||
                  message.find("the picture is too large (") != std::string::npos)
          << name << ": " << message;
    }
  }
}
