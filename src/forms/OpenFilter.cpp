/*
 * Builds the open dialog's filter texts, where | parts a name from its patterns and semicolons
 * part the patterns.
 */
#include <QStringList>

#include "forms/Unit1.h"
#include "platform/widgets/Dialogs.h"

namespace kadrio {

const char* const kOpenPictureFilter =
    "All(*.png;*.jpg;*.jpeg;*.bmp;*.emf;*.wmf)|*.png;*.jpg;*.jpeg;*.bmp;*.emf;*.wmf|"
    "Portable Network Graphics (*.png)|*.png|"
    "JPEG Image Files (*.jpg)|*.jpg|"
    "JPEG Image Files (*.jpeg)|*.jpeg|"
    "Windows Bitmap (*.bmp)|*.bmp|"
    "Enhanced Metafiles (*.emf)|*.emf|"
    "Metafiles (*.wmf)|*.wmf";

namespace {
// For png and jpg the patterns read *.png;*.jpg.
QString AllPictures(const std::vector<std::string>& extensions) {
  QStringList patterns;
  for (const std::string& e : extensions) patterns << QStringLiteral("*.") + QString::fromStdString(e);
  return QStringLiteral("All pictures Kadrio reads|") + patterns.join(u';');
}
}  // namespace

QString OpenPictureFilter(const std::vector<std::string>& extensions) {
  return QString::fromLatin1(kOpenPictureFilter) + u'|' + AllPictures(extensions) + QStringLiteral("|All files|*");
}

// Uses the same AllPictures entry as the full list, so the preselected filter matches one the
// dialog offers.
QString OpenPictureSelectedFilter(const std::vector<std::string>& extensions) {
  return dialogs::ToQtFilter(AllPictures(extensions));
}

}  // namespace kadrio
