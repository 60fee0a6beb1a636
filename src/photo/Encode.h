#pragma once
// The JPEG file of a finished photo or sheet: encoded at the quality asked for with the print
// density patched in, or fitted within a size limit (Max_KB).
#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>

#include "output/PrintDensity.h"

namespace kadrio::photo {

struct EncodedFile {
  QByteArray bytes;       // empty when it does not fit maxKb
  bool fits = true;
  int quality = 0;        // the encoder quality of `bytes`
  int32_t maxKb = 0;      // the limit it was fitted to (0: none)
  QString fitReport;      // "Saved at JPEG quality 72: ..." when fitted; why not when it does not fit
  QString densityNotice;  // why the print density could not be written; "" when it was
  int32_t width = 0;      // the encoded picture's pixels and print density
  int32_t height = 0;
  PictureDensity density;
};

// Encodes the picture at `quality` (a JPEG_Quality setting) with the density patched in; within
// `maxKb` kB (1000 bytes) when above 0.
EncodedFile EncodePhoto(const QImage& picture, int32_t quality, int32_t maxKb, const PictureDensity& density);

}  // namespace kadrio::photo
