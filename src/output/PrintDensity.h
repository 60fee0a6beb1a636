#pragma once
// What the result picture is (a single photo, a sheet of Cols x Rows, or a sheet for photo
// paper) and the density that makes it print at its true size when saved or copied.
#include <QString>
#include <cstdint>

namespace kadrio {

enum class PictureKind { SinglePhoto, Sheet, PaperSheet };

struct PictureState {
  PictureKind kind = PictureKind::SinglePhoto;
  long double paperWidthMm = 0;  // a paper sheet: the paper as laid out (turned when it was)
  long double paperHeightMm = 0;
  friend bool operator==(const PictureState&, const PictureState&) = default;
};

struct PictureDensity {
  int32_t dpi = 0;        // dots per inch for both directions, when `reason` is empty
  QString reason;         // why no density can be given (a template Width or Cols of 0 or less)
};

// The density of a picture `pictureWidth` pixels wide:
//   single photo: SheetDpi(width, 1, FramWidth), so the photo prints FramWidth mm wide;
//   sheet:        SheetDpi(width, Cols, FramWidth), the sheet prints Cols x FramWidth mm wide;
//   paper sheet:  PaperSheetDpi(width, paper width), the sheet prints at the paper's size.
// Each rounds halves to even.
PictureDensity DensityOf(const PictureState& state, int32_t pictureWidth, int32_t cols, int32_t framWidth);

// The same density unrounded, at extended precision: width / (its print width / 25.3999996);
// the density a picture is laid on paper at. 0 when it has none.
long double ExactDensityOf(const PictureState& state, int32_t pictureWidth, int32_t cols, int32_t framWidth);

}  // namespace kadrio
