/*
 * Joins path, pixel size, density and file size into one line; KbText rounds down here, so a file
 * of 61,999 bytes reads as 61.9 kB.
 */
#include "output/SaveReport.h"

#include <QDir>

#include "output/OnlineLimits.h"

namespace kadrio {

QString SavedReport(const QString& path, QSize pixels, int32_t dpi, int64_t bytes) {
  QString text = QStringLiteral("Saved %1: %2 \u00d7 %3")
                     .arg(QDir::toNativeSeparators(path))
                     .arg(pixels.width())
                     .arg(pixels.height());
  if (dpi > 0) text += QStringLiteral(", %1 dpi").arg(dpi);
  return text + QStringLiteral(", %1 kB").arg(KbText(bytes));
}

}  // namespace kadrio
