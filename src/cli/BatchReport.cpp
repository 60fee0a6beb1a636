/*
 * Turns the rows of a batch into a CSV file and a JSON file, and reads the JSON back. WriteReports
 * passes each row through CsvLine for the spreadsheet and through RowToJson for the JSON;
 * ReadReportRows goes the other way through RowFromJson, which is how batch-report gets the rows
 * it joins. Only the JSON is read again, so a value that must survive a join has to be in both
 * RowToJson and RowFromJson. The status words come from one table used in both directions.
 */
#include "cli/BatchReport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <cmath>

#include "platform/SafeWrite.h"
#include "platform/errors.h"

namespace kadrio::cli {

namespace {

struct StatusName {
  RowStatus status;
  const char* word;
};
// These words are stored in reports and matched when one is read, so a changed word makes rows of
// earlier reports come back as Failed. A new status needs an entry here and a case in SummaryOf.
constexpr StatusName kStatusNames[] = {
    {RowStatus::Written, "written"},       {RowStatus::AlreadyWritten, "already written"},
    {RowStatus::Exists, "exists"},         {RowStatus::NotWritten, "not written"},
    {RowStatus::Unreadable, "unreadable"}, {RowStatus::NoFace, "no face"},
    {RowStatus::Failed, "failed"},
};

// QString::number writes a point as the decimal sign whatever the locale, so the value does not
// bring a comma into the CSV.
QString Number(double value, int decimals) { return QString::number(value, 'f', decimals); }

// An absent value becomes null rather than 0, so that RowFromJson can tell "not measured" from a
// real zero.
QJsonValue OptionalNumber(const std::optional<double>& value) {
  return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

}  // namespace

const char* StatusWord(RowStatus status) {
  for (const StatusName& s : kStatusNames)
    if (s.status == status) return s.word;
  return "failed";
}

// The match is exact, letter case included. An unknown word gives nothing, and the caller picks
// the fallback.
std::optional<RowStatus> ParseStatus(const QString& word) {
  for (const StatusName& s : kStatusNames)
    if (word == QLatin1String(s.word)) return s.status;
  return std::nullopt;
}

// The verdict is counted apart from the status, so one photo can count twice: a single row that
// was written with a failed check gives "1 written, 1 with failures, 0 unreadable". These three
// counts are shown even when 0, the others only when there is something to tell.
std::string SummaryOf(const std::vector<ReportRow>& rows) {
  int written = 0, failures = 0, unreadable = 0, kept = 0, exists = 0, held = 0, noFace = 0, failed = 0;
  for (const ReportRow& r : rows) {
    if (r.verdict == QStringLiteral("fail")) ++failures;
    switch (r.status) {
      case RowStatus::Written: ++written; break;
      case RowStatus::AlreadyWritten: ++kept; break;
      case RowStatus::Exists: ++exists; break;
      case RowStatus::NotWritten: ++held; break;
      case RowStatus::Unreadable: ++unreadable; break;
      case RowStatus::NoFace: ++noFace; break;
      case RowStatus::Failed: ++failed; break;
    }
  }
  std::string text = std::to_string(written) + " written, " + std::to_string(failures) + " with failures, " +
                     std::to_string(unreadable) + " unreadable";
  const auto more = [&](int count, const char* what) {
    if (count) text += ", " + std::to_string(count) + " " + what;
  };
  more(noFace, "without a face");
  more(failed, "not made");
  more(held, "held back by their check");
  more(exists, "already there (not replaced)");
  more(kept, "kept from before");
  return text;
}

QByteArray CsvLine(const QStringList& fields) {
  QByteArray line;
  for (qsizetype i = 0; i < fields.size(); ++i) {
    if (i) line += ',';
    QString field = fields[i];
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    // A spreadsheet may run a cell starting with one of these characters as a formula; the
    // apostrophe makes it text. It goes in before the quoting below, so that it ends up inside the
    // quotes: =A1,"x" becomes "'=A1,""x""". A negative number would get it too.
    if (!field.isEmpty() && kFormulaStarts.contains(field[0])) field.prepend(QLatin1Char('\''));
    const bool quote = field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) ||
                       field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r')) ||
                       field.startsWith(QLatin1Char(' ')) || field.endsWith(QLatin1Char(' '));
    // Quotes inside are doubled before the outer pair is added; the other way round, the outer
    // ones would be doubled as well.
    if (quote) field = QLatin1Char('"') + field.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    line += field.toUtf8();
  }
  line += "\r\n";
  return line;
}

QJsonObject RowToJson(const ReportRow& row, const QString& templateName) {
  QJsonObject o;
  o[QStringLiteral("file")] = row.file;
  o[QStringLiteral("template")] = templateName;
  // An empty verdict is stored as null, which toString() reads back as an empty string.
  o[QStringLiteral("verdict")] = row.verdict.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(row.verdict);
  o[QStringLiteral("checks")] = row.checks;
  o[QStringLiteral("output")] = row.output;
  // Derived from the row for whoever reads the JSON; RowFromJson ignores it and goes by the status
  // alone.
  o[QStringLiteral("written")] = row.Written();
  o[QStringLiteral("status")] = QString::fromLatin1(StatusWord(row.status));
  o[QStringLiteral("failed")] = QJsonArray::fromStringList(row.failed);
  o[QStringLiteral("warned")] = QJsonArray::fromStringList(row.warned);
  o[QStringLiteral("head_mm")] = OptionalNumber(row.headMm);
  // 0 stands for "not known" in width, height and quality. It is stored as null, and toInt() turns
  // that back into 0.
  o[QStringLiteral("width")] = row.width ? QJsonValue(row.width) : QJsonValue(QJsonValue::Null);
  o[QStringLiteral("height")] = row.height ? QJsonValue(row.height) : QJsonValue(QJsonValue::Null);
  o[QStringLiteral("quality")] = row.quality ? QJsonValue(row.quality) : QJsonValue(QJsonValue::Null);
  o[QStringLiteral("kb")] = OptionalNumber(row.kb);
  o[QStringLiteral("message")] = row.message;
  return o;
}

// Never fails: a missing key, or one of the wrong type, leaves an empty string, an empty list, 0
// or no value.
ReportRow RowFromJson(const QJsonObject& o) {
  ReportRow row;
  row.file = o[QStringLiteral("file")].toString();
  row.output = o[QStringLiteral("output")].toString();
  // A missing or unknown status counts as Failed, so a row that cannot be understood is not taken
  // for a written photo.
  row.status = ParseStatus(o[QStringLiteral("status")].toString()).value_or(RowStatus::Failed);
  row.verdict = o[QStringLiteral("verdict")].toString();
  row.checks = o[QStringLiteral("checks")].toArray();
  for (const QJsonValue& v : o[QStringLiteral("failed")].toArray()) row.failed << v.toString();
  for (const QJsonValue& v : o[QStringLiteral("warned")].toArray()) row.warned << v.toString();
  if (o[QStringLiteral("head_mm")].isDouble()) row.headMm = o[QStringLiteral("head_mm")].toDouble();
  row.width = o[QStringLiteral("width")].toInt();
  row.height = o[QStringLiteral("height")].toInt();
  row.quality = o[QStringLiteral("quality")].toInt();
  if (o[QStringLiteral("kb")].isDouble()) row.kb = o[QStringLiteral("kb")].toDouble();
  row.message = o[QStringLiteral("message")].toString();
  return row;
}

// Builds both files whole in memory, then writes the CSV and after it the JSON, named by the stem:
// "report" gives report.csv and report.json. The folder has to be there already; RunBatchReport
// creates it before the call.
void WriteReports(const QString& dir, const QString& stem, const QString& templateName,
                  const std::vector<ReportRow>& rows, bool interrupted) {
  // A byte-order mark, so that a spreadsheet reads the names as UTF-8.
  QByteArray csv("\xEF\xBB\xBF");
  // The titles must stay in the same order as the twelve fields given for each row below; nothing
  // checks that they match.
  csv += CsvLine({QStringLiteral("file"), QStringLiteral("output"), QStringLiteral("written"),
                  QStringLiteral("status"), QStringLiteral("verdict"), QStringLiteral("failed"),
                  QStringLiteral("warned"), QStringLiteral("head_mm"), QStringLiteral("pixels"),
                  QStringLiteral("quality"), QStringLiteral("kb"), QStringLiteral("message")});
  QJsonArray jsonRows;
  for (const ReportRow& r : rows) {
    // Unknown values become empty cells, so a 0 in the table is a measured one. Lists are joined
    // with spaces into one cell, and the pixels read like 413x531.
    csv += CsvLine({r.file, r.output, r.Written() ? QStringLiteral("yes") : QStringLiteral("no"),
                    QString::fromLatin1(StatusWord(r.status)), r.verdict, r.failed.join(QLatin1Char(' ')),
                    r.warned.join(QLatin1Char(' ')), r.headMm ? Number(*r.headMm, 1) : QString(),
                    r.width ? QStringLiteral("%1x%2").arg(r.width).arg(r.height) : QString(),
                    r.quality ? QString::number(r.quality) : QString(), r.kb ? Number(*r.kb, 1) : QString(),
                    r.message});
    jsonRows.append(RowToJson(r, templateName));
  }
  QJsonObject top;
  top[QStringLiteral("template")] = templateName;
  top[QStringLiteral("summary")] = QString::fromStdString(SummaryOf(rows));
  top[QStringLiteral("interrupted")] = interrupted;
  top[QStringLiteral("rows")] = jsonRows;
  const QDir d(dir);
  WriteFileSafely(d.filePath(stem + QStringLiteral(".csv")), csv);
  WriteFileSafely(d.filePath(stem + QStringLiteral(".json")), QJsonDocument(top).toJson(QJsonDocument::Indented));
}

// Throws FileError when the file cannot be opened, and Error when it is not JSON with a "rows"
// array at the top. templateName may be null; a report without a template gives an empty name.
std::vector<ReportRow> ReadReportRows(const QString& jsonPath, QString* templateName) {
  QFile file(jsonPath);
  if (!file.open(QIODevice::ReadOnly))
    throw FileError("Cannot read the report \"" + jsonPath.toStdString() + "\". " + file.errorString().toStdString());
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject() || !doc.object()[QStringLiteral("rows")].isArray())
    throw Error("\"" + jsonPath.toStdString() + "\" is not a batch report");
  if (templateName) *templateName = doc.object()[QStringLiteral("template")].toString();
  std::vector<ReportRow> rows;
  // Only the array itself was checked: an element that is no object becomes a row with an empty
  // file name and the status Failed.
  for (const QJsonValue& v : doc.object()[QStringLiteral("rows")].toArray()) rows.push_back(RowFromJson(v.toObject()));
  return rows;
}

}  // namespace kadrio::cli
