#pragma once
// A sheet for photo paper: Cols x Rows copies of a photo, at the photo's own density, on a
// white sheet of exactly the paper's size, with gaps between the photos and optional cut lines.
//
// Pixel rules (dpi is the photo's own density, pixels per inch, see PhotoDensity):
//   paper pixels  = Round(paper mm / 25.3999996 * dpi) for each side (halves to even),
//   gap pixels    = Round(gap mm / 25.3999996 * dpi),
//   the photos keep their own pixel size; the block of photos is
//     cols * photoWidth + (cols - 1) * gap  by  rows * photoHeight + (rows - 1) * gap,
//   and lies centred: left = Floor((paper width - block width) / 2), top likewise, so an odd
//   leftover pixel goes to the right (bottom) margin, as in true-size printing.
//   The photo of column c and row r has its top left at (left + c * (photoWidth + gap),
//   top + r * (photoHeight + gap)).
// Orientation: the paper as given (width first) is used when the block fits on it; otherwise
// the paper turned a quarter, when the block fits that way. When both hold, the paper as given
// wins. When neither does, nothing is made and the layout tells how many fit.
// Cut lines: one mid-grey (128, 128, 128) pixel wide, through each gap at gap start +
// Floor(gap / 2), and around the block as if there were a gap beyond each edge: at
// left - Max(1, gap - Floor(gap / 2)) and right edge + Floor(gap / 2) (top and bottom alike).
// Each line runs the whole length of the paper, so it can be cut along with a trimmer; every
// piece cut out has the same white border. Lines that would fall off the paper are left out;
// with a gap of 0 pixels there are no lines between the photos.
#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

#include "imaging/PaperSize.h"
#include "platform/types.h"

namespace kadrio {

// Pixels per inch of a photo `photoWidth` pixels wide that prints `framWidthMm` wide:
// width / (FramWidth / 25.3999996), at extended precision. 0 when either is 0 or less.
long double PhotoDensity(int32_t photoWidth, int32_t framWidthMm);

// The grey of the cut lines.
inline constexpr uint8_t kCutLineGrey = 128;

struct PaperSheetRequest {
  int32_t photoWidth = 0;   // pixels
  int32_t photoHeight = 0;
  long double dpi = 0;      // the photo's own density
  PaperSize paper;          // millimetres, as given
  int32_t gapMm = 2;
  bool cutLines = false;
  int32_t cols = 0;
  int32_t rows = 0;
};

struct PaperSheetLayout {
  bool fits = false;
  bool turned = false;              // the paper is used a quarter turned from how it was given
  long double paperWidthMm = 0;     // the paper in the orientation used
  long double paperHeightMm = 0;
  int32_t width = 0, height = 0;    // the sheet in pixels
  int32_t gap = 0;                  // pixels between photos
  int32_t left = 0, top = 0;        // the block's top left
  int32_t photoWidth = 0, photoHeight = 0;
  int32_t cols = 0, rows = 0;
  // When it does not fit: the most photos that do, across and down, and on which orientation.
  int32_t fitCols = 0, fitRows = 0;
  bool fitTurned = false;
  QString refusal;                  // why nothing can be made (empty when `fits`)

  // Where the photo of column c and row r lies.
  TRect PhotoRect(int32_t c, int32_t r) const;
  // The cut lines: x of each vertical line and y of each horizontal line, on the paper.
  std::vector<int32_t> CutLinesX() const;
  std::vector<int32_t> CutLinesY() const;
};

// Works out the sheet without allocating anything. Bad requests (no photo, density 0,
// counts below 1, a gap below 0, a sheet beyond 65,535 pixels a side or 2 GB) come back with
// `fits` false and `refusal` saying why; Cols x Rows that do not fit the paper likewise, with
// how many fit.
PaperSheetLayout LayOutPaperSheet(const PaperSheetRequest& request);

// The sheet: white, the photo at every PhotoRect, and the cut lines when asked for.
// Throws Error with the layout's refusal when it does not fit.
QImage MakePaperSheet(const QImage& photo, const PaperSheetLayout& layout, bool cutLines);

// The density at which a sheet `sheetWidth` pixels wide prints `paperWidthMm` wide:
// Round(sheetWidth / (paperWidthMm / 25.3999996)), halves to even. 0 when it has no meaning.
int32_t PaperSheetDpi(int32_t sheetWidth, long double paperWidthMm);

}  // namespace kadrio
