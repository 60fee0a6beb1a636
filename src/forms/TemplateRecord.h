#pragma once
// A template as the Settings file keeps it: one section per template with its photo size, head
// size range, print grid, note and online limits. Read, written and named here without any
// widget; the template panel shows and edits one record.
#include <QString>
#include <QStringList>
#include <cstdint>

#include "output/OnlineLimits.h"
#include "settings/IniFile.h"

namespace kadrio {

struct TemplateRecord {
  int32_t framWidth = 35;   // "FramWidth", mm
  int32_t framHeight = 45;  // "FramHeight", mm
  int32_t min = 29;         // "Min": smallest head height, mm
  int32_t max = 34;         // "Max": largest head height, mm
  int32_t cols = 4;         // "Cols": photos across a sheet
  int32_t rows = 2;         // "Rows": photos down a sheet
  QString additional;       // "Additional": the note, unescaped
  OnlineLimitsText online;  // "Pixels" and "Max_KB" as stored
};

// The template's keys; a missing key gives the default above.
TemplateRecord ReadTemplateRecord(const TIniFile& ini, const QString& name);

// Writes every key in the order of the record, the online limits last (checked before they are
// written). Throws IniWriteError as the store does.
void WriteTemplateRecord(TIniFile& ini, const QString& name, const TemplateRecord& record);

// The sections of the file in file order, without the program's own settings section.
QStringList TemplateNames(const TIniFile& ini);

// The names as the template list shows them: sorted by name, ignoring letter case.
QStringList SortedTemplateNames(QStringList names);

// Throws Error for a name that cannot name a template: blank, or the settings section's name
// (as the store sees it, with the blanks around it trimmed).
void RefuseReservedName(const QString& typed);

}  // namespace kadrio
