#pragma once
// Where the Settings file lives: beside the program, named like it.
#include <QString>

namespace kadrio {

// The program's own full path with its extension replaced by ".ini". Worked
// out afresh on each call, so a test override (below) takes effect at once.
QString SettingsFilePath();

// programPath with the extension of its file name replaced by ".ini", or
// ".ini" appended when the file name has none. A leading dot (a hidden file
// such as ".kadrio") does not start an extension.
QString SettingsPathFor(const QString& programPath);

// Makes SettingsFilePath() return path; an empty path ends the override.
void SetSettingsPathOverride(const QString& path);

}  // namespace kadrio
