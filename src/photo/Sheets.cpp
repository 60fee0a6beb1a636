/*
 * Turns one picture into a sheet by replacing the picture inside SheetPicture. TileSheet chooses
 * between plain tiling and TileOnPaper; both update state and cols along with the pixels, since
 * SheetDensity works out the saved density from all three.
 */
#include "photo/Sheets.h"

#include "imaging/PaperSheet.h"
#include "imaging/PaperSize.h"
#include "imaging/Tiling.h"
#include "platform/errors.h"

namespace kadrio::photo {

std::string TileSheet(SheetPicture& sheet, int32_t cols, int32_t rows, const SheetOptions& options,
                      const TemplateSettings& settings, const std::string& emptyMessage) {
  const QString paperText = options.paper ? *options.paper : settings.data.paperSize;
  if (paperText.trimmed().isEmpty()) {
    QImage tiled = TileImage(sheet.picture, cols, rows);
    if (tiled.isNull()) throw Error(emptyMessage);
    sheet.picture = tiled;
    // Must read the kind before the state is replaced below: a sheet tiled again multiplies its
    // columns, so 4 wide tiled by 2 gives 8, while another kind of picture starts at cols.
    sheet.cols = sheet.state.kind == PictureKind::Sheet ? static_cast<int32_t>(int64_t(sheet.cols) * cols) : cols;
    sheet.state = PictureState{PictureKind::Sheet};
    // The photos of a sheet without paper touch: there are no gaps to draw lines along.
    std::string ignored;
    if (options.cutLines.value_or(false)) ignored = "--cut-lines";
    // Tests whether a gap was given, not its size, so a gap of 0 is reported too.
    if (options.gapMm) ignored += std::string(ignored.empty() ? "" : " and ") + "--gap";
    if (ignored.empty()) return std::string();
    return ignored + " had no effect: a sheet without paper (--paper none, or no Paper_Size in the Settings file) "
                     "has its photos side by side, without gaps.";
  }
  TileOnPaper(sheet, cols, rows, paperText, options.gapMm ? *options.gapMm : settings.data.paperGap,
              options.cutLines.value_or(settings.data.cutLines), settings.frame.framWidth);
  return std::string();
}

void TileOnPaper(SheetPicture& sheet, int32_t cols, int32_t rows, const QString& paperText, int32_t gapMm,
                 bool cutLines, int32_t framWidth) {
  const std::optional<PaperSize> paper = ParsePaperSize(paperText);
  if (!paper) throw Error("Paper_Size in the Settings file: " + PaperSizeRefusal(paperText).toStdString());
  PaperSheetRequest request;
  request.photoWidth = sheet.picture.width();
  request.photoHeight = sheet.picture.height();
  // Taken from the picture as it was passed in, so it has to come before picture, state and cols
  // are replaced below.
  request.dpi = ExactDensityOf(sheet.state, sheet.picture.width(), sheet.cols, framWidth);
  request.paper = *paper;
  request.gapMm = gapMm;
  request.cutLines = cutLines;
  request.cols = cols;
  request.rows = rows;
  const PaperSheetLayout layout = LayOutPaperSheet(request);
  if (!layout.fits) throw Error(layout.refusal.toStdString());
  sheet.picture = MakePaperSheet(sheet.picture, layout, request.cutLines);
  sheet.state = PictureState{PictureKind::PaperSheet, layout.paperWidthMm, layout.paperHeightMm};
  // The state now carries the paper's size in millimetres, so the sheet counts as one picture
  // wide, however many photos lie on it.
  sheet.cols = 1;
}

PictureDensity SheetDensity(const SheetPicture& sheet, int32_t framWidth) {
  return DensityOf(sheet.state, sheet.picture.width(), sheet.cols, framWidth);
}

}  // namespace kadrio::photo
