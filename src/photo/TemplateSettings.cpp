/*
 * Loads the global settings and one template from the Settings file into a TemplateSettings.
 * LoadTemplateSettings settles the file first, then the section "Data", then the template's name,
 * because without a name given the name comes from "Data". Values that had to be replaced are
 * collected as notices, while a file or template that cannot be used throws. ClosestNames serves
 * the message for a mistyped template name.
 */
#include "photo/TemplateSettings.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <vector>

#include "settings/IniFile.h"
#include "settings/SettingsCheck.h"
#include "settings/SettingsPath.h"
#include "platform/errors.h"

namespace kadrio::photo {

namespace {

// The edit distance between a and b, letter case ignored.
qsizetype Distance(const QString& a, const QString& b) {
  const QString x = a.toCaseFolded(), y = b.toCaseFolded();
  // One row of the edit table is enough: after pass i, row[j] is the number of edits between the
  // first i letters of x and the first j of y. It starts as 0, 1, 2..., the letters to add to an
  // empty x.
  std::vector<qsizetype> row(size_t(y.size()) + 1);
  for (qsizetype j = 0; j <= y.size(); ++j) row[size_t(j)] = j;
  for (qsizetype i = 1; i <= x.size(); ++i) {
    // Keeps the previous row's value at j - 1, which the inner loop has already overwritten by the
    // time it is needed for a changed or equal letter.
    qsizetype diagonal = row[0];
    row[0] = i;
    for (qsizetype j = 1; j <= y.size(); ++j) {
      const qsizetype above = row[size_t(j)];
      row[size_t(j)] = std::min({above + 1, row[size_t(j - 1)] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[size_t(y.size())];
}

}  // namespace

QStringList ClosestNames(const QString& name, const QStringList& names, int count) {
  // A name counts as close as its start is to what was typed ("usa" starts "USA-DV"), or as a
  // whole when that is closer; a name holding what was typed counts as starting with it. Then
  // the fewest edits to the whole name; ties keep the file's order.
  const QString typed = name.toCaseFolded();
  struct Ranked {
    qsizetype start, whole, index;
  };
  std::vector<Ranked> ranked;
  for (qsizetype i = 0; i < names.size(); ++i) {
    const QString n = names[i].toCaseFolded();
    const qsizetype whole = Distance(typed, n);
    // For "usa", "USA-DV" gets start 0 and whole 3, and "UK" gets 2 and 2, so "USA-DV" comes
    // first. With nothing typed, each start is 0 and the shortest names lead.
    const qsizetype start = !typed.isEmpty() && n.contains(typed) ? 0 : std::min(whole, Distance(typed, n.left(typed.size())));
    ranked.push_back(Ranked{start, whole, i});
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    return a.start != b.start ? a.start < b.start : a.whole < b.whole;
  });
  QStringList result;
  for (const Ranked& r : ranked) {
    if (result.size() >= count) break;
    result << names[r.index];
  }
  return result;
}

SettingsLocation DefaultSettingsLocation(const QString& programDir) {
  return LocateSettings(QDir(programDir).filePath(QStringLiteral("kadrio")), ConfigurationHome(),
                        SharedSettingsCopy(programDir));
}

QString DefaultSettingsPath(const QString& programDir) {
  const SettingsLocation where = DefaultSettingsLocation(programDir);
  if (!where.problem.isEmpty()) throw FileError(where.problem.toStdString());
  return where.path;
}

TemplateSettings LoadTemplateSettings(const std::optional<QString>& settingsFile,
                                      const std::optional<QString>& templateName, const QString& programDir) {
  TemplateSettings s;
  s.settingsPath = settingsFile ? *settingsFile : DefaultSettingsPath(programDir);
  if (settingsFile) {
    const QFileInfo info(*settingsFile);
    if (!info.exists()) throw FileError("The Settings file \"" + settingsFile->toStdString() + "\" does not exist");
    if (!info.isFile()) throw FileError("The Settings file \"" + settingsFile->toStdString() + "\" is not a file");
  }
  // Checked before TIniFile is given the file, for a named file and the default one alike.
  if (const auto tooLarge = SettingsFileSizeProblem(s.settingsPath)) throw FileError(*tooLarge);
  const TIniFile ini(s.settingsPath);
  QStringList notices;
  s.data = ReadDataSettings(ini, &notices);
  BoundDataForPhotos(s.data, notices);
  if (templateName) {
    s.name = *templateName;
    // This test comes before the one for a missing section, since "Data" may well exist as a
    // section and would otherwise be read as a template.
    if (s.name.compare(kDataSection, Qt::CaseInsensitive) == 0)
      throw Error("\"" + s.name.toStdString() + "\" holds the program's own settings and is not a template");
    if (!ini.SectionExists(s.name)) {
      QStringList names = ini.ReadSections();
      // "Data" is left out of the suggestions, as typing it would be refused by the test above.
      names.removeIf([](const QString& n) { return n.compare(kDataSection, Qt::CaseInsensitive) == 0; });
      const QStringList closest = ClosestNames(s.name, names, 3);
      throw Error("There is no template \"" + s.name.toStdString() + "\" in the Settings file \"" +
                  s.settingsPath.toStdString() + "\"" +
                  (closest.isEmpty() ? std::string(", which has no templates")
                                     : "; the closest names: " + closest.join(QStringLiteral(", ")).toStdString()));
    }
  } else {
    // The section is not required to exist here, unlike for a name given by the caller: the reads
    // below then yield their defaults.
    s.name = s.data.saveCountry;
  }
  // A value cut by a NUL byte would be read as its first part ("3\0 5" as 3).
  for (const char* key : {"FramWidth", "FramHeight", "Min", "Max", "Cols", "Rows"})
    if (ini.ValueHoldsNul(s.name, QString::fromLatin1(key)))
      throw Error(std::string(key) + " in the template \"" + s.name.toStdString() + "\" holds a NUL byte after \"" +
                  ini.ReadString(s.name, QString::fromLatin1(key), QString()).toStdString() +
                  "\"; correct it in the Templates window");
  // These reads rely on the check for NUL bytes above, which has thrown before a shortened value
  // could be used. A template without these keys gets a 35 x 45 frame, a head of 29 to 34 and 4 x
  // 2 copies.
  s.frame.framWidth = ini.ReadInteger(s.name, QStringLiteral("FramWidth"), 35);
  s.frame.framHeight = ini.ReadInteger(s.name, QStringLiteral("FramHeight"), 45);
  s.frame.min = ini.ReadInteger(s.name, QStringLiteral("Min"), 29);
  s.frame.max = ini.ReadInteger(s.name, QStringLiteral("Max"), 34);
  s.cols = ini.ReadInteger(s.name, QStringLiteral("Cols"), 4);
  s.rows = ini.ReadInteger(s.name, QStringLiteral("Rows"), 2);
  QString limitsNotice;
  s.online = ReadOnlineLimits(ReadOnlineLimitsText(ini, s.name), s.name, &limitsNotice);
  if (!limitsNotice.isEmpty()) notices << limitsNotice;
  // Joins the notices of "Data" and of the online limits, in that order. The document's own notice
  // stays in s.document, from where PhotoRulesFor passes it on.
  s.notice = notices.join(QLatin1Char(' '));
  s.document = ReadDocumentRules(ini, s.name);
  return s;
}

}  // namespace kadrio::photo
