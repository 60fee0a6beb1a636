#include "output/JpegFit.h"

#include <algorithm>

#include "output/OnlineLimits.h"

namespace kadrio {

FittedJpeg FitJpeg(const QImage& picture, int32_t jpegQuality, int64_t maxBytes, int32_t dpi,
                   const QString& noDensityReason) {
  FittedJpeg fit;
  QByteArray scratch;
  // Encodes at `quality` into `scratch`; true when it fits, and then `scratch` becomes the result.
  const auto tryQuality = [&](int quality) {
    EncodeJpeg(picture, quality, scratch);
    ++fit.encodes;
    fit.density = PatchDensityOrSayWhy(scratch, dpi, noDensityReason);
    const int64_t size = scratch.size();
    if (size > maxBytes) {
      fit.size = size;
      fit.quality = quality;
      return false;
    }
    fit.fits = true;
    fit.quality = quality;
    fit.size = size;
    fit.bytes.swap(scratch);
    return true;
  };

  const int ceiling = JpegQualityFromSetting(jpegQuality);
  if (tryQuality(ceiling)) return fit;
  // The file shrinks as the quality falls: the highest fitting quality lies below the ceiling.
  int low = std::min(kLowestFitQuality, ceiling);
  int high = ceiling - 1;
  FittedJpeg best;
  while (low <= high) {
    const int mid = low + (high - low) / 2;
    if (tryQuality(mid)) {
      best = fit;  // shares the bytes, no copy
      fit.fits = false;
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  if (!best.fits) return fit;  // the last try was the lowest quality
  best.encodes = fit.encodes;
  return best;
}

FittedJpeg SaveJpegFitting(const QImage& picture, const QString& path, int32_t jpegQuality, int32_t maxKb,
                           int32_t dpi, const QString& noDensityReason) {
  FittedJpeg fit = FitJpeg(picture, jpegQuality, MaxKbBytes(maxKb), dpi, noDensityReason);
  if (fit.fits) WriteJpegFile(path, fit.bytes);
  return fit;
}

QString FitReport(const FittedJpeg& fit, int32_t maxKb) {
  if (fit.fits)
    return QStringLiteral("Saved at JPEG quality %1: %2 kB of the %3 kB allowed.")
        .arg(fit.quality)
        .arg(KbText(fit.size))
        .arg(maxKb);
  return QStringLiteral(
             "Not saved: even at JPEG quality %1 the file would be %2 kB, more than the %3 kB allowed. "
             "Make the picture smaller (fewer pixels) or raise the limit.")
      .arg(fit.quality)
      .arg(KbText(fit.size, true))
      .arg(maxKb);
}

}  // namespace kadrio
