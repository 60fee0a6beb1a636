#pragma once
// The global settings of the section "Data" of the Settings file, typed, with each key's
// default and accepted range in one table. The windows, the Settings window and kadrio-cli
// read and write them through here, over the same INI store as the templates.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "settings/IniFile.h"

namespace kadrio {

// The section that holds the global settings; never offered as a template.
inline const QString kDataSection = QStringLiteral("Data");

struct DataSettings {
  int32_t jpegQuality = 80;   // "JPEG_Quality": the JPEG encoder's quality when saving
  bool noFrame = false;       // "No_Frame": leave the frame's outline out of a capture
  int32_t imageSize = -1;     // "Image_Size": above 0 resamples a capture's longer side to it; 0 or less: not resampled
  int32_t captureSource = 0;  // "Capture_Source": 0 the window's surface, 1 the photo's own pixels
  int32_t captureDpi = 0;     // "Capture_Dpi": 0 leaves the size to Image_Size, else dots per inch
  QString paperSize;          // "Paper_Size": empty tiles without gaps, else a paper (PaperSize.h)
  int32_t paperGap = 2;       // "Paper_Gap": millimetres between photos on a paper sheet
  bool cutLines = false;      // "Cut_Lines": thin grey lines along the gaps of a paper sheet
  int32_t suggestHead = 0;    // "Suggest_Head": 1 lays the found head's marking after a load
  QString saveCountry = QStringLiteral("UK");  // "Save_Country": the template last used
  bool straighten = false;    // "Straighten": a capture from the photo's pixels levels a leaning
                              // eye line
  bool replaceBackground = false;  // "Replace_Background": a capture and kadrio-cli photo set the person
                                   // on the template's background colour (set in the file only)
  friend bool operator==(const DataSettings&, const DataSettings&) = default;
};

// One integer key of the section: its default and the range a value must lie in to be used.
// A value outside the range, or one that is not an integer, reads as the default.
struct IntegerKey {
  const char* key;
  int32_t defaultValue;
  int32_t min;
  int32_t max;
};

inline constexpr int32_t kMaxCaptureDpi = 2400;
inline constexpr int32_t kMaxPaperGapMm = 20;

// The integer keys in the order they are read and written. JPEG_Quality, No_Frame and
// Image_Size take any 32-bit integer (their use decides what it means); the newer keys are
// bounded so that a stray value cannot ask for absurd work.
const std::vector<IntegerKey>& DataIntegerKeys();
const IntegerKey& DataIntegerKey(const char* key);

// Reads every key of the section; missing or unusable values give their defaults. For each
// value present but unusable (not an integer, or outside its key's range) a line saying which
// and what is used instead is added to `notices` when given.
DataSettings ReadDataSettings(const TIniFile& ini, QStringList* notices = nullptr);

// Writes every key but "Save_Country" (which the close of the main window records) and
// "Replace_Background" (set in the file only), in the
// order of DataIntegerKeys with "Paper_Size" after "Capture_Dpi". Throws IniWriteError as
// the store does; keys written before a failure stay written.
void WriteDataSettings(TIniFile& ini, const DataSettings& settings);

}  // namespace kadrio
