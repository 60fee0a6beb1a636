#pragma once
// The file the Save dialog proposes, and telling whether two spellings name the same file.
#include <QString>

namespace kadrio {

// In the photo's folder: the photo's base name, "_", the template's name, ".jpg"
// ("/photos/anna.png" with "UK" gives "/photos/anna_UK.jpg"). Characters a file name cannot
// hold (/ \ : * ? " < > | and control characters) become "_". Without a template name the
// "_" part is left out; without a photo the name is the template's (or "photo") alone.
QString ProposedSavePath(const QString& photoPath, const QString& templateName);

// The same name with "_sheet" before ".jpg" ("/photos/anna_UK_sheet.jpg"), so saving a sheet
// never proposes the single photo's file.
QString ProposedSheetSavePath(const QString& photoPath, const QString& templateName);

// True when both paths name the same existing file, after resolving links, "..", "." and
// doubled separators (the canonical paths); paths that do not exist are compared cleaned.
bool IsSameFile(const QString& a, const QString& b);

}  // namespace kadrio
