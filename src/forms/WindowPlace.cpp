/*
 * Turns a window's geometry into one line of settings text and back, with a computed portrait
 * opening to fall back on.
 */
#include "forms/WindowPlace.h"

#include <algorithm>

namespace kadrio {

QRect PortraitOpening(const QRect& available) {
  const int height = available.height() * 2 / 3;
  // An available area of 1920 x 1040 gives 554 x 693; the minimum only matters on narrower areas.
  const int width = std::min(available.width(), height * 4 / 5);
  QRect r(0, 0, width, height);
  r.moveCenter(available.center());
  return r;
}

bool PlaceFromStored(QWidget& window, const QString& stored, const QRect& available) {
  const QString value = stored.trimmed();
  if (value.isEmpty()) return false;
  const QByteArray place = QByteArray::fromBase64(value.toLatin1(), QByteArray::Base64UrlEncoding);
  // Text that restoreGeometry rejects is handled like "auto".
  if (value.compare(QStringLiteral("auto"), Qt::CaseInsensitive) == 0 || !window.restoreGeometry(place))
    window.setGeometry(PortraitOpening(available));
  return true;
}

QString StoredPlace(const QWidget& window) {
  return QString::fromLatin1(
      window.saveGeometry().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace kadrio
