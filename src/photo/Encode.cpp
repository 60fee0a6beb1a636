/*
 * Turns a finished picture into JPEG bytes by one of two paths: a limit above 0 leaves encoding,
 * quality and density to FitJpeg, while without one the picture is encoded once and the density
 * patched into those bytes.
 */
#include "photo/Encode.h"

#include "output/JpegFit.h"
#include "output/JpegOutput.h"
#include "output/OnlineLimits.h"

namespace kadrio::photo {

EncodedFile EncodePhoto(const QImage& picture, int32_t quality, int32_t maxKb, const PictureDensity& density) {
  EncodedFile file;
  file.maxKb = maxKb;
  file.width = picture.width();
  file.height = picture.height();
  file.density = density;
  if (maxKb > 0) {
    FittedJpeg fit = FitJpeg(picture, quality, MaxKbBytes(maxKb), density.dpi, density.reason);
    file.fits = fit.fits;
    file.quality = fit.quality;
    file.fitReport = FitReport(fit, maxKb);
    // When nothing fits, bytes stay empty, so fits has to be tested before they are used.
    if (fit.fits) file.bytes = std::move(fit.bytes);
    if (!fit.density.densityWritten) file.densityNotice = fit.density.notice;
    return file;
  }
  file.quality = JpegQualityFromSetting(quality);
  EncodeJpeg(picture, file.quality, file.bytes);
  const SaveJpegResult result = PatchDensityOrSayWhy(file.bytes, density.dpi, density.reason);
  if (!result.densityWritten) file.densityNotice = result.notice;
  return file;
}

}  // namespace kadrio::photo
