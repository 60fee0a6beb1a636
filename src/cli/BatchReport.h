#pragma once
// The batch's reports: one row per input in report.csv (for a spreadsheet) and report.json
// (rows with the fields of "check --json" and what the batch did), and joining the reports
// of several shards into one.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

namespace kadrio::cli {

// What became of one input.
enum class RowStatus {
  Written,         // the photo (and sheet) written now
  AlreadyWritten,  // --resume: the file was there and was kept
  Exists,          // the file was there and --overwrite was not given: nothing written
  NotWritten,      // --only-passing: the check failed, nothing written
  Unreadable,      // the file could not be read as a picture
  NoFace,          // no face was found
  Failed,          // any other reason (too large for Max_KB, a frame outside the photo, a full disk)
};

const char* StatusWord(RowStatus status);  // "written", "already written", "exists", ...
std::optional<RowStatus> ParseStatus(const QString& word);

struct ReportRow {
  QString file;       // the input as found
  QString output;     // the photo file it makes
  RowStatus status = RowStatus::Failed;
  QString verdict;    // "pass", "warn", "fail"; "unknown" for a photo kept from before that
                      // could not be checked again; "" when the photo was not checked
  QJsonArray checks;  // the check results as "check --json" gives them
  QStringList failed; // ids of the failed checks
  QStringList warned; // ids of the checks that warned
  std::optional<double> headMm;
  int width = 0;      // the photo's pixels (0: none made)
  int height = 0;
  int quality = 0;    // the JPEG quality chosen (0: none)
  std::optional<double> kb;  // the photo file's size in kB (1000 bytes)
  QString message;    // why it could not be made, or what else the user should know

  bool Written() const { return status == RowStatus::Written || status == RowStatus::AlreadyWritten; }
  // Made and its check has no failure.
  // Made and its check has no failure; a photo whose verdict is unknown has not passed.
  bool Passed() const {
    return Written() && (verdict == QStringLiteral("pass") || verdict == QStringLiteral("warn"));
  }
};

// "812 written, 23 with failures, 3 unreadable", then the other counts that are not zero.
std::string SummaryOf(const std::vector<ReportRow>& rows);

// Writes DIR/<stem>.csv and DIR/<stem>.json, each through a temporary file renamed over the
// old one. `interrupted` is noted in the JSON. Throws FileError.
void WriteReports(const QString& dir, const QString& stem, const QString& templateName,
                  const std::vector<ReportRow>& rows, bool interrupted);

// The rows of a report.json; throws Error when the file is no such report.
std::vector<ReportRow> ReadReportRows(const QString& jsonPath, QString* templateName = nullptr);

QJsonObject RowToJson(const ReportRow& row, const QString& templateName);
ReportRow RowFromJson(const QJsonObject& object);

// One CSV line (with its CRLF) of the given fields, quoted where a field needs it. A field a
// spreadsheet would take for a formula (starting with "=", "+", "-", "@", a tab or a carriage
// return) gets a leading "'", so it shows as the text it is and runs nothing.
QByteArray CsvLine(const QStringList& fields);

}  // namespace kadrio::cli
