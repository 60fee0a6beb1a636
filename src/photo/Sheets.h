#pragma once
// The sheets made from one photo: Cols x Rows copies without gaps, or laid on photo paper
// (--paper, --gap, --cut-lines, defaulting to Paper_Size, Paper_Gap and Cut_Lines of the
// Settings file), and the density the result is saved with.
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>

#include "photo/TemplateSettings.h"
#include "output/PrintDensity.h"

namespace kadrio::photo {

struct SheetOptions {
  std::optional<QString> paper;   // "none" or "" tiles without paper whatever the Settings say
  std::optional<int32_t> gapMm;
  std::optional<bool> cutLines;   // --cut-lines or --no-cut-lines; else Cut_Lines
  bool Given() const { return paper || gapMm || cutLines; }
};

// The picture being made and what it is.
struct SheetPicture {
  QImage picture;
  PictureState state;
  int32_t cols = 1;  // a sheet: how many photos wide it is
};

// Lays cols x rows copies of the picture on the paper named by `paperText` (a Paper_Size text),
// `gapMm` apart, with cut lines when asked, at the density the picture prints at (`framWidth`
// the template's Width). Throws Error (a bad paper, photos that do not fit, a sheet beyond the
// limits) before anything is allocated.
void TileOnPaper(SheetPicture& sheet, int32_t cols, int32_t rows, const QString& paperText, int32_t gapMm,
                 bool cutLines, int32_t framWidth);

// Tiles the picture into cols x rows: on paper when a paper is given (option, else the
// Settings' Paper_Size), otherwise as "Tile images" does without one; `emptyMessage` is the
// refusal of a sheet without pixels. Throws Error (a bad Paper_Size, photos that do
// not fit, a sheet beyond the limits) before anything is allocated.
// Returns a notice when an option asked for had nothing to act on (cut lines or a gap on a
// sheet without paper), else "".
std::string TileSheet(SheetPicture& sheet, int32_t cols, int32_t rows, const SheetOptions& options,
                      const TemplateSettings& settings, const std::string& emptyMessage);

// The density the picture is saved with (PrintDensity.h), the template's FramWidth for a photo.
PictureDensity SheetDensity(const SheetPicture& sheet, int32_t framWidth);

}  // namespace kadrio::photo
