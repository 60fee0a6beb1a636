#include "settings/SettingsPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kadrio {

namespace {
QString& Override() {
  static QString path;
  return path;
}
}  // namespace

QString SettingsPathFor(const QString& programPath) {
  // Qt hands out paths with '/' as the separator on every system.
  const qsizetype nameStart = programPath.lastIndexOf(u'/') + 1;
  const qsizetype dot = programPath.lastIndexOf(u'.');
  if (dot > nameStart) return programPath.left(dot) + QStringLiteral(".ini");
  return programPath + QStringLiteral(".ini");
}

bool FolderIsWritable(const QString& folder) {
  constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
  const QFileInfo info(folder);
  return info.isDir() && info.isWritable() && (info.permissions() & anyWrite);
}

namespace {

// Copies the shipped file to `target` when `target` does not exist. Empty when `target` exists
// afterwards, else why it could not be made.
QString CopyShippedFile(const QString& sharedCopy, const QString& target) {
  if (QFileInfo::exists(target)) return QString();
  const auto fail = [&](const QString& why) {
    return QStringLiteral("The Settings file \"%1\" could not be made from the installed copy \"%2\": %3. "
                          "Without it the program has no templates")
        .arg(target, sharedCopy, why);
  };
  if (!QFileInfo(sharedCopy).isFile()) return fail(QStringLiteral("the installed copy is missing"));
  const QString folder = QFileInfo(target).absolutePath();
  if (!QDir().mkpath(folder)) return fail(QStringLiteral("the folder \"%1\" cannot be made").arg(folder));
  QFile source(sharedCopy);
  // QFile::copy never replaces an existing file, so a file made meanwhile is kept.
  if (!source.copy(target)) {
    if (QFileInfo::exists(target)) return QString();
    return fail(source.errorString());
  }
  // The installed copy is read-only; the user's own copy must take their changes.
  QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
  return QString();
}

}  // namespace

SettingsLocation LocateSettings(const QString& programPath, const QString& configHome, const QString& sharedCopy) {
  const QString beside = SettingsPathFor(programPath);
  if (FolderIsWritable(QFileInfo(beside).absolutePath())) {
    // A program installed into a prefix the user can write has no file beside it yet: it starts
    // from the installed copy. Without an installed copy (a build folder) the file is left to
    // the first write, as before.
    if (QFileInfo::exists(beside) || !QFileInfo(sharedCopy).isFile()) return SettingsLocation{beside, QString()};
    return SettingsLocation{beside, CopyShippedFile(sharedCopy, beside)};
  }
  const QString own = QDir(QDir(configHome).filePath(QStringLiteral("kadrio"))).filePath(QStringLiteral("kadrio.ini"));
  return SettingsLocation{own, CopyShippedFile(sharedCopy, own)};
}

QString LocateSettingsFile(const QString& programPath, const QString& configHome, const QString& sharedCopy) {
  return LocateSettings(programPath, configHome, sharedCopy).path;
}

QString ConfigurationHome() {
  const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return xdg;
  return QDir(QDir::homePath()).filePath(QStringLiteral(".config"));
}

QString SharedSettingsCopy(const QString& programFolder) {
  return QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral("../share/kadrio/kadrio.ini")));
}

QString SettingsFilePath() {
  if (!Override().isEmpty()) return Override();
  return LocateSettingsFile(QCoreApplication::applicationFilePath(), ConfigurationHome(),
                            SharedSettingsCopy(QCoreApplication::applicationDirPath()));
}

QString SettingsFileProblem() {
  if (!Override().isEmpty()) return QString();
  return LocateSettings(QCoreApplication::applicationFilePath(), ConfigurationHome(),
                        SharedSettingsCopy(QCoreApplication::applicationDirPath()))
      .problem;
}

void SetSettingsPathOverride(const QString& path) { Override() = path; }

}  // namespace kadrio
