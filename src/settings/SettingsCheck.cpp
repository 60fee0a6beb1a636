/*
 * Checks settings, template sizes and the file's length before they are used, and answers a bad
 * value in one of three ways. Values about to be stored are refused with an Error at the first
 * fault. Values meant for making a photo are replaced in place, with a notice for each. Template
 * sizes and the file's length give back a sentence to show, or nothing when they can be used.
 */
#include "settings/SettingsCheck.h"

#include <QFileInfo>
#include <string>

#include "settings/IniFile.h"

#include "imaging/PaperSize.h"
#include "platform/errors.h"

namespace kadrio {

namespace {

// label: the name the Settings window gives the value.
void CheckRange(const char* label, const char* key, int32_t value) {
  // The bounds come from the table that reading uses, so a value that passes here is not turned
  // into a default when it is read back.
  const IntegerKey& k = DataIntegerKey(key);
  // Both ends are allowed: a Capture_Dpi of 2400 passes and 2401 throws.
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
  // The table gives this key the whole int32_t range, so every value passes; tighter bounds in the
  // table would take effect here without a change.
  CheckRange("Image size", "Image_Size", s.imageSize);
  CheckRange("Capture from", "Capture_Source", s.captureSource);
  CheckRange("Print resolution", "Capture_Dpi", s.captureDpi);
  CheckRange("Gap", "Paper_Gap", s.paperGap);
  CheckRange("Suggest the head's marking", "Suggest_Head", s.suggestHead);
  // Trimmed just as WriteDataSettings does, so the text checked is the text that gets stored.
  const QString paper = s.paperSize.trimmed();
  if (!paper.isEmpty() && !ParsePaperSize(paper)) throw Error("Paper size (Paper_Size): " + PaperSizeRefusal(paper).toStdString());
}

void BoundDataForPhotos(DataSettings& s, QStringList& notices) {
  if (s.jpegQuality < 1 || s.jpegQuality > 100) {
    notices << QStringLiteral("The Settings file's JPEG_Quality=%1 lies outside 1 to 100, so the default 80 is used.")
                   .arg(s.jpegQuality);
    // Replaced only after the notice is built, because the notice quotes the old value.
    s.jpegQuality = DataIntegerKey("JPEG_Quality").defaultValue;
  }
  // Values of 0 or less already mean no resampling and are left alone without a notice. For
  // example, 99 becomes 0, while 100 stays.
  if (s.imageSize > 0 && s.imageSize < kMinImageSize) {
    notices << QStringLiteral("The Settings file's Image_Size=%1 is below %2 pixels, too few for a photo, so the "
                              "captured size is kept.")
                   .arg(s.imageSize)
                   .arg(kMinImageSize);
    s.imageSize = 0;
  }
}

std::optional<std::string> TemplateSizeProblem(const QString& name, const FrameTemplate& f) {
  constexpr int32_t kMaxSideMm = 1000;
  const std::string in = " in the template \"" + name.toStdString() + "\"";
  const auto side = [&](const char* key, int32_t v) -> std::optional<std::string> {
    if (v >= 1 && v <= kMaxSideMm) return std::nullopt;
    return std::string(key) + "=" + std::to_string(v) + in + " lies outside 1 to " + std::to_string(kMaxSideMm) +
           " mm; correct it in the Templates window";
  };
  // The checks build on each other: once all have passed, 1 <= Min <= Max <= FramHeight <= 1000
  // holds, which is why Max needs no limit of its own. With FramHeight=45, Min=30 and Max=36 pass,
  // while Max=50 is refused by the last check.
  if (auto p = side("FramWidth", f.framWidth)) return p;
  if (auto p = side("FramHeight", f.framHeight)) return p;
  if (f.min < 1) return "Min=" + std::to_string(f.min) + in + " must be at least 1 mm; correct it in the Templates window";
  if (f.min > f.max)
    return "Min=" + std::to_string(f.min) + in + " lies above Max=" + std::to_string(f.max) +
           "; correct them in the Templates window";
  if (f.max > f.framHeight)
    return "Max=" + std::to_string(f.max) + in + " lies above the frame's height FramHeight=" +
           std::to_string(f.framHeight) + " mm; correct it in the Templates window";
  return std::nullopt;
}

std::optional<std::string> SettingsFileSizeProblem(const QString& path) {
  const QFileInfo info(path);
  // A path that is not an existing file is no problem of size, and a file of exactly the limit
  // still passes.
  if (!info.isFile() || info.size() <= TIniFile::MaxFileSize) return std::nullopt;
  return "The Settings file \"" + path.toStdString() + "\" is too large to read: it holds " +
         QString::number(double(info.size()) / (1 << 20), 'f', 1).toStdString() + " MB, and a Settings file is at most " +
         std::to_string(TIniFile::MaxFileSize >> 20) + " MB";
}

}  // namespace kadrio
