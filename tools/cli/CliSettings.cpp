/*
 * Finds the Settings file and gathers from it what the commands need about one template: frame,
 * sheet layout, online limits and document rules. The program's own data settings are read first,
 * because they name the template to use when the caller gives none.
 */
#include "cli/CliSettings.h"

#include <QDir>
#include <QFileInfo>

#include "settings/IniFile.h"
#include "settings/SettingsPath.h"
#include "platform/errors.h"

namespace kadrio::cli {

QString DefaultSettingsPath(const QString& programDir) {
  return LocateSettingsFile(QDir(programDir).filePath(QStringLiteral("kadrio")), ConfigurationHome(),
                            SharedSettingsCopy(programDir));
}

TemplateSettings LoadTemplateSettings(const std::optional<QString>& settingsFile,
                                      const std::optional<QString>& templateName, const QString& programDir) {
  TemplateSettings s;
  s.settingsPath = settingsFile ? *settingsFile : DefaultSettingsPath(programDir);
  // Only a file named by the caller must exist; the default path is not checked here.
  if (settingsFile) {
    const QFileInfo info(*settingsFile);
    if (!info.exists()) throw FileError("The Settings file \"" + settingsFile->toStdString() + "\" does not exist");
    if (!info.isFile()) throw FileError("The Settings file \"" + settingsFile->toStdString() + "\" is not a file");
  }
  const TIniFile ini(s.settingsPath);
  s.data = ReadDataSettings(ini);
  if (templateName) {
    s.name = *templateName;
    // The comparison ignores case, so no spelling of the section's name gets through as a
    // template.
    if (s.name.compare(kDataSection, Qt::CaseInsensitive) == 0)
      throw Error("\"" + s.name.toStdString() + "\" holds the program's own settings and is not a template");
    if (!ini.SectionExists(s.name))
      throw Error("There is no template \"" + s.name.toStdString() + "\" in the Settings file \"" +
                  s.settingsPath.toStdString() + "\"");
  } else {
    // The saved name is not looked up as a section. Entries it lacks take the defaults below, such
    // as a frame 35 mm wide and 45 mm high.
    s.name = s.data.saveCountry;
  }
  s.frame.framWidth = ini.ReadInteger(s.name, QStringLiteral("FramWidth"), 35);
  s.frame.framHeight = ini.ReadInteger(s.name, QStringLiteral("FramHeight"), 45);
  s.frame.min = ini.ReadInteger(s.name, QStringLiteral("Min"), 29);
  s.frame.max = ini.ReadInteger(s.name, QStringLiteral("Max"), 34);
  s.cols = ini.ReadInteger(s.name, QStringLiteral("Cols"), 4);
  s.rows = ini.ReadInteger(s.name, QStringLiteral("Rows"), 2);
  s.online = ParseOnlineLimits(ReadOnlineLimitsText(ini, s.name), s.name);
  s.document = ReadDocumentRules(ini, s.name);
  return s;
}

}  // namespace kadrio::cli
