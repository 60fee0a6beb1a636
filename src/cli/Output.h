#pragma once
// Writing the finished picture by the output file's extension.
#include <QImage>
#include <QString>
#include <cstdint>

#include "output/PrintDensity.h"

namespace kadrio::cli {

enum class OutputKind { Jpeg, Png, Bmp };

// By the extension of the file name, any letter case: .jpg/.jpeg, .png, .bmp.
// Throws UsageError for any other extension.
OutputKind OutputKindOf(const QString& path);

// What a JPEG is written with: the encoder quality setting and the density (or why none).
struct JpegSettings {
  int32_t quality = 80;  // a "JPEG_Quality" value, as SaveJpeg takes it
  PictureDensity density;
};

// Writes the picture. JPEG goes through SaveJpegAtDpi (true-size density); the returned text is
// SaveJpeg's notice when the density could not be written ("" otherwise). PNG and BMP are
// written to a temporary file beside `path` and renamed over it. Throws Error or FileError.
QString WritePicture(const QImage& picture, const QString& path, const JpegSettings& jpeg);

// Writes PNG or BMP only (throws UsageError for a JPEG name, which needs its settings).
void WriteLosslessPicture(const QImage& picture, const QString& path);

}  // namespace kadrio::cli
