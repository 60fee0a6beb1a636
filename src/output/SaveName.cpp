/*
 * Builds proposed file names from a photo path and a template name, and compares paths by their
 * resolved form. The sheet name is derived from the single photo's name, so both follow the same
 * cleaning and fallbacks.
 */
#include "output/SaveName.h"

#include <QDir>
#include <QFileInfo>

namespace kadrio {

namespace {

QString FileNamePart(const QString& text) {
  QString out = text.trimmed();
  for (QChar& c : out)
    if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c)) c = u'_';
  return out;
}

QString Resolved(const QString& path) {
  const QFileInfo info(path);
  // Qt returns an empty string here for a file that does not exist, hence the fallback to the
  // cleaned absolute path.
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace

QString ProposedSavePath(const QString& photoPath, const QString& templateName) {
  const QString templ = FileNamePart(templateName);
  if (photoPath.isEmpty()) return (templ.isEmpty() ? QStringLiteral("photo") : templ) + QStringLiteral(".jpg");
  const QFileInfo photo(photoPath);
  // Only the last suffix is dropped: "a.b.png" gives "a.b", and ".png" gives nothing, so "photo"
  // steps in.
  QString name = FileNamePart(photo.completeBaseName());
  if (name.isEmpty()) name = QStringLiteral("photo");
  if (!templ.isEmpty()) name += QLatin1Char('_') + templ;
  return QDir(photo.absolutePath()).filePath(name + QStringLiteral(".jpg"));
}

QString ProposedSheetSavePath(const QString& photoPath, const QString& templateName) {
  QString path = ProposedSavePath(photoPath, templateName);
  // Relies on every return of ProposedSavePath ending in these four characters.
  path.chop(4);  // ".jpg"
  return path + QStringLiteral("_sheet.jpg");
}

bool IsSameFile(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return false;
  return Resolved(a) == Resolved(b);
}

}  // namespace kadrio
