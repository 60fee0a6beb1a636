/*
 * Picks the physical width that matches the kind of picture and divides the pixel width by it,
 * once as whole dots per inch for saving and once unrounded for layout. Both functions branch on
 * the same kind, so a new kind needs a case in each.
 */
#include "output/PrintDensity.h"

#include "imaging/PaperSheet.h"
#include "output/JpegOutput.h"
#include "platform/numbers.h"

namespace kadrio {

PictureDensity DensityOf(const PictureState& state, int32_t pictureWidth, int32_t cols, int32_t framWidth) {
  PictureDensity d;
  switch (state.kind) {
    case PictureKind::PaperSheet:
      d.dpi = PaperSheetDpi(pictureWidth, state.paperWidthMm);
      break;
    case PictureKind::Sheet: {
      // Multiplied in 64 bits to avoid signed overflow, then cut to 32 bits for the test: 65536 x
      // 65536 becomes 0 and gets a reason instead of a density.
      const int64_t sheetMm = int64_t(cols) * framWidth;
      if (static_cast<int32_t>(sheetMm) <= 0)
        d.reason = QStringLiteral("a sheet of %1 photos %2 mm wide is %3 mm across, which gives no density")
                       .arg(cols)
                       .arg(framWidth)
                       .arg(static_cast<int32_t>(sheetMm));
      else
        d.dpi = SheetDpi(pictureWidth, cols, framWidth);
      break;
    }
    case PictureKind::SinglePhoto:
      if (framWidth <= 0)
        d.reason = QStringLiteral("a photo %1 mm wide gives no density").arg(framWidth);
      else
        d.dpi = SheetDpi(pictureWidth, 1, framWidth);
      break;
  }
  return d;
}

long double ExactDensityOf(const PictureState& state, int32_t pictureWidth, int32_t cols, int32_t framWidth) {
  switch (state.kind) {
    case PictureKind::PaperSheet:
      // Written as a negated comparison so that a NaN paper width also gives 0.
      if (pictureWidth <= 0 || !(state.paperWidthMm > 0)) return 0;
      return pictureWidth / (state.paperWidthMm / MmPerInch);
    case PictureKind::Sheet:
      return PhotoDensity(pictureWidth, static_cast<int32_t>(int64_t(cols) * framWidth));
    case PictureKind::SinglePhoto:
      break;
  }
  return PhotoDensity(pictureWidth, framWidth);
}

}  // namespace kadrio
