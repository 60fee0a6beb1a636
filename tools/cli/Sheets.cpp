/*
 * Reads the sheet options and lays copies of a photo out as a plain grid or on paper of a given
 * size. TakeSheetOption fills SheetOptions, whose values TileSheet prefers to the template's
 * settings. TileSheet replaces picture, state and cols together, because SheetDensity later
 * derives the density from all three.
 */
#include "cli/Sheets.h"

#include "cli/Arguments.h"
#include "imaging/PaperSheet.h"
#include "imaging/PaperSize.h"
#include "imaging/Tiling.h"
#include "platform/errors.h"

namespace kadrio::cli {

// Returns false with `i` unmoved for an option it doesn't know, so the caller can try it
// elsewhere. Otherwise `i` ends on the last argument used: for "--gap 2" with `i` at 3, it ends at
// 4.
bool TakeSheetOption(const QStringList& args, qsizetype& i, SheetOptions& options) {
  const std::string option = args[i].toStdString();
  auto value = [&]() {
    if (i + 1 >= args.size()) throw UsageError("Option " + option + " needs a value");
    return args[++i];
  };
  if (option == "--paper") {
    const QString text = value().trimmed();
    if (!text.isEmpty() && text.compare(QStringLiteral("none"), Qt::CaseInsensitive) != 0 && !ParsePaperSize(text))
      throw UsageError("Option --paper: " + PaperSizeRefusal(text).toStdString());
    // "none" is stored as an empty string, not as an unset option, so it overrides a paper size in
    // the template.
    options.paper = text.compare(QStringLiteral("none"), Qt::CaseInsensitive) == 0 ? QString() : text;
  } else if (option == "--gap") {
    options.gapMm = ParseWholeNumber(value().toStdString(), 0, kMaxPaperGapMm, option);
  } else if (option == "--cut-lines") {
    options.cutLines = true;
  } else {
    return false;
  }
  return true;
}

void TileSheet(SheetPicture& sheet, int32_t cols, int32_t rows, const SheetOptions& options,
               const TemplateSettings& settings, const std::string& emptyMessage) {
  const QString paperText = options.paper ? *options.paper : settings.data.paperSize;
  if (paperText.trimmed().isEmpty()) {
    QImage tiled = TileImage(sheet.picture, cols, rows);
    if (tiled.isNull()) throw Error(emptyMessage);
    sheet.picture = tiled;
    // Tiling a picture that is already a sheet multiplies its columns: 2 columns repeated 3 times
    // make 6. This must read the old state, so it comes before the next line.
    sheet.cols = sheet.state.kind == PictureKind::Sheet ? static_cast<int32_t>(int64_t(sheet.cols) * cols) : cols;
    sheet.state = PictureState{PictureKind::Sheet};
    return;
  }
  const std::optional<PaperSize> paper = ParsePaperSize(paperText);
  if (!paper) throw Error(PaperSizeRefusal(paperText).toStdString());
  PaperSheetRequest request;
  request.photoWidth = sheet.picture.width();
  request.photoHeight = sheet.picture.height();
  // Needs the photo's own state and cols, so it has to run before they are overwritten below.
  request.dpi = ExactDensityOf(sheet.state, sheet.picture.width(), sheet.cols, settings.frame.framWidth);
  request.paper = *paper;
  request.gapMm = options.gapMm ? *options.gapMm : settings.data.paperGap;
  // Either source turns cut lines on; the option can't turn off the template's.
  request.cutLines = options.cutLines || settings.data.cutLines;
  request.cols = cols;
  request.rows = rows;
  const PaperSheetLayout layout = LayOutPaperSheet(request);
  if (!layout.fits) throw Error(layout.refusal.toStdString());
  sheet.picture = MakePaperSheet(sheet.picture, layout, request.cutLines);
  sheet.state = PictureState{PictureKind::PaperSheet, layout.paperWidthMm, layout.paperHeightMm};
  sheet.cols = 1;
}

PictureDensity SheetDensity(const SheetPicture& sheet, int32_t framWidth) {
  return DensityOf(sheet.state, sheet.picture.width(), sheet.cols, framWidth);
}

}  // namespace kadrio::cli
