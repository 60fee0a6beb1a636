/*
 * Turns a cut's size and the capture settings into a target size, and reports how far that target
 * enlarges the cut. CaptureTargetFor decides first; its result then feeds EnlargementFactor and
 * EnlargementNotice, which compare widths only.
 */
#include "imaging/CaptureSize.h"

#include <cstdio>

#include "platform/PictureLimits.h"
#include "platform/errors.h"
#include "platform/numbers.h"

namespace kadrio {

int64_t PixelsAtDpi(int32_t mm, int32_t dpi) {
  // 35 mm at 300 dpi is 413.39, giving 413. The 64-bit result lets an oversized value reach the
  // size check intact.
  return Round(static_cast<long double>(mm) / MmPerInch * static_cast<long double>(dpi));
}

CaptureTarget CaptureTargetFor(int32_t cutWidth, int32_t cutHeight, const CaptureSizeRule& rule) {
  CaptureTarget t;
  if (rule.captureDpi > 0) {
    const int64_t w = PixelsAtDpi(rule.framWidthMm, rule.captureDpi);
    const int64_t h = PixelsAtDpi(rule.framHeightMm, rule.captureDpi);
    const std::string what = "Capture_Dpi " + std::to_string(rule.captureDpi) + " for a photo of " +
                             std::to_string(rule.framWidthMm) + " x " + std::to_string(rule.framHeightMm) + " mm";
    if (w < 1 || h < 1)
      throw Error(what + " leaves " + std::to_string(w) + " x " + std::to_string(h) +
                  " pixels; check the template's Width and Height");
    // Must come before the casts to int32_t below, which could otherwise cut off a huge size.
    CheckMadePictureSize(w, h, what);
    t.resample = t.byDpi = true;
    t.width = int32_t(w);
    t.height = int32_t(h);
    return t;
  }
  if (rule.imageSize > 0) {
    const int32_t v = rule.imageSize;
    // A 600 x 800 cut with v = 400 becomes 300 x 400.
    if (cutHeight > cutWidth) {
      t.width = MulDiv(cutWidth, v, cutHeight);
      t.height = v;
    } else {
      t.width = v;
      t.height = MulDiv(cutHeight, v, cutWidth);
    }
    CheckMadePictureSize(t.width, t.height, "Image_Size " + std::to_string(v));
    t.resample = true;
  }
  return t;
}

double EnlargementFactor(int32_t cutWidth, const CaptureTarget& target) {
  // Reductions count as 1, and the cutWidth test prevents a division by zero.
  if (!target.resample || cutWidth < 1 || target.width <= cutWidth) return 1;
  return double(target.width) / double(cutWidth);
}

std::string EnlargementNotice(int32_t cutWidth, const CaptureTarget& target) {
  // The same test as in EnlargementFactor, so the notice is empty exactly when the factor is 1.
  if (!target.resample || cutWidth < 1 || target.width <= cutWidth) return std::string();
  // Below 1.1 one decimal would call a real enlargement "1.0"; two show it.
  const double ratio = double(target.width) / double(cutWidth);
  char factor[32];
  std::snprintf(factor, sizeof factor, ratio < 1.1 ? "%.2f" : "%.1f", ratio);
  return std::string("Enlarged ") + factor + "\u00D7: the photo holds " + std::to_string(cutWidth) +
         " pixels across the frame";
}

}  // namespace kadrio
