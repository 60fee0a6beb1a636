#include "settings/SettingsCheck.h"

#include <string>

#include "imaging/PaperSize.h"
#include "platform/errors.h"

namespace kadrio {

namespace {

// label: the name the Settings window gives the value.
void CheckRange(const char* label, const char* key, int32_t value) {
  const IntegerKey& k = DataIntegerKey(key);
  if (value < k.min || value > k.max)
    throw Error(std::string(label) + " (" + key + ") must be from " + std::to_string(k.min) + " to " + std::to_string(k.max) +
                ", not " + std::to_string(value));
}

}  // namespace

void CheckDataSettings(const DataSettings& s) {
  // The file takes any integer here (the encoder uses its low eight bits); what a user types
  // must be a quality the encoder uses as typed.
  if (s.jpegQuality < 1 || s.jpegQuality > 100)
    throw Error("JPEG quality (JPEG_Quality) must be from 1 to 100, not " + std::to_string(s.jpegQuality));
  CheckRange("Image size", "Image_Size", s.imageSize);
  CheckRange("Capture from", "Capture_Source", s.captureSource);
  CheckRange("Print resolution", "Capture_Dpi", s.captureDpi);
  CheckRange("Gap", "Paper_Gap", s.paperGap);
  CheckRange("Suggest the head's marking", "Suggest_Head", s.suggestHead);
  const QString paper = s.paperSize.trimmed();
  if (!paper.isEmpty() && !ParsePaperSize(paper)) throw Error("Paper size (Paper_Size): " + PaperSizeRefusal(paper).toStdString());
}

}  // namespace kadrio
