#include "platform/SettingsPath.h"

#include <QCoreApplication>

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

QString SettingsFilePath() {
  if (!Override().isEmpty()) return Override();
  return SettingsPathFor(QCoreApplication::applicationFilePath());
}

void SetSettingsPathOverride(const QString& path) { Override() = path; }

}  // namespace kadrio
