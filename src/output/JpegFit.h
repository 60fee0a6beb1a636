#pragma once
// A JPEG file that fits a file-size limit: the highest quality not above the JPEG_Quality
// setting whose file (its print density included) is at most the limit, found by bisection over
// the quality with every try encoded in memory.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>

#include "output/JpegOutput.h"

namespace kadrio {

// The lowest quality tried: below it a face is no longer fit for an identity photo.
inline constexpr int kLowestFitQuality = 10;

struct FittedJpeg {
  bool fits = false;
  QByteArray bytes;      // the file when it fits, density included
  int quality = 0;       // the quality of `bytes`; when nothing fits, the lowest tried
  int64_t size = 0;      // the size of `bytes`; when nothing fits, the file at the lowest quality
  int encodes = 0;       // how many times the picture was encoded
  SaveJpegResult density;  // whether the density was written, and why not
};

// Tries the quality JpegQualityFromSetting(jpegQuality) first; when that file is larger than
// `maxBytes`, bisects between kLowestFitQuality (or the setting's quality when lower) and one
// below it. X = Y = `dpi` is patched in as SaveJpegAtDpi does. Throws Error as EncodeJpeg does.
FittedJpeg FitJpeg(const QImage& picture, int32_t jpegQuality, int64_t maxBytes, int32_t dpi,
                   const QString& noDensityReason);

// FitJpeg with Max_KB (`maxKb` kB of 1000 bytes) and, when the file fits, the file written as SaveJpegAtDpi
// writes it; when it does not fit nothing is written and a file at `path` stays as it was.
FittedJpeg SaveJpegFitting(const QImage& picture, const QString& path, int32_t jpegQuality, int32_t maxKb,
                           int32_t dpi, const QString& noDensityReason);

// For the user: "Saved at JPEG quality 72: 231.4 kB of the 240 kB allowed.", or, when nothing
// fits, why nothing was saved. Sizes in kB to one decimal, rounded towards the limit's side
// they are on.
QString FitReport(const FittedJpeg& fit, int32_t maxKb);

}  // namespace kadrio
