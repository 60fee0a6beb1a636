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

QString LocateSettingsFile(const QString& programPath, const QString& configHome, const QString& sharedCopy) {
  const QString beside = SettingsPathFor(programPath);
  if (FolderIsWritable(QFileInfo(beside).absolutePath())) return beside;

  const QString folder = QDir(configHome).filePath(QStringLiteral("kadrio"));
  const QString own = QDir(folder).filePath(QStringLiteral("kadrio.ini"));
  if (!QFileInfo::exists(own) && QFileInfo(sharedCopy).isFile() && QDir().mkpath(folder)) {
    // QFile::copy never replaces an existing file, so a file made meanwhile is kept.
    if (QFile::copy(sharedCopy, own)) {
      // The installed copy is read-only; the user's own copy must take their changes.
      QFile::setPermissions(own, QFile::permissions(own) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    }
  }
  return own;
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

void SetSettingsPathOverride(const QString& path) { Override() = path; }

}  // namespace kadrio
