#include "forms/TemplateRecord.h"

#include <algorithm>

#include "platform/errors.h"
#include "settings/Settings.h"

namespace kadrio {

TemplateRecord ReadTemplateRecord(const TIniFile& ini, const QString& name) {
  TemplateRecord r;
  r.framWidth = ini.ReadInteger(name, QStringLiteral("FramWidth"), 35);
  r.framHeight = ini.ReadInteger(name, QStringLiteral("FramHeight"), 45);
  r.min = ini.ReadInteger(name, QStringLiteral("Min"), 29);
  r.max = ini.ReadInteger(name, QStringLiteral("Max"), 34);
  r.cols = ini.ReadInteger(name, QStringLiteral("Cols"), 4);
  r.rows = ini.ReadInteger(name, QStringLiteral("Rows"), 2);
  // Escapes make the stored note up to twice as long as the note it gives back.
  r.additional = UnescapeNote(ini.ReadString(name, QStringLiteral("Additional"), QString(), MaxStoredNoteLength));
  r.online = ReadOnlineLimitsText(ini, name);
  return r;
}

void WriteTemplateRecord(TIniFile& ini, const QString& name, const TemplateRecord& record) {
  ini.WriteInteger(name, QStringLiteral("FramWidth"), record.framWidth);
  ini.WriteInteger(name, QStringLiteral("FramHeight"), record.framHeight);
  ini.WriteInteger(name, QStringLiteral("Min"), record.min);
  ini.WriteInteger(name, QStringLiteral("Max"), record.max);
  ini.WriteInteger(name, QStringLiteral("Cols"), record.cols);
  ini.WriteInteger(name, QStringLiteral("Rows"), record.rows);
  ini.WriteString(name, QStringLiteral("Additional"), EscapeNote(record.additional));
  WriteOnlineLimits(ini, name, record.online);
}

QStringList TemplateNames(const TIniFile& ini) {
  QStringList names = ini.ReadSections();
  for (int i = 0; i < names.size(); ++i) {
    if (names[i].compare(kDataSection, Qt::CaseInsensitive) == 0) {
      names.removeAt(i);
      break;
    }
  }
  return names;
}

QStringList SortedTemplateNames(QStringList names) {
  std::stable_sort(names.begin(), names.end(),
                   [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return names;
}

// The store trims the blanks around a section name, so " data " would address [Data]
// and a name of blanks an unlisted [] section: both are judged as the store sees them.
void RefuseReservedName(const QString& typed) {
  const QStringView name = TrimIniBlanks(typed);
  if (name.isEmpty()) throw Error("Type a name for the template first");
  if (name.compare(kDataSection, Qt::CaseInsensitive) == 0)
    throw Error("\"" + name.toString().toStdString() +
                "\" holds the program's own settings and cannot be used as a template name");
}

}  // namespace kadrio
