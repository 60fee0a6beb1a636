#pragma once
// What the result window says after saving a file.
#include <QSize>
#include <QString>
#include <cstdint>

namespace kadrio {

// "Saved /home/ann/photo-UK.jpg: 413 × 531, 300 dpi, 61.9 kB": the file as the system names it,
// the picture's pixels, its density (left out when `dpi` is 0 or less: none was written) and
// the file's size in kB of 1000 bytes.
QString SavedReport(const QString& path, QSize pixels, int32_t dpi, int64_t bytes);

}  // namespace kadrio
