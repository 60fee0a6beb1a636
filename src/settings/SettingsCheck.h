#pragma once
// The check a Settings window runs before anything is written: every integer within its key's
// range (the JPEG quality from 1 to 100), the paper size one that ParsePaperSize takes (or empty).
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "imaging/FrameGeometry.h"
#include "settings/Settings.h"

namespace kadrio {

// Throws kadrio::Error naming the first value that cannot be stored; returns when all can.
void CheckDataSettings(const DataSettings& settings);

// The fewest pixels Image_Size may ask for the longer side of a photo.
inline constexpr int32_t kMinImageSize = 100;

// The values a photo is made with, held to the Settings window's rules: a JPEG_Quality outside
// 1 to 100 reads as the default 80 (never through its low eight bits), an Image_Size from 1 to
// kMinImageSize - 1 as 0 (the captured size kept). Each value replaced adds a sentence naming
// the key to `notices`.
void BoundDataForPhotos(DataSettings& settings, QStringList& notices);

// What is wrong with a template's sizes for laying a frame, naming the key and the template:
// a Width or Height outside 1 to 1000 mm, a Min below 1, a Min above Max, a Max above the
// Height. Nothing when they can be used.
std::optional<std::string> TemplateSizeProblem(const QString& templateName, const FrameTemplate& frame);

// Said when the Settings file is too large to be read (TIniFile::MaxFileSize), naming it;
// nothing when it is not.
std::optional<std::string> SettingsFileSizeProblem(const QString& path);

}  // namespace kadrio
