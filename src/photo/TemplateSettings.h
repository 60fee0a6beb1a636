#pragma once
// What one template asks of a photo (frame, copies, online limits, the document's rules) and
// the global settings, read from the Settings file the windows use (or one named on the command line).
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "imaging/FrameGeometry.h"
#include "output/OnlineLimits.h"
#include "settings/DocumentRules.h"
#include "settings/Settings.h"
#include "settings/SettingsPath.h"

namespace kadrio::photo {

struct TemplateSettings {
  QString settingsPath;  // the Settings file read
  QString name;          // the template's name
  FrameTemplate frame;   // FramWidth, FramHeight, Min, Max
  int32_t cols = 4;
  int32_t rows = 2;
  DataSettings data;     // the section "Data"
  OnlineLimits online;   // Pixels and Max_KB
  QString notice;        // values read as their defaults because they could not be used
  DocumentRules document;  // Background and Eye_Line, for the photo check
};

// The Settings file the windows use when the program lives in `programDir`: "kadrio.ini" there
// when that folder can be written, else the user's own copy (settings/SettingsPath.h); either is
// made from the installed copy when missing.
SettingsLocation DefaultSettingsLocation(const QString& programDir);
// Its path; throws FileError when the file had to be made and could not be, rather than run
// with no templates.
QString DefaultSettingsPath(const QString& programDir);

// Up to `count` of `names` closest to `name`, closest first, letter case ignored: by the fewest
// letters changed, added or removed at the name's start (none for a name holding `name`),
// then in the whole name.
QStringList ClosestNames(const QString& name, const QStringList& names, int count);

// Reads the settings. `settingsFile`: a file named on the command line, which must exist; when
// absent, DefaultSettingsPath(programDir), which may be missing (every value is then its
// default, as the windows start). `templateName`: a template named on the command line, which
// must exist in the file; when absent, the file's "Save_Country" ("UK" by default), whose
// values fall back to the defaults when it has no section, as at start-up.
TemplateSettings LoadTemplateSettings(const std::optional<QString>& settingsFile,
                                      const std::optional<QString>& templateName, const QString& programDir);

}  // namespace kadrio::photo
