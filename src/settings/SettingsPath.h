#pragma once
// Where the Settings file lives.
//
// Beside the program, named like it with the extension ".ini", when the program's folder can be
// written. Otherwise (an installed program in a system folder) in the user's configuration
// folder, "<configuration home>/kadrio/kadrio.ini", which is made on first use from the shipped
// copy installed under "<prefix>/share/kadrio/kadrio.ini". The windows and kadrio-cli follow
// the same rule.
#include <QString>

namespace kadrio {

// The Settings file of this program (see LocateSettingsFile), or the test override. Worked out
// afresh on each call, so an override (below) takes effect at once.
QString SettingsFilePath();

// programPath with the extension of its file name replaced by ".ini", or
// ".ini" appended when the file name has none. A leading dot (a hidden file
// such as ".kadrio") does not start an extension.
QString SettingsPathFor(const QString& programPath);

// Whether the program's folder counts as writable: it is a folder the process may write, and at
// least one of its write permission bits is set. A folder without any write bit is read-only here
// even for a privileged user, as the Settings store treats it.
bool FolderIsWritable(const QString& folder);

// Where the Settings file is, and, when it had to be made from the installed copy and could not
// be, why (the program would otherwise run with no templates).
struct SettingsLocation {
  QString path;
  QString problem;  // empty when the file exists or may be left to the first write
};

// The rule itself. When the program's folder is writable and no file lies beside the program,
// the installed copy (when there is one) is copied there first. Otherwise the user's own copy
// is used and made from the installed one when missing; when it cannot be made (no installed
// copy, a configuration folder that cannot be made), `problem` says so.
SettingsLocation LocateSettings(const QString& programPath, const QString& configHome, const QString& sharedCopy);

// LocateSettings(...).path. In detail: programPath: the program's full path (its folder decides). configHome: the
// user's configuration folder ($XDG_CONFIG_HOME, or ~/.config). sharedCopy: the installed copy of
// the shipped Settings file. When the program's folder is writable the result is
// SettingsPathFor(programPath); otherwise configHome/kadrio/kadrio.ini, which is created as a copy
// of sharedCopy when it does not exist and sharedCopy does. An existing file is never replaced.
// When the copy cannot be made the path is returned all the same; LocateSettings says why.
QString LocateSettingsFile(const QString& programPath, const QString& configHome, const QString& sharedCopy);

// $XDG_CONFIG_HOME when it is an absolute path, otherwise ~/.config.
QString ConfigurationHome();
// The installed shipped Settings file for a program in programFolder: ../share/kadrio/kadrio.ini.
QString SharedSettingsCopy(const QString& programFolder);

// Why this program's Settings file could not be made (LocateSettings), or empty; empty too
// while the test override is set.
QString SettingsFileProblem();

// Makes SettingsFilePath() return path; an empty path ends the override.
void SetSettingsPathOverride(const QString& path);

}  // namespace kadrio
